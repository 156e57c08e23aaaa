# shellcheck shell=bash
# bench/common.sh: the benchmark table in SQLite, PostgreSQL and MariaDB; sourced by run.sh and
# study.sh, which set $root (the checkout) before sourcing it.
#
# The table "bench" has six columns: a real with some NULLs, an integer, a category of five
# values, a date, a text of 20 to 60 characters with commas, points and colons (some NULLs), and
# yes/no. Row i holds the same values in every database, in the order of i, so the same SELECT
# gives the same lines everywhere. Each size has a database of its own (SQLite: bench-ROWS.db;
# PostgreSQL and MariaDB: database bench_ROWS), left in place for a later size or run. SQLite and
# MariaDB build it from a copy of the largest smaller one and add the rows beyond it.
#
# Servers: with BENCH_ENV=DIR, a directory that `scripts/test-env.sh start DIR` has started, the
# servers there are used and left running, and the databases stay between runs. Without it,
# private servers are started in a temporary directory and stopped, with the databases, at exit.

bench_start() {
  if [ -n "${BENCH_ENV:-}" ]; then
    env_dir=$(cd "$BENCH_ENV" && pwd)
    [ -f "$env_dir/env.sh" ] || { echo "BENCH_ENV: no env.sh in $env_dir" >&2; exit 1; }
    work=$env_dir/bench
    mkdir -p "$work"
    trap 'rm -rf "$work/run"' EXIT
  else
    work=$(mktemp -d /tmp/brackwen-bench.XXXXXX)
    env_dir=$work/env
    trap 'bash "$root/scripts/test-env.sh" stop "$env_dir" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
    echo "starting PostgreSQL and MariaDB ..." >&2
    bash "$root/scripts/test-env.sh" start "$env_dir" >/dev/null
  fi
  chmod 755 "$work"
  rm -rf "$work/run"
  mkdir -p "$work/run"
  # shellcheck disable=SC1091
  source "$env_dir/env.sh"
  pg_port=$(sed 's/.*;Port=\([0-9]*\).*/\1/' <<<"$BRACKWEN_TEST_PG_SERVER")
  pg_password=$(sed 's/.*;PWD=\([^;]*\).*/\1/' <<<"$BRACKWEN_TEST_PG_SERVER")
  mariadb_port=$(sed 's/.*;PORT=\([0-9]*\).*/\1/' <<<"$BRACKWEN_TEST_MARIADB_SERVER")
  mariadb_password=$(sed 's/.*;PWD=\([^;]*\).*/\1/' <<<"$BRACKWEN_TEST_MARIADB_SERVER")
}

# The command-line clients, as the user "brackwen" over TCP.
pg_client() {
  PGPASSWORD=$pg_password PGOPTIONS="-c client_min_messages=warning" \
    psql -X -q -h 127.0.0.1 -p "$pg_port" -U brackwen "$@"
}
mariadb_client() {
  MYSQL_PWD=$mariadb_password mariadb --no-defaults -h 127.0.0.1 -P "$mariadb_port" -u brackwen "$@"
}

# The names file of the benchmark table.
bench_names() {
  cat <<'NAMES'
| The benchmark table: six columns of mixed kinds.
flag.

amount:  continuous.
qty:     continuous.
colour:  red, green, blue, dark red, white.
day:     date.
note:    ignore.
flag:    yes, no.
NAMES
}

# ODBC connection strings of the database of one size; psqlODBC streams with UseDeclareFetch=1
# and Fetch=1000 (from the test environment), SQLite with StepAPI=1.
sqlite_file() { echo "$work/bench-$1.db"; }
sqlite_connect() { echo "Driver=SQLite3;Database=$(sqlite_file "$1");NoCreat=1;StepAPI=1"; }
pg_connect() { echo "$BRACKWEN_TEST_PG_SERVER;Database=bench_$1"; }
mariadb_connect() { echo "$BRACKWEN_TEST_MARIADB_SERVER;DATABASE=bench_$1"; }

bench_table="CREATE TABLE bench (amount DOUBLE PRECISION, qty INTEGER, colour VARCHAR(20),
  day DATE, note VARCHAR(100), flag VARCHAR(3))"
note_source="alpha, beta, gamma and delta, epsilon: zeta, eta. theta, iota, kappa, lambda, mu, nu, xi, omicron, pi, rho, sigma, tau"

# The six values of row i; DAY and the note's two bounds differ by dialect. An amount is an
# integer divided by 1000 once, so that every database stores the same nearest double and
# prints it the same way.
bench_values() {  # day-expression note-start note-length
  cat <<SQL
CASE WHEN i % 13 = 0 THEN NULL ELSE (i * 7919 % 100000 * 10 + 5) / 1000.0 END,
  i * 31 % 100000,
  CASE i % 5 WHEN 0 THEN 'red' WHEN 1 THEN 'green' WHEN 2 THEN 'blue' WHEN 3 THEN 'dark red'
    ELSE 'white' END,
  $1,
  CASE WHEN i % 7 = 0 THEN NULL ELSE substr('$note_source', $2, $3) END,
  CASE WHEN i % 3 = 0 THEN 'yes' ELSE 'no' END
SQL
}

# Prints the row count of the database of one size, or nothing where it does not exist.
sqlite_rows() {
  [ -f "$(sqlite_file "$1")" ] || return 0
  sqlite3 "$(sqlite_file "$1")" "SELECT count(*) FROM bench" 2>/dev/null || true
}
pg_rows() {
  pg_client -d "bench_$1" -At -c "SELECT count(*) FROM bench" 2>/dev/null || true
}
mariadb_rows() {
  mariadb_client -N -B -e "SELECT count(*) FROM bench_$1.bench" 2>/dev/null || true
}

# The largest size below $2 whose database of kind $1 is complete (its count is its size), or 0.
largest_below() {
  local kind=$1 rows=$2 best=0 name size
  for name in $(bench_sizes_"$kind"); do
    size=${name##*_}
    size=${size%.db}
    size=${size##*-}
    if [[ $size =~ ^[0-9]+$ ]] && ((size < rows && size > best)) &&
      [ "$("${kind}_rows" "$size")" = "$size" ]; then
      best=$size
    fi
  done
  echo "$best"
}
bench_sizes_sqlite() { (cd "$work" && ls bench-*.db 2>/dev/null) || true; }
bench_sizes_mariadb() { mariadb_client -N -B -e "SHOW DATABASES LIKE 'bench\\_%'"; }

make_sqlite() {  # rows
  local rows=$1 file from
  file=$(sqlite_file "$rows")
  [ "$(sqlite_rows "$rows")" = "$rows" ] && return 0
  from=$(largest_below sqlite "$rows")
  echo "SQLite: $rows rows (from $from) ..." >&2
  rm -f "$file"
  if ((from > 0)); then cp "$(sqlite_file "$from")" "$file"; fi
  sqlite3 "$file" >/dev/null <<SQL
PRAGMA journal_mode = OFF;
PRAGMA synchronous = OFF;
$( ((from > 0)) || echo "$bench_table;")
WITH RECURSIVE n(i) AS (SELECT $((from + 1)) UNION ALL SELECT i + 1 FROM n WHERE i < $rows)
INSERT INTO bench SELECT
  $(bench_values "date('2000-01-01', '+' || (i % 9000) || ' days')" "1 + i % 37" "20 + i % 41")
FROM n;
SQL
}

make_pg() {  # rows
  local rows=$1
  [ "$(pg_rows "$rows")" = "$rows" ] && return 0
  echo "PostgreSQL: $rows rows ..." >&2
  # Always made whole, by CREATE TABLE AS, which fills the pages in order: an INSERT puts short
  # rows into the gaps left in earlier pages, so they would come out of order. No parallel
  # scans: the rows come in the order of the table, and every program reads them the same way.
  # The integers are 64 bits wide; substr wants 32-bit bounds.
  pg_client -d postgres -v ON_ERROR_STOP=1 >/dev/null <<SQL
DROP DATABASE IF EXISTS bench_$rows;
CREATE DATABASE bench_$rows;
ALTER DATABASE bench_$rows SET max_parallel_workers_per_gather = 0;
SQL
  pg_client -d "bench_$rows" -v ON_ERROR_STOP=1 >/dev/null <<SQL
CREATE TABLE bench AS SELECT amount::DOUBLE PRECISION AS amount, qty::INTEGER AS qty,
  colour::VARCHAR(20) AS colour, day::DATE AS day, note::VARCHAR(100) AS note,
  flag::VARCHAR(3) AS flag
FROM (SELECT
  $(bench_values "DATE '2000-01-01' + (i % 9000)::int" "(1 + i % 37)::int" "(20 + i % 41)::int")
  FROM generate_series(1::bigint, $rows) AS g(i)) AS v(amount, qty, colour, day, note, flag);
SQL
  pg_client -d "bench_$rows" -v ON_ERROR_STOP=1 -c "VACUUM ANALYZE bench" >/dev/null
}

make_mariadb() {  # rows
  local rows=$1 from
  [ "$(mariadb_rows "$rows")" = "$rows" ] && return 0
  from=$(largest_below mariadb "$rows")
  echo "MariaDB: $rows rows (from $from) ..." >&2
  mariadb_client >/dev/null <<SQL
DROP DATABASE IF EXISTS bench_$rows;
CREATE DATABASE bench_$rows;
USE bench_$rows;
$bench_table;
$( ((from > 0)) && echo "INSERT INTO bench SELECT * FROM bench_$from.bench;")
INSERT INTO bench SELECT
  $(bench_values "DATE '2000-01-01' + INTERVAL (i % 9000) DAY" "1 + i % 37" "20 + i % 41")
FROM (SELECT seq AS i FROM seq_$((from + 1))_to_$rows) AS n;
SQL
}

# Makes the databases of one size in all three.
make_tables() {  # rows
  make_sqlite "$1"
  make_pg "$1"
  make_mariadb "$1"
}

# Sets native_command (an array) and native_label to the dump tool of a database that writes
# the result of a statement as CSV or tab-separated lines, one a row, with no header.
native_tool() {  # sqlite3|psql|mariadb rows statement
  case $1 in
    sqlite3)
      native_label="sqlite3 -csv"
      native_command=(sqlite3 -csv "$(sqlite_file "$2")" "$3")
      ;;
    psql)
      native_label="psql COPY … CSV"
      native_command=(env PGPASSWORD="$pg_password" psql -X -q -h 127.0.0.1 -p "$pg_port"
        -U brackwen -d "bench_$2" -c "COPY ($3) TO STDOUT CSV")
      ;;
    mariadb)
      native_label="mariadb --quick -B"
      native_command=(env MYSQL_PWD="$mariadb_password" mariadb --no-defaults -h 127.0.0.1
        -P "$mariadb_port" -u brackwen --quick -B -N -D "bench_$2" -e "$3")
      ;;
  esac
}

# Waits until the machine is quiet: no other process wanting a CPU (/proc/stat's procs_running
# at 1, the sampler itself) for 3 s on end, but at most BENCH_QUIET_WAIT seconds (default 120;
# 0 does not wait). Counts the runs in $runs and those that began on a busy machine in $busy.
runs=0
busy=0
wait_quiet() {
  local deadline=$((SECONDS + ${BENCH_QUIET_WAIT:-120})) calm=0 running
  runs=$((runs + 1))
  while ((SECONDS < deadline)); do
    running=$(awk '/^procs_running/ { print $2 }' /proc/stat)
    if ((running <= 1)); then
      calm=$((calm + 1))
      ((calm < 12)) || return 0
    else
      calm=0
    fi
    sleep 0.25
  done
  busy=$((busy + 1))
}
quiet_note() {
  echo "$busy of $runs runs began while other processes wanted a CPU (waited up to" \
    "${BENCH_QUIET_WAIT:-120} s for quiet)."
}

# Runs a command under /usr/bin/time, after wait_quiet; leaves "wall-seconds cpu-seconds
# peak-KB" in $measured.
measure() {
  wait_quiet
  /usr/bin/time -f "%e %U %S %M" -o "$work/run/time" "$@"
  measured=$(tail -n 1 "$work/run/time" | awk '{ printf "%s %.2f %s", $1, $2 + $3, $4 }')
}

# measure, for a command that must leave `expected` lines in `out` (a file, or its standard
# output, which goes to $run/stdout); NAME names it where it fails, and the run ends there.
measure_lines() {  # name expected out command ...
  local name=$1 expected=$2 out=$3 lines
  shift 3
  rm -f "$out"
  if ! measure "$@" >"$run/stdout" 2>"$run/stderr"; then
    echo "failed: $*" >&2
    tail -n 20 "$run/stderr" "$run/stdout" >&2
    exit 1
  fi
  lines=$(wc -l <"$out")
  if [ "$lines" -ne "$expected" ]; then
    echo "$name wrote $lines lines, $expected expected" >&2
    tail -n 20 "$run/stderr" >&2
    exit 1
  fi
}

# The median, smallest and largest of the numbers on standard input, one a line.
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
smallest() { sort -g | head -n 1; }
largest() { sort -g | tail -n 1; }
megabytes() { awk -v k="$1" 'BEGIN { printf "%.0f", k / 1024 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
load_average() { cut -d' ' -f1-3 /proc/loadavg; }
