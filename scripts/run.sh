#!/usr/bin/env bash
# Sets everything up and plays: installs the packages, builds what playing needs (the game with its images and
# sounds, and cascade-server) into build-play/, uses the cascade-server on 127.0.0.1:8480 or starts one, then
# runs the game. Extra arguments go to the game (for example --seed 7 or --size 720x1280).
# scripts/test.sh builds everything else (tests, benchmarks) into build/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-play
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCASCADE_BUILD_BENCH=OFF >/dev/null
ninja -C "$build" cascade cascade-server
data=${XDG_DATA_HOME:-$HOME/.local/share}/cascade
mkdir -p "$data"
server_pid=$("$root/scripts/play-server.sh" "$build/cascade-server" 8480 "$data/server.db" "$data/server.log")
if [ -n "$server_pid" ]; then
  trap 'kill "$server_pid" 2>/dev/null || true' EXIT
fi
"$build/cascade" "$@"
