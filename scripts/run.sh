#!/usr/bin/env bash
# Sets everything up and plays: builds, starts a local cascade-server on loopback, then runs the game.
# Extra arguments go to the game (for example --seed 7 or --size 720x1280).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
"$root/scripts/build.sh" "$build"
data=${XDG_DATA_HOME:-$HOME/.local/share}/cascade
mkdir -p "$data"
server_pid=""
if [ -x "$build/cascade-server" ]; then
  # The server runs only on a database that init made.
  [ -f "$data/server.db" ] || "$build/cascade-server" init --db "$data/server.db" >>"$data/server.log" 2>&1
  "$build/cascade-server" --port 8480 --db "$data/server.db" >>"$data/server.log" 2>&1 &
  server_pid=$!
  trap '[ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true' EXIT
fi
"$build/cascade" "$@"
