#!/usr/bin/env bash
# bench/levers.sh [ROWS ...]: what each lever of the import's speed gives alone, and all of them
# together, beside the native tools. Not a test.
#
# Builds brackwen (release, no desktop) once per set of levers, in build-levers/NAME:
#   after     every lever on: the default build
#   reader    none: libsqlite3 left as the driver finds it, the C library's allocator
#   sqlite    libsqlite3 configured for one reader per connection (BRACKWEN_SQLITE_ONE_READER)
#   mimalloc  mimalloc linked (BRACKWEN_ALLOCATOR=mimalloc)
#   jemalloc  jemalloc linked (BRACKWEN_ALLOCATOR=jemalloc)
# and, with BENCH_BEFORE=PATH, times that executable too as "before" (main's build). For each
# size (default 1000000) it reads the benchmark table of bench/common.sh from SQLite, PostgreSQL
# and MariaDB with each of them, and with the native tool, BENCH_REPEAT times each (default 5),
# in turns, so that a change of load hits them alike. Every data file must be that of the first
# run, byte for byte. Prints a Markdown table: the median wall time (fastest in brackets), the
# median CPU time, the largest peak memory, and the median wall time over before's and over the
# native tool's. BENCH_LEVERS="after sqlite ..." chooses the builds; BENCH_ENV: see
# bench/common.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
sizes=("$@")
repeat=${BENCH_REPEAT:-5}
[ ${#sizes[@]} -gt 0 ] || sizes=(1000000)
for rows in "${sizes[@]}"; do
  [[ $rows =~ ^[1-9][0-9]*$ ]] || { echo "usage: $0 [ROWS ...]" >&2; exit 2; }
done
read -r -a levers <<<"${BENCH_LEVERS:-after reader sqlite mimalloc jemalloc}"

lever_options() {  # name
  case $1 in
    after) echo "-DBRACKWEN_SQLITE_ONE_READER=ON -DBRACKWEN_ALLOCATOR=auto" ;;
    reader) echo "-DBRACKWEN_SQLITE_ONE_READER=OFF -DBRACKWEN_ALLOCATOR=system" ;;
    sqlite) echo "-DBRACKWEN_SQLITE_ONE_READER=ON -DBRACKWEN_ALLOCATOR=system" ;;
    mimalloc) echo "-DBRACKWEN_SQLITE_ONE_READER=OFF -DBRACKWEN_ALLOCATOR=mimalloc" ;;
    jemalloc) echo "-DBRACKWEN_SQLITE_ONE_READER=OFF -DBRACKWEN_ALLOCATOR=jemalloc" ;;
    *) echo "unknown lever: $1" >&2; exit 2 ;;
  esac
}

# The builds differ in a file or two: ccache, where there is one, builds the rest once.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
declare -A program
for lever in "${levers[@]}"; do
  echo "building brackwen ($lever) in build-levers/$lever ..." >&2
  # shellcheck disable=SC2046  # the options are words
  cmake -S . -B "build-levers/$lever" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRACKWEN_DESKTOP=OFF \
    -DBRACKWEN_TESTS=OFF "${launcher[@]}" $(lever_options "$lever") >/dev/null
  cmake --build "build-levers/$lever" --target brackwen >/dev/null
  program[$lever]=$root/build-levers/$lever/brackwen
done
names=("${levers[@]}")
if [ -n "${BENCH_BEFORE:-}" ]; then
  program[before]=$BENCH_BEFORE
  names=(before "${levers[@]}")
fi

# shellcheck source=bench/common.sh
source bench/common.sh
bench_start
run=$work/run
bench_names >"$run/bench.names"

# One timed run that must write `expected` lines to `out`; appends "wall cpu kb" to the file
# $run/m.NAME.
timed() {  # name expected out command ...
  measure_lines "$@"
  echo "$measured" >>"$run/m.$1"
}

field() { awk -v k="$1" '{ print $k }' "$2"; }  # k file

# psqlODBC's server-side prepare (PQexecPrepared) is tried as one more build, "after+ssp": the
# after build with UseServerSidePrepare=1 added to the connection string.
bench_levers() {  # label rows option source native
  local label=$1 rows=$2 option=$3 source=$4 native=$5 k name statement sum reference=""
  local -a names=("${names[@]}")
  declare -A suffix=()
  if [ "$label" = PostgreSQL ] && [ -n "${program[after]:-}" ]; then
    names+=("after+ssp")
    program[after+ssp]=${program[after]}
    suffix[after+ssp]=";UseServerSidePrepare=1"
  fi
  cd "$run"
  rm -f m.*
  "${program[${names[0]}]}" --batch --overwrite "$option" "$source" --dry-run bench.names \
    >statement.sql 2>dry.log || { cat dry.log >&2; exit 1; }
  statement=$(tr '\n\t' '  ' <statement.sql | sed 's/; *$//')
  native_tool "$native" "$rows" "$statement"
  for ((k = 0; k < repeat; k++)); do
    echo "$label, $rows rows, turn $((k + 1)) of $repeat ..." >&2
    for name in "${names[@]}"; do
      timed "$name" "$rows" "$run/bench.data" "${program[$name]}" --batch --overwrite "$option" \
        "$source${suffix[$name]:-}" bench.names
      sum=$(md5sum <bench.data)
      if [ -z "$reference" ]; then
        reference=$sum
      elif [ "$sum" != "$reference" ]; then
        echo "$label: the data file of $name differs from that of ${names[0]}" >&2
        exit 1
      fi
      rm -f bench.data
    done
    timed native "$rows" "$run/stdout" "${native_command[@]}"
  done
  local native_wall before_wall="" wall
  native_wall=$(field 1 m.native | median)
  [ -z "${BENCH_BEFORE:-}" ] || before_wall=$(field 1 m.before | median)
  for name in "${names[@]}"; do
    wall=$(field 1 "m.$name" | median)
    printf '| %s | %s | %s | %.2f (%.2f) | %.2f | %s | %s | %s× |\n' "$label" \
      "$(sed ':a;s/\B[0-9]\{3\}\>/,&/;ta' <<<"$rows")" "$name" "$wall" \
      "$(field 1 "m.$name" | smallest)" "$(field 2 "m.$name" | median)" \
      "$(megabytes "$(field 3 "m.$name" | largest)")" \
      "$([ -n "$before_wall" ] && echo "$(ratio "$wall" "$before_wall")×" || echo "–")" \
      "$(ratio "$wall" "$native_wall")" >>"$work/run/table.md"
  done
  printf '| %s | %s | `%s` | %.2f (%.2f) | %.2f | %s | | |\n' "$label" \
    "$(sed ':a;s/\B[0-9]\{3\}\>/,&/;ta' <<<"$rows")" "$native_label" "$native_wall" \
    "$(field 1 m.native | smallest)" "$(field 2 m.native | median)" \
    "$(megabytes "$(field 3 m.native | largest)")" >>"$work/run/table.md"
  cd "$root"
}

load_before=$(load_average)
for rows in "${sizes[@]}"; do
  make_tables "$rows"
  bench_levers SQLite "$rows" --sqlite "$(sqlite_file "$rows")" sqlite3
  bench_levers PostgreSQL "$rows" --connect "$(pg_connect "$rows")" psql
  bench_levers MariaDB "$rows" --connect "$(mariadb_connect "$rows")" mariadb
done

cat <<EOF
Wall times in seconds, median of $repeat turns (fastest in brackets); CPU: user + system time
(median); MB: peak resident memory (largest run); ×before: median wall time over before's;
×native: over the native tool's. Load average $load_before before, $(load_average) after;
$(nproc) cores. $(quiet_note)
Builds: after (every lever), reader (the result reader alone), sqlite (libsqlite3 for one reader),
mimalloc, jemalloc (the allocator alone)${BENCH_BEFORE:+, before ($BENCH_BEFORE)}; after+ssp:
the after build with UseServerSidePrepare=1 for psqlODBC.

| database | rows | build | wall s | CPU s | MB | ×before | ×native |
|---|--:|---|--:|--:|--:|--:|--:|
EOF
cat "$work/run/table.md"
