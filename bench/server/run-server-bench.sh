#!/usr/bin/env bash
# The full cascade-server measurement, all on this machine and on loopback only:
#   1. fills a database with PLAYERS synthetic players (direct bulk insert),
#   2. measures start-up (index rebuild) on it three times,
#   3. runs the load tool against the server (sign-in, top 100, around-me 100 at three ranks,
#      durable SAVE_PLAYER) with keep-alive connections,
#   4. starts a throw-away redis-server on a spare port, loads a sorted set of PLAYERS members and
#      runs redis-benchmark for ZREVRANK, ZREVRANGE and ZADD with the same number of connections.
# Usage: bench/server/run-server-bench.sh [BUILD_DIR] [PLAYERS]
#   environment: CONNECTIONS (16), SECONDS_EACH (10), REDIS_REQUESTS (500000)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
players=${2:-1000000}
connections=${CONNECTIONS:-16}
seconds=${SECONDS_EACH:-10}
redis_requests=${REDIS_REQUESTS:-500000}

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCASCADE_BUILD_BENCH=ON > /dev/null
fi
ninja -C "$build" cascade-server cascade-server-load > /dev/null

work=$(mktemp -d)
server_pid=""
redis_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2> /dev/null && wait "$server_pid" 2> /dev/null || true
  [ -n "$redis_pid" ] && kill "$redis_pid" 2> /dev/null && wait "$redis_pid" 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

# Starts the server in the background on a free port; sets server_pid and server_port.
start_server() {
  : > "$work/server.log"
  "$build/cascade-server" run --config "$work/server.json" --db "$work/load.db" --port 0 2>> "$work/server.log" &
  server_pid=$!
  for _ in $(seq 1 600); do
    if grep -q 'listening on' "$work/server.log"; then
      server_port=$(sed -n 's/.*listening on http:\/\/127.0.0.1:\([0-9]*\).*/\1/p' "$work/server.log")
      return 0
    fi
    sleep 0.05
  done
  echo "server did not start" >&2
  cat "$work/server.log" >&2
  exit 1
}

stop_server() {
  kill -TERM "$server_pid"
  wait "$server_pid" || true
  server_pid=""
}

cat > "$work/server.json" << 'JSON'
{
  // Rate limits are for the internet, not for a load test from one address.
  "rate_limits": {"register": {"per_minute": 0}, "authenticate": {"per_minute": 0}},
  "threads": 8,
  "hash_threads": 8
}
JSON

echo "## Machine"
echo
echo "- $(nproc) cores, $(free -g | awk '/^Mem:/ {print $2}') GiB memory, $(uname -sr)"
echo "- $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
echo "- $players players, $connections keep-alive connections, ${seconds} s per request kind"
echo

echo "## Fill"
echo
"$build/cascade-server-load" fill --db "$work/load.db" --players "$players" | sed 's/^/- /'
echo "- database size: $(du -h "$work/load.db" | cut -f1)"
echo

echo "## Start-up on the filled database"
echo
echo "| run | index rebuilt | listening after |"
echo "|---|---|---|"
for run in 1 2 3; do
  start_server
  indexed=$(sed -n 's/.*indexed in \([0-9.]* ms\).*/\1/p' "$work/server.log")
  started=$(sed -n 's/.*started in \([0-9.]* ms\).*/\1/p' "$work/server.log")
  echo "| $run | $indexed | $started |"
  stop_server
done
echo

echo "## cascade-server"
echo
start_server
"$build/cascade-server-load" measure --db "$work/load.db" --port "$server_port" --threads "$connections" \
  --seconds "$seconds"
stop_server
echo

echo "## Redis sorted set, same machine, same run"
echo
redis_port=$(free_port)
redis-server --port "$redis_port" --bind 127.0.0.1 --save '' --appendonly no --dir "$work" \
  > "$work/redis.log" 2>&1 &
redis_pid=$!
for _ in $(seq 1 100); do
  redis-cli -p "$redis_port" ping > /dev/null 2>&1 && break
  sleep 0.05
done
# Members are named as redis-benchmark's __rand_int__ expands (12 digits), so its look-ups hit.
python3 - "$players" << 'PY' | redis-cli -p "$redis_port" --pipe > /dev/null
import random, sys
players = int(sys.argv[1])
rnd = random.Random(2024)
out = sys.stdout.buffer
for i in range(players):
    score = str(rnd.randrange(2000) * rnd.randrange(3000)).encode()
    member = b"member:%012d" % i
    out.write(b"*4\r\n$4\r\nZADD\r\n$5\r\nboard\r\n$%d\r\n%s\r\n$%d\r\n%s\r\n" % (len(score), score, len(member), member))
PY
echo "- members in the sorted set: $(redis-cli -p "$redis_port" zcard board)"
echo
middle=$((players / 2 - 50))
bottom=$((players - 100))
echo "| command | connections | requests | req/s | p50 ms | p99 ms |"
echo "|---|---|---|---|---|---|"
run_redis() {
  local label=$1
  shift
  redis-benchmark -p "$redis_port" -c "$connections" -n "$redis_requests" -r "$players" --threads 4 --csv "$@" 2> /dev/null |
    tail -n 1 | tr -d '"' |
    awk -F, -v label="$label" -v c="$connections" -v n="$redis_requests" \
      '{ printf "| %s | %s | %s | %.0f | %.3f | %.3f |\n", label, c, n, $2, $5, $7 }'
}
run_redis "ZREVRANK (rank of a member)" ZREVRANK board member:__rand_int__
run_redis "ZREVRANGE top 100" ZREVRANGE board 0 99 WITHSCORES
run_redis "ZREVRANGE 100 at rank $((middle + 1))" ZREVRANGE board "$middle" "$((middle + 99))" WITHSCORES
run_redis "ZREVRANGE 100 at the bottom" ZREVRANGE board "$bottom" "$((players - 1))" WITHSCORES
run_redis "ZADD (no persistence)" ZADD board __rand_int__ member:__rand_int__
