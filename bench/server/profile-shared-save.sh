#!/usr/bin/env bash
# Where a durable SAVE_PLAYER goes on the shared store: one server on a PostgreSQL and a Redis of its
# own (as in run-shared-bench.sh), ROUNDS runs of SECONDS_EACH s of saves on CONNECTIONS keep-alive
# connections, each followed by what PostgreSQL and Redis counted meanwhile: the statements per save
# and their mean execution time (pg_stat_statements), write-ahead-log flushes per save (pg_stat_wal),
# and the Redis commands and script calls (INFO commandstats).
# Usage: bench/server/profile-shared-save.sh [BUILD_DIR] [PLAYERS]
#   environment: CONNECTIONS (64), SECONDS_EACH (5), ROUNDS (2), SHARED_THREADS (32)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
players=${2:-1000000}
connections=${CONNECTIONS:-64}
seconds=${SECONDS_EACH:-5}
rounds=${ROUNDS:-2}
threads=${SHARED_THREADS:-32}

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCASCADE_BUILD_BENCH=ON > /dev/null
fi
ninja -C "$build" cascade-server cascade-server-load > /dev/null

work=$(mktemp -d)
chmod 755 "$work"
pids=()
. "$root/bench/server/postgres-board.sh"
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2> /dev/null || true; done
  stop_postgres
  rm -rf "$work"
}
trap cleanup EXIT

"$build/cascade-server-load" fill --db "$work/load.db" --players "$players" > /dev/null
start_postgres shared_preload_libraries=pg_stat_statements track_wal_io_timing=on
redis_port=$(free_port)
redis-server --port "$redis_port" --bind 127.0.0.1 --save '' --appendonly no --dir "$work" > "$work/redis.log" 2>&1 &
pids+=($!)
wait_port "$redis_port"
store=(--postgres "$pg_url" --redis "redis://127.0.0.1:$redis_port")
"$build/cascade-server" init "${store[@]}" > /dev/null
copy_players "$work/load.db"
pg_psql -d cascade -c "CREATE EXTENSION pg_stat_statements"
"$build/cascade-server" reindex "${store[@]}" > /dev/null 2>&1
cat > "$work/shared.json" << JSON
{
  "rate_limits": {"register": {"per_minute": 0}, "authenticate": {"per_minute": 0},
                  "save_player": {"per_minute": 0}},
  "trusted_proxies": ["127.0.0.1"],
  "threads": $threads,
  "hash_threads": 8
}
JSON
"$build/cascade-server" run --port 0 --config "$work/shared.json" "${store[@]}" 2> "$work/server.log" &
pids+=($!)
for _ in $(seq 1 1200); do grep -q 'listening on' "$work/server.log" && break; sleep 0.05; done
port=$(sed -n 's/.*listening on http:\/\/127.0.0.1:\([0-9]*\).*/\1/p' "$work/server.log")

echo "- $(nproc) cores; $players players; $connections connections; ${seconds} s a round; load average $(cut -d' ' -f1-3 /proc/loadavg)"
for round in $(seq 1 "$rounds"); do
  echo
  echo "## Round $round"
  echo
  pg_psql -d cascade -c "SELECT pg_stat_statements_reset(), pg_stat_reset_shared('wal')" > /dev/null
  redis-cli -p "$redis_port" config resetstat > /dev/null
  "$build/cascade-server-load" measure --db "$work/load.db" --port "$port" --threads "$connections" \
    --seconds "$seconds" --only SAVE_PLAYER | grep SAVE_PLAYER | awk -F' [|] ' '{ sub(/ [|]$/, "", $7); print "- saves a second:", $5, "(p99", $7, "ms)" }'
  saves=$(pg_psql -d cascade -At -c "SELECT calls FROM pg_stat_statements WHERE query LIKE 'WITH session AS%'")
  echo "- saves stored: $saves; load average $(cut -d' ' -f1-3 /proc/loadavg)"
  echo
  pg_psql -d cascade -c "SELECT calls, round(calls::numeric / $saves, 3) AS per_save,
      round(mean_exec_time::numeric * 1000, 1) AS mean_us, left(regexp_replace(query, '\s+', ' ', 'g'), 60) AS statement
    FROM pg_stat_statements WHERE calls >= $saves / 100 ORDER BY calls DESC"
  pg_psql -d cascade -c "SELECT wal_sync AS flushes, round(wal_sync::numeric / $saves, 3) AS flushes_per_save,
      round(wal_sync_time::numeric / greatest(wal_sync, 1) * 1000, 0) AS us_per_flush,
      round(wal_bytes::numeric / $saves) AS wal_bytes_per_save, round(wal_fpi::numeric / $saves, 2) AS full_pages_per_save FROM pg_stat_wal"
  redis-cli -p "$redis_port" info commandstats | tr -d '\r' | grep '^cmdstat_' |
    awk -F'[:=,]' -v saves="$saves" '$3 >= saves / 100 { printf "- Redis %s: %d calls, %.3f a save, %.1f us a call\n", substr($1, 9), $3, $3 / saves, $7 }'
done
