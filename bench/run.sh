#!/usr/bin/env bash
# bench/run.sh [ROWS ...]: whole unattended imports beside unixODBC's isql and each database's
# own dump tool.
#
# For each size (default 1000000 and 10000000 rows) it reads the benchmark table of
# bench/common.sh from SQLite, PostgreSQL and MariaDB with the release build of brackwen
# (build-bench, --batch --overwrite), with isql over the same connection string, and with the
# native tool (sqlite3 -csv; psql with COPY (SELECT ...) TO STDOUT CSV; mariadb --quick -B),
# all on the SELECT that brackwen runs. Streaming settings: StepAPI=1 for SQLite (brackwen's
# --sqlite), UseDeclareFetch=1 and Fetch=1000 for psqlODBC; MariaDB Connector/ODBC 3.1.15 holds
# every result in memory whatever it is told.
#
# Each program runs BENCH_REPEAT times (default 3), in turns; the table shows the median wall
# time, with the fastest in brackets, brackwen's median CPU time (user + system) and the
# largest peak resident memory, and brackwen's median wall time as a multiple of the others'.
# Every brackwen data file must have one line per row, and at each size the three databases
# must give the same data file byte for byte; isql and the tools must give one line per row.
# The table is Markdown, for the README. BENCH_ENV: see bench/common.sh. BENCH_BEFORE: another
# brackwen executable (an earlier version), timed in the same turns; its data files must be
# byte for byte those of this one, and the table gives this one's wall time as a multiple of
# its. Not a test.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
sizes=("$@")
repeat=${BENCH_REPEAT:-3}
[ ${#sizes[@]} -gt 0 ] || sizes=(1000000 10000000)
for rows in "${sizes[@]}"; do
  [[ $rows =~ ^[1-9][0-9]*$ ]] || { echo "usage: $0 [ROWS ...]" >&2; exit 2; }
done

echo "building brackwen (release) in build-bench ..." >&2
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRACKWEN_DESKTOP=OFF >/dev/null
cmake --build build-bench --target brackwen >/dev/null
brackwen=$root/build-bench/brackwen

# shellcheck source=bench/common.sh
source bench/common.sh
bench_start
run=$work/run

bench_names >"$run/bench.names"

# One timed run of a program whose output (a file, or its standard output) must have the number
# of lines given; appends "wall cpu kb" to the array named by $1.
timed() {  # result-array expected-lines output-file command ...
  local -n into=$1
  measure_lines "$@"
  into+=("$measured")
}

# Field k (1 wall, 2 cpu, 3 kb) of each measurement in the array named by $2.
column() {  # k array-name
  local -n from=$2
  local m
  for m in "${from[@]}"; do awk -v k="$1" '{ print $k }' <<<"$m"; done
}

declare -A reference  # size -> checksum of the SQLite data file

bench_one() {  # label rows brackwen-source-option brackwen-source isql-connection native
  local label=$1 rows=$2 option=$3 source=$4 isql_connect=$5 native=$6
  # shellcheck disable=SC2034  # filled through timed's name reference
  local statement k bw=() bf=() iq=() nt=() sum native_label
  local -a native_command
  cd "$run"
  "$brackwen" --batch --overwrite "$option" "$source" --dry-run bench.names >statement.sql \
    2>dry.log || { cat dry.log >&2; exit 1; }
  statement=$(tr '\n\t' '  ' <statement.sql | sed 's/; *$//')
  echo "$statement" >isql.sql

  native_tool "$native" "$rows" "$statement"

  for ((k = 0; k < repeat; k++)); do
    echo "$label, $rows rows, run $((k + 1)) of $repeat ..." >&2
    timed bw "$rows" "$run/bench.data" "$brackwen" --batch --overwrite "$option" "$source" \
      bench.names
    sum=$(md5sum <bench.data)
    if [ -z "${reference[$rows]:-}" ]; then
      reference[$rows]=$sum
      cp bench.data reference.data
    elif [ "$sum" != "${reference[$rows]}" ]; then
      echo "$label: the data file differs from SQLite's:" >&2
      cmp bench.data reference.data >&2 || true
      exit 1
    fi
    rm -f bench.data
    if [ -n "${BENCH_BEFORE:-}" ]; then
      timed bf "$rows" "$run/bench.data" "$BENCH_BEFORE" --batch --overwrite "$option" "$source" \
        bench.names
      if [ "$(md5sum <bench.data)" != "${reference[$rows]}" ]; then
        echo "$label: the data file of $BENCH_BEFORE differs:" >&2
        cmp bench.data reference.data >&2 || true
        exit 1
      fi
      rm -f bench.data
    fi
    # isql -c puts the column names first.
    timed iq $((rows + 1)) "$run/stdout" isql -k "$isql_connect" -b -d, -c <isql.sql
    timed nt "$rows" "$run/stdout" "${native_command[@]}"
    rm -f "$run/stdout"
  done

  local bw_wall iq_wall nt_wall before=""
  bw_wall=$(column 1 bw | median)
  if [ -n "${BENCH_BEFORE:-}" ]; then
    before=$(printf ' %.2f (%.2f) | %.2f | %s | %s× | %s× |' "$(column 1 bf | median)" \
      "$(column 1 bf | smallest)" "$(column 2 bf | median)" \
      "$(megabytes "$(column 3 bf | largest)")" \
      "$(ratio "$bw_wall" "$(column 1 bf | median)")" \
      "$(ratio "$(column 2 bw | median)" "$(column 2 bf | median)")")
  fi
  iq_wall=$(column 1 iq | median)
  nt_wall=$(column 1 nt | median)
  printf '| %s | %s | %.2f (%.2f) | %.2f | %s |%s %.2f (%.2f) | %s× | %s | %s | %.2f (%.2f) | %s× | %s |\n' \
    "$label" "$(sed ':a;s/\B[0-9]\{3\}\>/,&/;ta' <<<"$rows")" \
    "$bw_wall" "$(column 1 bw | smallest)" "$(column 2 bw | median)" \
    "$(megabytes "$(column 3 bw | largest)")" "$before" \
    "$iq_wall" "$(column 1 iq | smallest)" "$(ratio "$bw_wall" "$iq_wall")" \
    "$(megabytes "$(column 3 iq | largest)")" \
    "\`$native_label\`" \
    "$nt_wall" "$(column 1 nt | smallest)" "$(ratio "$bw_wall" "$nt_wall")" \
    "$(megabytes "$(column 3 nt | largest)")" >>"$work/run/table.md"
  tail -n 1 "$work/run/table.md" >&2
  cd "$root"
}

version() { dpkg-query -W -f '${Version}' "$1" 2>/dev/null || echo "?"; }
load_before=$(load_average)
for rows in "${sizes[@]}"; do
  make_tables "$rows"
  bench_one SQLite "$rows" --sqlite "$(sqlite_file "$rows")" "$(sqlite_connect "$rows")" sqlite3
  bench_one PostgreSQL "$rows" --connect "$(pg_connect "$rows")" "$(pg_connect "$rows")" psql
  bench_one MariaDB "$rows" --connect "$(mariadb_connect "$rows")" "$(mariadb_connect "$rows")" \
    mariadb
done

cat <<EOF
Wall times in seconds, median of $repeat runs (fastest in brackets); CPU: brackwen's user + system
time (median); MB: peak resident memory (largest run); × : brackwen's median wall time over the
other program's. Load average $load_before before, $(load_average) after; $(nproc) cores.
$(quiet_note)
Drivers: SQLite ODBC $(version libsqliteodbc), psqlODBC $(version odbc-postgresql) (UseDeclareFetch=1, Fetch=1000), MariaDB Connector/ODBC $(version odbc-mariadb).
EOF
if [ -n "${BENCH_BEFORE:-}" ]; then
  echo
  echo "Before: $BENCH_BEFORE (wall s, CPU s, MB; brackwen's median wall time and CPU time over"
  echo "its)."
  echo
  echo "| database | rows | brackwen s | CPU s | MB | before s | CPU s | MB | ×before | CPU ×before | isql s | ×isql | MB | native tool | s | ×native | MB |"
  echo "|---|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|---|--:|--:|--:|"
else
  echo
  echo "| database | rows | brackwen s | CPU s | MB | isql s | ×isql | MB | native tool | s | ×native | MB |"
  echo "|---|--:|--:|--:|--:|--:|--:|--:|---|--:|--:|--:|"
fi
cat "$work/run/table.md"
