#!/usr/bin/env bash
# Builds cascade-server's libFuzzer target with clang in its own build folder and runs it briefly
# on the seed corpus in server/fuzz/corpus. Exits non-zero when the fuzzer finds a crash.
# Usage: scripts/fuzz-server.sh [SECONDS]   (default 60; FUZZ_BUILD_DIR overrides build-fuzz/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${1:-60}
mkdir -p "$build/artifacts"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCASCADE_WERROR=ON -DCASCADE_SERVER_FUZZ=ON -DCASCADE_BUILD_BENCH=OFF > "$build/configure.log" 2>&1 ||
  { cat "$build/configure.log"; exit 1; }
ninja -C "$build" cascade-server-fuzz
# New inputs go to a scratch folder, so the committed seeds stay as they are; a crashing input is
# kept in build-fuzz/artifacts/.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
"$build/cascade-server-fuzz" -max_total_time="$seconds" -max_len=32768 -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$build/artifacts/" "$scratch" "$root/server/fuzz/corpus"
