#!/usr/bin/env bash
# Plays Cascade in the browser: builds the web game (scripts/build-web.sh, into build-web/) and cascade-server
# (into build-play/, as scripts/run.sh does), creates the server's database when it is missing, then serves the
# game and its backend together on one loopback address and prints the address to open. Ctrl+C stops it.
# The database is the one scripts/run.sh uses, so the desktop and the browser game share one leaderboard; only one
# server at a time can hold it.
# Usage: scripts/run-web.sh [PORT]   (default 8480)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
port=${1:-8480}
web=$root/build-web
build=$root/build-play
"$root/scripts/build-web.sh" "$web"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCASCADE_BUILD_BENCH=OFF >/dev/null
ninja -C "$build" cascade-server
data=${XDG_DATA_HOME:-$HOME/.local/share}/cascade
mkdir -p "$data"
db=$data/server.db
# The server runs only on a database that init made.
[ -f "$db" ] || "$build/cascade-server" init --db "$db"
echo "Cascade in the browser: http://127.0.0.1:$port/ (the server's log follows; Ctrl+C stops it)"
exec "$build/cascade-server" --address 127.0.0.1 --port "$port" --db "$db" --web-root "$web"
