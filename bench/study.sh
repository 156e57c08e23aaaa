#!/usr/bin/env bash
# bench/study.sh [ROWS]: ways of fetching a result through ODBC, compared on the benchmark table
# of bench/common.sh (default 1000000 rows) in SQLite, PostgreSQL and MariaDB, and what each
# driver does with row arrays, long values and SQLSetPos.
#
# Builds bench/fetch_study.cc with g++ against unixODBC, then prints two Markdown tables:
# - the facts per driver (fetch_study facts; psqlODBC also without UseDeclareFetch and through
#   a DSN, to show how a connection tells whether it streams);
# - each fetch method (BENCH_METHODS, default below; "+arena1" runs it with
#   MALLOC_ARENA_MAX=1) and the database's own dump tool: median wall time of BENCH_REPEAT runs
#   (default 3; fastest in brackets), median CPU time (user + system), largest peak memory.
# Every method must write the same lines as the first one, byte for byte. BENCH_ENV: see
# bench/common.sh. Not a test.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
rows=${1:-1000000}
[[ $rows =~ ^[1-9][0-9]*$ ]] || { echo "usage: $0 [ROWS]" >&2; exit 2; }
repeat=${BENCH_REPEAT:-3}
read -r -a methods <<<"${BENCH_METHODS:-getdata block:64 block:256 block:1024 block:4096 \
block:64:full block:256:full thread:256 thread:1024 thread:4096 thread:256+arena1}"

# shellcheck source=bench/common.sh
source bench/common.sh
bench_start
run=$work/run
study=$run/fetch_study
echo "building fetch_study ..." >&2
g++ -std=c++20 -O2 -Wall -pthread -o "$study" bench/fetch_study.cc -lodbc
make_tables "$rows"

select="SELECT amount, qty, colour, day, note, flag FROM bench"
databases=(SQLite PostgreSQL MariaDB)
declare -A connect=(
  [SQLite]=$(sqlite_connect "$rows")
  [PostgreSQL]=$(pg_connect "$rows")
  [MariaDB]=$(mariadb_connect "$rows"))
declare -A native=([SQLite]=sqlite3 [PostgreSQL]=psql [MariaDB]=mariadb)

# ---- facts ----
for db in "${databases[@]}"; do
  "$study" facts "${connect[$db]}" "$select" >"$run/facts.$db"
done
"$study" facts "${connect[PostgreSQL]/UseDeclareFetch=1/UseDeclareFetch=0}" >"$run/facts.nodeclare"
"$study" facts "DSN=brackwen_pg" >"$run/facts.dsn"

fact() {  # file key
  awk -F'\t' -v k="$2" '$1 == k { sub(/^[^\t]*\t/, ""); gsub(/\|/, "\\|"); print; exit }' "$1"
}
echo "## Drivers"
echo
echo "| | SQLite | psqlODBC | MariaDB |"
echo "|---|---|---|---|"
for key in "driver" "SQL_GETDATA_EXTENSIONS" "forward-only cursor: SQL_CA1_POS_POSITION" \
  "columns: type(size) buffer" "TEXT column described as" "fetch 1" "fetch 2" \
  "SQLSetPos + SQLGetData" "rows seen" "v unbound: SQLSetPos + SQLGetData" \
  "v unbound: rows seen" "row 2, then 1: SQLSetPos + SQLGetData" "row 2, then 1: rows seen" \
  "static: SQLSetPos + SQLGetData" "static: rows seen" "SQLRowCount after a SELECT of 6 rows"; do
  printf '| %s |' "$key"
  for db in "${databases[@]}"; do printf ' %s |' "$(fact "$run/facts.$db" "$key")"; done
  echo
done
echo
echo "psqlODBC, how a connection tells whether it streams:"
echo
for f in PostgreSQL nodeclare dsn; do
  case $f in
    PostgreSQL) label="connection string with UseDeclareFetch=1" ;;
    nodeclare) label="connection string with UseDeclareFetch=0" ;;
    dsn) label="DSN=brackwen_pg, whose odbc.ini entry has UseDeclareFetch=1" ;;
  esac
  out=$(fact "$run/facts.$f" "output connection string")
  echo "- $label: the output connection string has" \
    "\`$(grep -o 'UseDeclareFetch=[01]' <<<"$out" || echo "no UseDeclareFetch")\`;" \
    "SQLRowCount after a SELECT of 6 rows: $(fact "$run/facts.$f" "SQLRowCount after a SELECT of 6 rows")"
done
echo

# ---- speed ----
load_before=$(load_average)
declare -A results sums
for ((k = 0; k < repeat; k++)); do
  for db in "${databases[@]}"; do
    echo "$db, run $((k + 1)) of $repeat ..." >&2
    for method in "${methods[@]}"; do
      environment=()
      [[ $method == *+arena1 ]] && environment=(MALLOC_ARENA_MAX=1)
      measure env "${environment[@]}" "$study" fetch "${connect[$db]}" "$select" \
        "${method%+arena1}" "$run/out" >"$run/stdout" 2>"$run/stderr" ||
        { cat "$run/stderr" >&2; exit 1; }
      grep -q "^rows $rows long 0 " "$run/stdout" ||
        { echo "$db $method: $(cat "$run/stdout")" >&2; exit 1; }
      if ((k == 0)); then
        sum=$(md5sum <"$run/out")
        [ -n "${sums[$db]:-}" ] || sums[$db]=$sum
        [ "$sum" = "${sums[$db]}" ] ||
          { echo "$db $method: other lines than ${methods[0]}" >&2; exit 1; }
      fi
      results[$db $method]+="$measured"$'\n'
    done
    native_tool "${native[$db]}" "$rows" "$select"
    measure "${native_command[@]}" >"$run/out" 2>"$run/stderr" || { cat "$run/stderr" >&2; exit 1; }
    [ "$(wc -l <"$run/out")" -eq "$rows" ] || { echo "$native_label: wrong line count" >&2; exit 1; }
    results[$db native]+="$measured"$'\n'
    rm -f "$run/out"
  done
done

cell() {  # key
  local lines=${results[$1]}
  printf '%.2f (%.2f) · %.2f · %s' \
    "$(awk 'NF { print $1 }' <<<"$lines" | median)" "$(awk 'NF { print $1 }' <<<"$lines" | smallest)" \
    "$(awk 'NF { print $2 }' <<<"$lines" | median)" \
    "$(megabytes "$(awk 'NF { print $3 }' <<<"$lines" | largest)")"
}
echo "## Fetch methods, $(sed ':a;s/\B[0-9]\{3\}\>/,&/;ta' <<<"$rows") rows"
echo
echo "Wall s, median of $repeat (fastest) · CPU s · peak MB. Load average $load_before before," \
  "$(load_average) after; $(nproc) cores. $(quiet_note)"
echo
echo "| method | SQLite | PostgreSQL | MariaDB |"
echo "|---|--:|--:|--:|"
for method in "${methods[@]}" native; do
  label=$method
  [ "$method" = native ] && label="native tool"
  printf '| %s |' "$label"
  for db in "${databases[@]}"; do printf ' %s |' "$(cell "$db $method")"; done
  echo
done
