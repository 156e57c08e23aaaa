#!/usr/bin/env bash
# bench/run.sh [ROWS ...]: speed and memory of whole unattended imports.
#
# For each size (default 1000000 and 5000000 rows) it builds a table of six columns of mixed
# kinds (numbers, a value list, a date, free text with commas and points, some NULLs) in SQLite
# and in a private PostgreSQL server, imports it with the release build of brackwen, and runs
# unixODBC's isql on the same SELECT over the same connection string. It prints rows per second,
# brackwen's speed as a multiple of isql's, and the peak resident memory of each program.
# Streaming settings: StepAPI=1 for SQLite (brackwen's --sqlite), UseDeclareFetch=1 and
# Fetch=1000 for psqlODBC. Each program runs BENCH_REPEAT times (default 3), alternating, and
# the fastest run of each counts, since other work on the machine only ever slows a run down;
# the memory figure is the largest of the runs. Not a test; CTest never runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
sizes=("$@")
repeat=${BENCH_REPEAT:-3}
[ ${#sizes[@]} -gt 0 ] || sizes=(1000000 5000000)

echo "building the release build in build-bench ..." >&2
bash scripts/build.sh build-bench -DCMAKE_BUILD_TYPE=Release -DBRACKWEN_DESKTOP=OFF >/dev/null
brackwen=$root/build-bench/brackwen

work=$(mktemp -d /tmp/brackwen-bench.XXXXXX)
chmod 755 "$work"
cleanup() {
  bash "$root/scripts/test-env.sh" stop "$work/env" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
echo "starting PostgreSQL ..." >&2
bash scripts/test-env.sh start "$work/env" >/dev/null
# shellcheck disable=SC1091
source "$work/env/env.sh"
pg_connect="$BRACKWEN_TEST_PG_SERVER;Database=brackwen;UseDeclareFetch=1;Fetch=1000"

cat >"$work/bench.names" <<'NAMES'
| The benchmark table: six columns of mixed kinds.
colour.

id:      continuous.
amount:  continuous.
colour:  red, green, blue, dark red, white.
day:     date.
note:    ignore.
qty:     continuous.
NAMES

# The six columns, as expressions of the row number i, for both databases.
columns="i,
  CASE WHEN i % 13 = 0 THEN NULL ELSE (i * 7919 % 100000) / 100.0 END,
  CASE i % 5 WHEN 0 THEN 'red' WHEN 1 THEN 'green' WHEN 2 THEN 'blue' WHEN 3 THEN 'dark red'
    ELSE 'white' END,
  DAY,
  CASE WHEN i % 7 = 0 THEN NULL ELSE 'order ' || i || ', item ' || (i % 97) || '. ok' END,
  CASE WHEN i % 11 = 0 THEN NULL ELSE i % 1000 END"
table="CREATE TABLE bench (id INTEGER, amount DOUBLE PRECISION, colour VARCHAR(20), day DATE,
  note VARCHAR(100), qty INTEGER)"

sqlite_day="date('2000-01-01', '+' || (i % 9000) || ' days')"
pg_day="DATE '2000-01-01' + i % 9000"
sqlite_columns=${columns/DAY/$sqlite_day}
# PostgreSQL's integers are 32 bits wide.
pg_columns=${columns/DAY/$pg_day}
pg_columns=${pg_columns/i \* 7919/i::bigint * 7919}

make_sqlite() {  # rows
  rm -f "$work/bench.db"
  sqlite3 "$work/bench.db" >/dev/null <<SQL
PRAGMA journal_mode = OFF;
PRAGMA synchronous = OFF;
$table;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $1)
INSERT INTO bench SELECT $sqlite_columns FROM n;
SQL
}

make_pg() {  # rows; isql runs one statement per line
  {
    echo "DROP TABLE IF EXISTS bench"
    echo "$table" | tr '\n' ' '
    echo
    echo "INSERT INTO bench SELECT $pg_columns FROM generate_series(1, $1) AS g(i)" | tr '\n' ' '
    echo
    echo "VACUUM ANALYZE bench"
  } | isql -k "$pg_connect" -b >"$work/pg-load.log" 2>&1
  grep -q "ERROR" "$work/pg-load.log" && { cat "$work/pg-load.log" >&2; exit 1; }
  return 0
}

# Runs a command under /usr/bin/time; leaves "seconds peak-KB" in $measured.
measure() {
  /usr/bin/time -f "%e %M" -o "$work/time" "$@"
  measured=$(tail -n 1 "$work/time")
}

best() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b + 0 < a + 0) ? b : a }'; }
rate() { awk -v n="$1" -v s="$2" 'BEGIN { printf "%.0f", (s > 0 ? n / s : 0) }'; }
megabytes() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }

run_one() {  # label rows connection-option connection-value isql-connection
  local label=$1 rows=$2 option=$3 value=$4 isql_connect=$5
  cd "$work"
  "$brackwen" --batch --overwrite "$option" "$value" --dry-run bench.names >statement.sql \
    2>brackwen-dry.log || { cat brackwen-dry.log >&2; exit 1; }
  # isql takes one statement per line, without the closing semicolon.
  tr '\n\t' '  ' <statement.sql | sed 's/; *$//' >isql.sql
  echo >>isql.sql

  local b_seconds="" b_kb=0 i_seconds="" i_kb=0 seconds kb lines k
  for ((k = 0; k < repeat; k++)); do
    rm -f bench.data
    measure "$brackwen" --batch --overwrite "$option" "$value" bench.names 2>brackwen.log ||
      { cat brackwen.log >&2; exit 1; }
    read -r seconds kb <<<"$measured"
    b_seconds=$(best "$b_seconds" "$seconds")
    ((kb > b_kb)) && b_kb=$kb
    lines=$(wc -l <bench.data)
    [ "$lines" -eq "$rows" ] || { echo "$label: $lines lines written, $rows expected" >&2; exit 1; }

    measure isql -k "$isql_connect" -b -d, -c <isql.sql >isql.out 2>isql.log
    read -r seconds kb <<<"$measured"
    i_seconds=$(best "$i_seconds" "$seconds")
    ((kb > i_kb)) && i_kb=$kb
    lines=$(($(wc -l <isql.out) - 1))
    [ "$lines" -eq "$rows" ] || { echo "$label: isql gave $lines rows" >&2; exit 1; }
  done

  printf "%-10s %9s %8.2f %10s %8s %8.2f %10s %8s %6s\n" "$label" "$rows" \
    "$b_seconds" "$(rate "$rows" "$b_seconds")" "$(megabytes "$b_kb")" \
    "$i_seconds" "$(rate "$rows" "$i_seconds")" "$(megabytes "$i_kb")" \
    "$(awk -v b="$b_seconds" -v i="$i_seconds" 'BEGIN { printf "%.2f", (b > 0 ? i / b : 0) }')"
  cd "$root"
}

printf "%-10s %9s %8s %10s %8s %8s %10s %8s %6s\n" "source" "rows" "bw s" "bw rows/s" \
  "bw MB" "isql s" "isql r/s" "isql MB" "ratio"
for rows in "${sizes[@]}"; do
  echo "generating $rows rows ..." >&2
  make_sqlite "$rows"
  run_one sqlite "$rows" --sqlite "$work/bench.db" \
    "Driver=SQLite3;Database=$work/bench.db;NoCreat=1;StepAPI=1"
  make_pg "$rows"
  run_one postgresql "$rows" --connect "$pg_connect" "$pg_connect"
done
echo "ratio: brackwen's rows per second over isql's; MB: peak resident memory" >&2
