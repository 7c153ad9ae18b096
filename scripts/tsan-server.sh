#!/usr/bin/env bash
# Builds only cascade-server and its tests with ThreadSanitizer in their own build folder and runs
# the server's tests (the process tests start the instrumented server). A data race or a lock
# order inversion stops the process that found it, so the test that drove it fails. (-Wno-tsan:
# GCC warns that it cannot model the memory fences inside Boost.Asio; everything else is checked.)
# Usage: scripts/tsan-server.sh   (TSAN_BUILD_DIR overrides build-tsan/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TSAN_BUILD_DIR:-$root/build-tsan}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCASCADE_WERROR=ON \
  -DCASCADE_BUILD_BENCH=OFF -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer -Wno-tsan" \
  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread > /dev/null
ninja -C "$build" cascade-server cascade-server-unit-tests cascade-server-process-tests
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 exitcode=66"
# ThreadSanitizer's shadow memory needs the classic address-space layout; with full address-space
# randomisation on recent kernels it stops at once with "unexpected memory mapping".
setarch "$(uname -m)" -R ctest --test-dir "$build" -L server --output-on-failure -j "$(nproc)" --timeout 600
