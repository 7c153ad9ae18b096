#!/usr/bin/env bash
# The full cascade-server measurement, all on this machine and on loopback only:
#   1. fills a database with PLAYERS synthetic players (direct bulk insert),
#   2. measures start-up (index rebuild) on it three times,
#   3. starts a throw-away redis-server on a spare port in its durable configuration (appendonly
#      yes, appendfsync always) holding a sorted set of PLAYERS members,
#   4. for each connection count: runs the load tool against the server (sign-in, top 100,
#      around-me 100 at three ranks, durable SAVE_PLAYER) while sampling its resident memory, then
#      the same closed loop against Redis (top 100, around-me as ZREVRANK plus ZREVRANGE, ZADD),
#      and prints the ratios.
# Usage: bench/server/run-server-bench.sh [BUILD_DIR] [PLAYERS]
#   environment: CONNECTION_COUNTS ("16 50"), SECONDS_EACH (10), ONLY (all rows): "save" measures only
#   the durable saves on both sides (SAVE_PLAYER and ZADD), "reads" only top 100 and around-me
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
players=${2:-1000000}
connection_counts=${CONNECTION_COUNTS:-16 50}
seconds=${SECONDS_EACH:-10}
case ${ONLY:-} in
  "") server_only="" redis_only="" ;;
  save) server_only="SAVE_PLAYER" redis_only="ZADD" ;;
  reads) server_only="top 100,around-me" redis_only="top 100,around-me" ;;
  *) echo "ONLY is save or reads, not '$ONLY'" >&2; exit 2 ;;
esac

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
  "rate_limits": {"register": {"per_minute": 0}, "authenticate": {"per_minute": 0},
                  "save_player": {"per_minute": 0}},
  "threads": 8,
  "hash_threads": 8
}
JSON

echo "## Machine"
echo
echo "- $(nproc) cores, $(free -g | awk '/^Mem:/ {print $2}') GiB memory, $(uname -sr)"
echo "- $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
echo "- $players players; $connection_counts keep-alive connections; ${seconds} s per request kind"
echo "- redis-server $(redis-server --version | sed -n 's/.*v=\([0-9.]*\).*/\1/p')"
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

rss_kib() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status"; }
hwm_kib() { awk '/^VmHWM:/ {print $2}' "/proc/$1/status"; }

redis_port=$(free_port)
redis-server --port "$redis_port" --bind 127.0.0.1 --save '' --appendonly no --dir "$work" \
  > "$work/redis.log" 2>&1 &
redis_pid=$!
for _ in $(seq 1 100); do
  redis-cli -p "$redis_port" ping > /dev/null 2>&1 && break
  sleep 0.05
done
# Member names sort as their numbers; scores as the fill's: products of two small numbers.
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
# Loaded without persistence, then made durable: the append-only file is written once from the
# data set, and from then on every write is fsynced before it is answered.
redis-cli -p "$redis_port" config set appendonly yes > /dev/null
while redis-cli -p "$redis_port" info persistence | grep -q 'aof_rewrite_in_progress:1'; do sleep 0.2; done
redis-cli -p "$redis_port" config set appendfsync always > /dev/null
echo "## Redis"
echo
echo "- members in the sorted set: $(redis-cli -p "$redis_port" zcard board)"
echo "- $(redis-cli -p "$redis_port" config get appendonly | paste -sd' ') $(redis-cli -p "$redis_port" config get appendfsync | paste -sd' ')"
echo "- used_memory: $(redis-cli -p "$redis_port" info memory | sed -n 's/^used_memory_human:\(.*\)\r$/\1/p'), resident $(($(rss_kib "$redis_pid") / 1024)) MiB"
echo

# Prints "req/s p99" of the row whose label is $2 in the table file $1.
figures() { awk -F' [|] ' -v label="$2" '$1 == "| " label { sub(/ [|]$/, "", $7); print $5, $7 }' "$1"; }

for connections in $connection_counts; do
  echo "## cascade-server, $connections connections"
  echo
  start_server
  echo "- resident after start: $(($(rss_kib "$server_pid") / 1024)) MiB"
  : > "$work/rss.txt"
  (while kill -0 "$server_pid" 2> /dev/null; do rss_kib "$server_pid" >> "$work/rss.txt" 2> /dev/null; sleep 0.2; done) &
  sampler_pid=$!
  "$build/cascade-server-load" measure --db "$work/load.db" --port "$server_port" --threads "$connections" \
    --seconds "$seconds" ${server_only:+--only "$server_only"} > "$work/server-$connections.md"
  kill "$sampler_pid" 2> /dev/null; wait "$sampler_pid" 2> /dev/null || true
  echo "- resident under load: at most $(($(sort -n "$work/rss.txt" | tail -n 1) / 1024)) MiB (sampled every 0.2 s); peak since start (VmHWM) $(($(hwm_kib "$server_pid") / 1024)) MiB"
  echo
  cat "$work/server-$connections.md"
  stop_server
  echo
  echo "## Redis, $connections connections"
  echo
  "$build/cascade-server-load" redis --port "$redis_port" --players "$players" --threads "$connections" \
    --seconds "$seconds" ${redis_only:+--only "$redis_only"} > "$work/redis-$connections.md"
  cat "$work/redis-$connections.md"
  echo
  echo "## Ratios, $connections connections (cascade-server req/s over Redis req/s)"
  echo
  echo "| request | cascade-server req/s | Redis req/s | ratio | goal | cascade-server p99 ms |"
  echo "|---|---|---|---|---|---|"
  ratio_row() {
    local label=$1 server_label=$2 redis_label=$3 goal=$4
    read -r s_rate s_p99 <<< "$(figures "$work/server-$connections.md" "$server_label")"
    read -r r_rate _ <<< "$(figures "$work/redis-$connections.md" "$redis_label")"
    [ -n "$s_rate" ] && [ -n "$r_rate" ] || return 0  # a row left out by ONLY
    awk -v l="$label" -v s="$s_rate" -v r="$r_rate" -v g="$goal" -v p="$s_p99" \
      'BEGIN { printf "| %s | %s | %s | %.2f | >= %s | %s |\n", l, s, r, s / r, g, p }'
  }
  ratio_row "top 100" "top 100" "top 100 (ZREVRANGE 0 99 WITHSCORES)" 1.2
  ratio_row "around-me 100 at rank $((players / 2))" "around-me 100, rank $((players / 2))" \
    "around-me 100, rank $((players / 2)) (ZREVRANK, then ZREVRANGE)" 1.2
  ratio_row "durable save" "SAVE_PLAYER (durable)" "ZADD (durable)" 1.0
  echo
done
