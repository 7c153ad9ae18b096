#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy at the root) on every source file of the project in a configured build, one job
# per core, and fails on any finding. It reads the build's compile_commands.json, so configure first
# (scripts/test.sh or scripts/build.sh does).
# Usage: scripts/tidy.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
if [ ! -f "$build/compile_commands.json" ]; then
  echo "tidy: no $build/compile_commands.json; configure the build first (scripts/build.sh $build)" >&2
  exit 2
fi
jobs=$(nproc 2>/dev/null || echo 2)
# Only the project's own sources, whatever else a compilation database may hold.
escaped_root=$(printf '%s' "$root" | sed 's/[][\.*^$+?(){}|]/\\&/g')
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
run-clang-tidy-16 -p "$build" -j "$jobs" -quiet "^$escaped_root/(src|server|tests|bench|tools)/" >"$log" 2>&1 ||
  status=$?
# Shows the findings with their notes, not the command run for each file or the count of the warnings that
# the configuration suppresses there.
grep -v -E '^clang-tidy-16 |^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$' "$log" || true
findings=$( (grep -E ': (warning|error): ' "$log" || true) | sort -u | wc -l)
if [ "$status" -ne 0 ]; then
  echo "tidy: failed, $findings distinct findings" >&2
  exit 1
fi
echo "tidy: no findings"
