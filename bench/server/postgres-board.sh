# Sourced by the shared-store benchmarks: a PostgreSQL of their own, filled with the players of a
# board that `cascade-server-load fill` wrote to SQLite. Expects $work (the run's folder) and $build;
# start_postgres and stop_postgres run PostgreSQL under $PG_PIN (a command prefix such as a taskset,
# empty for none). As root, PostgreSQL runs as nobody, as it refuses to run as root.

pg_bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)
as_pg() { if [ "$(id -u)" = 0 ]; then runuser -u nobody -- "$@"; else "$@"; fi; }
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
wait_port() { for _ in $(seq 1 600); do (echo > "/dev/tcp/127.0.0.1/$1") 2> /dev/null && return 0; sleep 0.05; done; return 1; }
pg_psql() { "$pg_bin/psql" -X -q -h 127.0.0.1 -p "$pg_port" -U cascade "$@"; }

# start_postgres [SETTING=VALUE...]: a new cluster in $work/pg on a free port with a database
# "cascade"; sets pg_port and pg_url.
start_postgres() {
  local settings="-c listen_addresses=127.0.0.1 -c max_connections=300 -c shared_buffers=512MB" setting
  for setting in "$@"; do settings+=" -c $setting"; done
  mkdir -p "$work/pg"
  [ "$(id -u)" = 0 ] && chown nobody "$work/pg"
  as_pg "$pg_bin/initdb" -D "$work/pg/data" -A trust -U cascade -E UTF8 --locale=C > /dev/null
  pg_port=$(free_port)
  # shellcheck disable=SC2086 # PG_PIN is a command prefix of several words
  as_pg ${PG_PIN:-} "$pg_bin/pg_ctl" -D "$work/pg/data" -l "$work/pg/server.log" -w -t 120 \
    -o "-p $pg_port -k $work/pg $settings" start > /dev/null
  pg_psql -d postgres -c "CREATE DATABASE cascade"
  pg_url="postgresql://cascade@127.0.0.1:$pg_port/cascade"
}

stop_postgres() {
  [ -d "$work/pg/data" ] && as_pg "$pg_bin/pg_ctl" -D "$work/pg/data" -m immediate -w stop > /dev/null 2>&1 || true
}

# copy_players SQLITE_DB: the players of the filled board into the players table that
# `cascade-server init` made, the sequences moved past them, the tables analysed.
copy_players() {
  sqlite3 -csv "$1" \
    "SELECT id, user_name, display_name, password_hash, locked <> 0, created_at, xu, reached_seq, reached_seq,
            '\\x' || hex(name), '\\x' || hex(city), '\\x' || hex(country), saved_at FROM players" |
    pg_psql -d cascade -c "\\copy players (id, user_name, display_name, password_hash, locked, created_at, xu,
       reached_seq, save_version, name, city, country, saved_at) FROM STDIN WITH (FORMAT csv)"
  pg_psql -d cascade > /dev/null << 'SQL'
SELECT setval(pg_get_serial_sequence('players', 'id'), max(id)), setval('score_events', max(reached_seq)) FROM players;
VACUUM ANALYZE;
SQL
}
