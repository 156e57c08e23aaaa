#!/usr/bin/env bash
# test-env.sh start|stop DIR
#
# start: a test-private ODBC configuration in DIR/odbc, a PostgreSQL server and a MariaDB server
#   with their data, sockets and logs in DIR (TCP only on 127.0.0.1, on free ports), and
#   DIR/env.sh, which exports for the tests:
#     ODBCSYSINI, ODBCINI                  the private driver and data source configuration
#     BRACKWEN_TEST_PG_SERVER              psqlODBC connection string without a database
#     BRACKWEN_TEST_PG_CONNECT             the same with the database "brackwen"
#     BRACKWEN_TEST_MARIADB_SERVER         MariaDB connection string without a database
#     BRACKWEN_TEST_MARIADB_CONNECT        the same with the database "brackwen"
#   The user "brackwen" (password in the strings) may create and drop databases on both.
#   DSNs: "brackwen_pg" (user DSN) and "brackwen_mariadb" (system DSN), database "brackwen".
#   A DIR that was started before is stopped and started afresh.
# stop: stops both servers by their process ids and waits until they are gone.
#
# Local use:  bash scripts/test-env.sh start /tmp/bw-db && source /tmp/bw-db/env.sh
#             build/brackwen_test;  bash scripts/test-env.sh stop /tmp/bw-db
set -euo pipefail
cmd=${1:-}
dir=${2:-}
if [ -z "$cmd" ] || [ -z "$dir" ]; then
  echo "usage: $0 start|stop DIR" >&2
  exit 2
fi
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)

password=brackwen-test-pw
pg_bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)

# Runs a command as the PostgreSQL server's owner: the server refuses to run as root.
as_pg() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Sends a signal to the process whose id stands on the first line of a pid file, then waits
# (up to 30 s, then SIGKILL) until it is gone.
stop_pid_file() {
  local file=$1 signal=$2 pid
  [ -s "$file" ] || return 0
  pid=$(head -n 1 "$file")
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null || return 0
  kill "-$signal" "$pid" 2>/dev/null || true
  for _ in $(seq 300); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
}

stop_all() {
  # SIGINT: PostgreSQL's fast shutdown (ends open sessions); SIGTERM: MariaDB's normal shutdown.
  stop_pid_file "$dir/pg/data/postmaster.pid" INT
  stop_pid_file "$dir/mariadb/mariadbd.pid" TERM
}

start_pg() {
  local port=$1
  rm -rf "$dir/pg"
  mkdir -p "$dir/pg"
  printf '%s\n' "$password" >"$dir/pg/pwfile"
  [ "$(id -u)" -ne 0 ] || chown -R postgres: "$dir/pg"
  as_pg "$pg_bin/initdb" -D "$dir/pg/data" -U brackwen --pwfile="$dir/pg/pwfile" \
    --auth-local=trust --auth-host=scram-sha-256 --no-sync -E UTF8 --locale=C.UTF-8 \
    >"$dir/pg/initdb.log" 2>&1 || { cat "$dir/pg/initdb.log" >&2; return 1; }
  as_pg "$pg_bin/pg_ctl" -D "$dir/pg/data" -l "$dir/pg/server.log" -w -t 60 start \
    -o "-c listen_addresses=127.0.0.1 -p $port -k $dir/pg -c fsync=off \
        -c synchronous_commit=off -c full_page_writes=off -c max_connections=200" \
    </dev/null >/dev/null 2>&1 || { cat "$dir/pg/server.log" >&2; return 1; }
  as_pg "$pg_bin/psql" -h "$dir/pg" -p "$port" -U brackwen -d postgres -q -v ON_ERROR_STOP=1 \
    -c "CREATE DATABASE brackwen" </dev/null >/dev/null
}

start_mariadb() {
  local port=$1 sock=$dir/mariadb/mariadbd.sock
  rm -rf "$dir/mariadb"
  mkdir -p "$dir/mariadb"
  mariadb-install-db --no-defaults --datadir="$dir/mariadb/data" --user=root \
    --auth-root-authentication-method=normal --skip-test-db \
    >"$dir/mariadb/install.log" 2>&1 || { cat "$dir/mariadb/install.log" >&2; return 1; }
  mariadbd --no-defaults --user=root --datadir="$dir/mariadb/data" --socket="$sock" \
    --port="$port" --bind-address=127.0.0.1 --pid-file="$dir/mariadb/mariadbd.pid" \
    --log-error="$dir/mariadb/server.log" --skip-log-bin --innodb-buffer-pool-size=64M \
    --innodb-log-file-size=16M --innodb-flush-log-at-trx-commit=0 --max-connections=200 \
    --character-set-server=utf8mb4 --collation-server=utf8mb4_bin \
    </dev/null >/dev/null 2>&1 &
  for _ in $(seq 600); do
    if mariadb-admin --no-defaults --socket="$sock" -u root ping >/dev/null 2>&1; then
      mariadb --no-defaults --socket="$sock" -u root -e "
        CREATE USER 'brackwen'@'127.0.0.1' IDENTIFIED BY '$password';
        CREATE USER 'brackwen'@'localhost' IDENTIFIED BY '$password';
        GRANT ALL ON *.* TO 'brackwen'@'127.0.0.1';
        GRANT ALL ON *.* TO 'brackwen'@'localhost';
        CREATE DATABASE brackwen;" </dev/null
      return
    fi
    if [ -s "$dir/mariadb/mariadbd.pid" ] && ! kill -0 "$(cat "$dir/mariadb/mariadbd.pid")" 2>/dev/null; then
      break
    fi
    sleep 0.1
  done
  cat "$dir/mariadb/server.log" >&2
  return 1
}

case "$cmd" in
  start)
    stop_all
    chmod 755 "$dir"
    rm -rf "$dir/odbc" "$dir/sqlite"
    mkdir -p "$dir/odbc" "$dir/sqlite"
    lib() { find /usr/lib -name "$1" 2>/dev/null | head -n 1; }
    sqlite_driver=$(lib libsqlite3odbc.so)
    pg_driver_a=$(lib psqlodbca.so)
    pg_driver_w=$(lib psqlodbcw.so)
    mariadb_driver=$(lib libmaodbc.so)
    pg_port=$(free_port)
    mariadb_port=$(free_port)
    while [ "$mariadb_port" = "$pg_port" ]; do mariadb_port=$(free_port); done

    # Both servers initialise at the same time; each reports its own failure.
    start_pg "$pg_port" &
    pg_job=$!
    start_mariadb "$mariadb_port" &
    mariadb_job=$!
    ok=1
    wait "$pg_job" || { echo "test-env: PostgreSQL did not start" >&2; ok=0; }
    wait "$mariadb_job" || { echo "test-env: MariaDB did not start" >&2; ok=0; }
    if [ "$ok" = 0 ]; then
      stop_all
      exit 1
    fi

    cat >"$dir/odbc/odbcinst.ini" <<INI
[SQLite3]
Description=SQLite3 ODBC Driver
Driver=$sqlite_driver

[PostgreSQL ANSI]
Description=PostgreSQL ODBC driver (ANSI version)
Driver=$pg_driver_a

[PostgreSQL Unicode]
Description=PostgreSQL ODBC driver (Unicode version)
Driver=$pg_driver_w

[MariaDB Unicode]
Description=MariaDB Connector/ODBC(Unicode)
Driver=$mariadb_driver
INI
    pg_server="Driver={PostgreSQL ANSI};Servername=127.0.0.1;Port=$pg_port;UID=brackwen;PWD=$password;UseDeclareFetch=1;Fetch=1000"
    mariadb_server="Driver={MariaDB Unicode};SERVER=127.0.0.1;PORT=$mariadb_port;UID=brackwen;PWD=$password"
    cat >"$dir/odbc/user.ini" <<INI
[brackwen_pg]
Description=Brackwen test database on PostgreSQL
Driver=PostgreSQL ANSI
Servername=127.0.0.1
Port=$pg_port
Database=brackwen
Username=brackwen
Password=$password
UseDeclareFetch=1
Fetch=1000
INI
    cat >"$dir/odbc/odbc.ini" <<INI
[brackwen_mariadb]
Driver=MariaDB Unicode
Description=Brackwen test database on MariaDB
SERVER=127.0.0.1
PORT=$mariadb_port
DATABASE=brackwen
UID=brackwen
PWD=$password
INI
    cat >"$dir/env.sh" <<ENV
export ODBCSYSINI='$dir/odbc'
export ODBCINI='$dir/odbc/user.ini'
export BRACKWEN_TEST_PG_SERVER='$pg_server'
export BRACKWEN_TEST_PG_CONNECT='$pg_server;Database=brackwen'
export BRACKWEN_TEST_MARIADB_SERVER='$mariadb_server'
export BRACKWEN_TEST_MARIADB_CONNECT='$mariadb_server;DATABASE=brackwen'
ENV
    ;;
  stop)
    stop_all
    ;;
  *)
    echo "usage: $0 start|stop DIR" >&2
    exit 2
    ;;
esac
