#!/usr/bin/env bash
# Sets everything up and runs the tests: installs packages, builds with warnings as errors (and the browser
# game), runs ctest.
# Usage: scripts/test.sh [BUILD_DIR] [extra cmake options...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
shift || true
"$root/scripts/build.sh" "$build" -DCASCADE_WERROR=ON "$@"
# The browser game, which the browser tests (label web) publish and drive; CASCADE_WEB=0 leaves it out, and
# those tests are then skipped.
if [ "${CASCADE_WEB:-1}" = 1 ]; then
  "$root/scripts/build-web.sh" "$build/web"
fi
jobs=$(nproc 2>/dev/null || echo 2)
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 600
