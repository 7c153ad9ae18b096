#!/usr/bin/env bash
# Makes sure a cascade-server answers on 127.0.0.1:PORT for a game: uses the one already running there, or
# starts one (creating its database first when missing) and prints its process id on standard output. Stops
# with a message when something that is not a cascade-server holds the port.
# Usage: scripts/play-server.sh SERVER_EXE PORT DATABASE LOG
set -euo pipefail
server=$1
port=$2
db=$3
log=$4

# What answers on the port: "none", "cascade" (its /health answer names cascade-server) or "other".
holder() {
  if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
    echo none
    return
  fi
  local answer
  answer=$( (exec 3<>"/dev/tcp/127.0.0.1/$port"
    printf 'GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n' >&3
    timeout 3 cat <&3) 2>/dev/null || true)
  if grep -qi '^Server: cascade-server' <<<"$answer"; then echo cascade; else echo other; fi
}

case $(holder) in
  cascade)
    echo "Using the cascade-server already running on 127.0.0.1:$port" >&2
    exit 0
    ;;
  other)
    echo "Port $port on 127.0.0.1 is held by a program that is not cascade-server; stop it or free the port." >&2
    exit 1
    ;;
esac

# The server runs only on a database that init made.
[ -f "$db" ] || "$server" init --db "$db" >>"$log" 2>&1
"$server" --port "$port" --db "$db" >>"$log" 2>&1 &
pid=$!
for _ in $(seq 50); do
  if [ "$(holder)" = cascade ]; then
    echo "$pid"
    exit 0
  fi
  if ! kill -0 "$pid" 2>/dev/null; then break; fi
  sleep 0.1
done
kill "$pid" 2>/dev/null || true
echo "cascade-server did not start on 127.0.0.1:$port; the end of its log ($log):" >&2
tail -n 5 "$log" >&2
exit 1
