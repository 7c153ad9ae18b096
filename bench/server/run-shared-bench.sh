#!/usr/bin/env bash
# cascade-server on the shared store (PostgreSQL and Redis), 1, 2 and 4 processes behind HAProxy,
# beside the single SQLite process and Redis alone, all on this machine and on loopback:
#   1. fills an SQLite database with PLAYERS synthetic players (cascade-server-load fill) and copies
#      them into a PostgreSQL started for the run (initdb into a temporary folder; as nobody when run
#      as root), with its durable defaults (fsync, synchronous_commit on),
#   2. starts a redis-server for the board (no persistence: the board is rebuilt from PostgreSQL)
#      and builds the board with `cascade-server reindex` (timed), and a second, durable one
#      (appendfsync always) holding a plain sorted set for the Redis-alone rows,
#   3. ROUNDS times, in turn: the SQLite process; one server on the shared store without a proxy;
#      1, 2 and 4 servers on the shared store behind HAProxy (deploy/haproxy.cfg with one server
#      line each); Redis alone; each measured by cascade-server-load with CONNECTIONS keep-alive
#      connections for top 100, around-me 100 at the middle rank and durable SAVE_PLAYER (ZRANGE,
#      ZREVRANK plus ZREVRANGE and ZADD for Redis), then the durable save once more with
#      MANY_CONNECTIONS, as when many players save at the same moment,
#   4. prints each figure's median over the rounds and the ratios.
# Usage: bench/server/run-shared-bench.sh [BUILD_DIR] [PLAYERS]
#   environment: CONNECTIONS (64), MANY_CONNECTIONS (512), SECONDS_EACH (5), ROUNDS (3),
#   SERVER_THREADS (8, the SQLite process's network threads), SHARED_THREADS (32, each shared
#   server's: they wait on the network for PostgreSQL and Redis, so they want more threads than
#   cores), CORES_PER_SERVER (unset: no pinning; K: server i, and the SQLite process as server 1,
#   runs on cores (i-1)*K to i*K-1, and PostgreSQL, both Redis, HAProxy and the load tool on the
#   cores from 4*K on, as if each server had a machine of K cores of its own), WRITERS (8:
#   PostgreSQL writer connections in all, shared out among the servers as an operator would set
#   --postgres-writers: 8 each for one server, 4 for two, 2 for four)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
players=${2:-1000000}
connections=${CONNECTIONS:-64}
many=${MANY_CONNECTIONS:-512}
seconds=${SECONDS_EACH:-5}
rounds=${ROUNDS:-3}
threads=${SERVER_THREADS:-8}
cores_per_server=${CORES_PER_SERVER:-}
# pin_server I and pin_rest print the taskset prefix for server I and for everything else.
pin_server() { [ -n "$cores_per_server" ] && echo "taskset -c $((($1 - 1) * cores_per_server))-$(($1 * cores_per_server - 1))"; true; }
pin_rest() { [ -n "$cores_per_server" ] && echo "taskset -c $((4 * cores_per_server))-$(($(nproc) - 1))"; true; }
shared_threads=${SHARED_THREADS:-32}
writers=${WRITERS:-8}
middle=$((players / 2))

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCASCADE_BUILD_BENCH=ON > /dev/null
fi
ninja -C "$build" cascade-server cascade-server-load > /dev/null

work=$(mktemp -d)
chmod 755 "$work"
pids=()      # for the whole run (the two redis-servers)
run_pids=()  # for one measurement (servers, HAProxy)
PG_PIN=$(pin_rest)
. "$root/bench/server/postgres-board.sh"
cleanup() {
  for pid in "${run_pids[@]}" "${pids[@]}"; do kill "$pid" 2> /dev/null || true; done
  for pid in "${run_pids[@]}" "${pids[@]}"; do wait "$pid" 2> /dev/null || true; done
  stop_postgres
  rm -rf "$work"
}
trap cleanup EXIT

# Starts `cascade-server run ARGS...` in the background; sets server_port once it listens.
start_server() {
  local index=$1 log=$2
  shift 2
  : > "$log"
  $(pin_server "$index") "$build/cascade-server" run --port 0 "$@" 2>> "$log" &
  run_pids+=($!)
  for _ in $(seq 1 1200); do
    if grep -q 'listening on' "$log"; then
      server_port=$(sed -n 's/.*listening on http:\/\/127.0.0.1:\([0-9]*\).*/\1/p' "$log")
      return 0
    fi
    sleep 0.05
  done
  echo "server did not start:" >&2
  cat "$log" >&2
  exit 1
}

stop_all() {
  for pid in "${run_pids[@]}"; do kill -TERM "$pid" 2> /dev/null || true; done
  for pid in "${run_pids[@]}"; do wait "$pid" 2> /dev/null || true; done
  run_pids=()
}

cat > "$work/server.json" << JSON
{
  // Rate limits are for the internet, not for a load test from one address.
  "rate_limits": {"register": {"per_minute": 0}, "authenticate": {"per_minute": 0},
                  "save_player": {"per_minute": 0}},
  "trusted_proxies": ["127.0.0.1"],
  "threads": $threads,
  "hash_threads": 8,
  // Every connection of the load tool comes from one address.
  "max_connections_per_address": $((many > connections ? many : connections))
}
JSON
sed "s/\"threads\": $threads/\"threads\": $shared_threads/" "$work/server.json" > "$work/shared.json"

echo "## Machine"
echo
echo "- $(nproc) cores, $(free -g | awk '/^Mem:/ {print $2}') GiB memory, $(uname -sr)"
echo "- $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
echo "- PostgreSQL $("$pg_bin/postgres" --version | awk '{print $3}'), redis-server $(redis-server --version | sed -n 's/.*v=\([0-9.]*\).*/\1/p'), $(haproxy -v | head -n 1 | awk '{print $1, $3}')"
echo "- $players players; $connections keep-alive connections (saves also with $many); ${seconds} s per request kind; $rounds rounds"
echo "- network threads: $threads for the SQLite process, $shared_threads for each shared server"
echo "- PostgreSQL writer connections: $writers in all, shared out among the servers (at least 1 each)"
[ -n "$cores_per_server" ] && echo "- pinned: each server (and the SQLite process) on $cores_per_server cores of its own; PostgreSQL, Redis, HAProxy and the load tool on cores $((4 * cores_per_server)) to $(($(nproc) - 1))"
echo "- load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
echo

echo "## Fill"
echo
"$build/cascade-server-load" fill --db "$work/load.db" --players "$players" | sed 's/^/- /'

start_postgres
redis_port=$(free_port)
$(pin_rest) redis-server --port "$redis_port" --bind 127.0.0.1 --save '' --appendonly no --dir "$work" > "$work/redis.log" 2>&1 &
pids+=($!)
wait_port "$redis_port"
redis_url="redis://127.0.0.1:$redis_port"
store=(--postgres "$pg_url" --redis "$redis_url")
"$build/cascade-server" init "${store[@]}" > /dev/null
copy_start=$(date +%s.%N)
copy_players "$work/load.db"
echo "- copied into PostgreSQL in $(awk -v a="$copy_start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }') s (COPY, then VACUUM ANALYZE)"
echo "- board built in Redis: $("$build/cascade-server" reindex "${store[@]}")"
echo "- Redis used_memory with the board: $(redis-cli -p "$redis_port" info memory | sed -n 's/^used_memory_human:\(.*\)\r$/\1/p')"

durable_port=$(free_port)
$(pin_rest) redis-server --port "$durable_port" --bind 127.0.0.1 --save '' --appendonly no --dir "$work" \
  > "$work/redis-durable.log" 2>&1 &
pids+=($!)
wait_port "$durable_port"
python3 - "$players" << 'PY' | redis-cli -p "$durable_port" --pipe > /dev/null
import random, sys
players = int(sys.argv[1])
rnd = random.Random(2024)
out = sys.stdout.buffer
for i in range(players):
    score = str(rnd.randrange(2000) * rnd.randrange(3000)).encode()
    member = b"member:%012d" % i
    out.write(b"*4\r\n$4\r\nZADD\r\n$5\r\nboard\r\n$%d\r\n%s\r\n$%d\r\n%s\r\n" % (len(score), score, len(member), member))
PY
redis-cli -p "$durable_port" config set appendonly yes > /dev/null
while redis-cli -p "$durable_port" info persistence | grep -q 'aof_rewrite_in_progress:1'; do sleep 0.2; done
redis-cli -p "$durable_port" config set appendfsync always > /dev/null
echo

# Appends "CONFIG KIND req/s p99 errors" for the rows of the table file $2 to results.txt; a third
# argument is appended to each KIND.
collect() {
  local config=$1 table=$2 suffix=${3:-}
  awk -F' [|] ' -v c="$config" -v mid="$middle" -v suffix="$suffix" '
    /^\| / && $1 != "| request" && $1 !~ /^\|---/ {
      label = substr($1, 3); kind = ""
      if (label ~ /^top 100/) kind = "top"
      else if (label ~ /^around-me/) kind = "around"
      else if (label ~ /SAVE_PLAYER|ZADD/) kind = "save"
      sub(/ [|]$/, "", $7)
      if (kind != "") print c, kind suffix, $5, $7, $4
    }' "$table" >> "$work/results.txt"
}

: > "$work/results.txt"
only="top 100,rank $middle,SAVE_PLAYER"
# measure_server CONFIG PORT: every request kind, then the saves with many connections.
measure_server() {
  $(pin_rest) "$build/cascade-server-load" measure --db "$work/load.db" --port "$2" --threads "$connections" \
    --seconds "$seconds" --only "$only" > "$work/table.md"
  collect "$1" "$work/table.md"
  $(pin_rest) "$build/cascade-server-load" measure --db "$work/load.db" --port "$2" --threads "$many" \
    --seconds "$seconds" --only SAVE_PLAYER > "$work/table.md"
  collect "$1" "$work/table.md" -many
}
for round in $(seq 1 "$rounds"); do
  echo "round $round: load average $(cut -d' ' -f1-3 /proc/loadavg)" >&2
  start_server 1 "$work/sqlite.log" --config "$work/server.json" --db "$work/load.db"
  measure_server sqlite "$server_port"
  stop_all
  # One shared server without the proxy: what HAProxy's hop costs.
  start_server 1 "$work/shared-1.log" --config "$work/shared.json" "${store[@]}" --postgres-writers "$writers"
  measure_server direct "$server_port"
  stop_all
  for n in 1 2 4; do
    server_lines=""
    for i in $(seq 1 "$n"); do
      start_server "$i" "$work/shared-$i.log" --config "$work/shared.json" "${store[@]}" \
        --postgres-writers $((writers / n > 0 ? writers / n : 1))
      server_lines+="    server server$i 127.0.0.1:$server_port"$'\n'
    done
    grep -v '^    server server' "$root/deploy/haproxy.cfg" > "$work/haproxy.cfg"
    printf '%s' "$server_lines" >> "$work/haproxy.cfg"
    proxy_port=$(free_port)
    CASCADE_LISTEN="127.0.0.1:$proxy_port" $(pin_rest) haproxy -db -f "$work/haproxy.cfg" > "$work/haproxy.log" 2>&1 &
    run_pids+=($!)
    wait_port "$proxy_port"
    measure_server "shared-$n" "$proxy_port"
    stop_all
  done
  $(pin_rest) "$build/cascade-server-load" redis --port "$durable_port" --players "$players" --threads "$connections" \
    --seconds "$seconds" --only "top 100,rank $middle,ZADD" > "$work/table.md"
  collect redis "$work/table.md"
  $(pin_rest) "$build/cascade-server-load" redis --port "$durable_port" --players "$players" --threads "$many" \
    --seconds "$seconds" --only ZADD > "$work/table.md"
  collect redis "$work/table.md" -many
done
echo "- load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo

# Median over the rounds of field $3 (req/s) or $4 (p99) of CONFIG KIND.
median() {
  awk -v c="$1" -v k="$2" -v f="$3" '$1 == c && $2 == k { print $f }' "$work/results.txt" | sort -g |
    awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else print v[int((NR + 1) / 2)] }'
}
errors() { awk -v c="$1" '$1 == c { s += $5 } END { print s + 0 }' "$work/results.txt"; }

echo "## Requests a second (median of $rounds rounds; p99 ms in brackets)"
echo
echo "| request | SQLite, 1 process | shared, 1 without proxy | shared, 1 behind HAProxy | shared, 2 | shared, 4 | Redis alone |"
echo "|---|---|---|---|---|---|---|"
for kind in top around save save-many; do
  case $kind in
    top) label="top 100" ;;
    around) label="around-me 100 at rank $middle" ;;
    save) label="durable SAVE_PLAYER (Redis: ZADD, appendfsync always)" ;;
    save-many) label="durable SAVE_PLAYER, $many connections" ;;
  esac
  row="| $label |"
  for config in sqlite direct shared-1 shared-2 shared-4 redis; do
    row+=" $(median $config $kind 3 | xargs printf '%.0f') ($(median $config $kind 4)) |"
  done
  echo "$row"
done
echo
echo "errors (wrong or failed answers) in all rounds: sqlite $(errors sqlite), direct $(errors direct), shared-1 $(errors shared-1), shared-2 $(errors shared-2), shared-4 $(errors shared-4), redis $(errors redis)"
echo
echo "## Ratios (of the medians)"
echo
echo "| ratio | top 100 | around-me | durable save | durable save, $many connections | goal |"
echo "|---|---|---|---|---|---|"
ratio() { awk -v a="$(median "$1" "$3" 3)" -v b="$(median "$2" "$3" 3)" 'BEGIN { printf "%.2f", a / b }'; }
echo "| 2 shared over 1 shared | $(ratio shared-2 shared-1 top) | $(ratio shared-2 shared-1 around) | $(ratio shared-2 shared-1 save) | $(ratio shared-2 shared-1 save-many) | reads >= 1.6 |"
echo "| 4 shared over 1 shared | $(ratio shared-4 shared-1 top) | $(ratio shared-4 shared-1 around) | $(ratio shared-4 shared-1 save) | $(ratio shared-4 shared-1 save-many) | |"
echo "| 1 shared over SQLite | $(ratio shared-1 sqlite top) | $(ratio shared-1 sqlite around) | $(ratio shared-1 sqlite save) | $(ratio shared-1 sqlite save-many) | save >= 1.0 |"
echo "| 2 shared over SQLite | $(ratio shared-2 sqlite top) | $(ratio shared-2 sqlite around) | $(ratio shared-2 sqlite save) | $(ratio shared-2 sqlite save-many) | save >= 1.0 |"
echo "| 4 shared over SQLite | $(ratio shared-4 sqlite top) | $(ratio shared-4 sqlite around) | $(ratio shared-4 sqlite save) | $(ratio shared-4 sqlite save-many) | |"
echo "| 2 shared over Redis alone | $(ratio shared-2 redis top) | $(ratio shared-2 redis around) | $(ratio shared-2 redis save) | $(ratio shared-2 redis save-many) | |"
