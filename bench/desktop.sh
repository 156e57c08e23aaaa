#!/usr/bin/env bash
# bench/desktop.sh [ROWS]: what the window costs an import. The same unattended import of ROWS
# rows (default 1000000) from SQLite, with the release builds of brackwen and of brackwen-gui
# (its window on a private Xvfb server, repainting the count while the rows are written, its
# event loop turning on a thread of its own), each BENCH_REPEAT times (default 5), alternating;
# prints the median wall time and the median processor time (user + system) of each, and the
# differences. On a busy machine the processor time is the steadier figure. Each program also
# imports the first 1000 rows alone, so that the cost of the rows can be told apart from that
# of starting up (the window's toolkit, fonts and X connection); and brackwen runs once more
# with an idle second thread (a preloaded library that starts one), which shows what being a
# process of two threads costs the import apart from the window's own work: the C library's
# locks, which SQLite and the driver manager take for every call, skip their atomic operations
# only while a process has one thread. Not a test; CTest never runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
rows=${1:-1000000}
repeat=${BENCH_REPEAT:-5}

echo "building the release build in build-bench-gui ..." >&2
cmake -S . -B build-bench-gui -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRACKWEN_DESKTOP=ON >/dev/null
cmake --build build-bench-gui --target brackwen brackwen-gui >/dev/null
brackwen=$root/build-bench-gui/brackwen
gui=$root/build-bench-gui/brackwen-gui

work=$(mktemp -d /tmp/brackwen-bench.XXXXXX)
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# A private X server on a display number that nobody holds.
for ((attempt = 0; attempt < 8; attempt++)); do
  number=$((100 + RANDOM % 800))
  [ -e "/tmp/.X$number-lock" ] && continue
  Xvfb ":$number" -screen 0 1024x768x24 -nolisten tcp -noreset 2>/dev/null &
  xvfb_pid=$!
  for ((i = 0; i < 100; i++)); do
    DISPLAY=":$number" xwininfo -root >/dev/null 2>&1 && break 2
    sleep 0.1
  done
  kill "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
done
[ -n "$xvfb_pid" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$number"
export HOME=$work

cat >"$work/bench.names" <<'NAMES'
| Six columns of mixed kinds.
colour.

id:      continuous.
amount:  continuous.
colour:  red, green, blue, dark red, white.
day:     date.
note:    ignore.
qty:     continuous.
NAMES

echo "generating $rows rows ..." >&2
sqlite3 "$work/bench.db" >/dev/null <<SQL
PRAGMA journal_mode = OFF;
PRAGMA synchronous = OFF;
CREATE TABLE bench (id INTEGER, amount DOUBLE PRECISION, colour VARCHAR(20), day DATE,
  note VARCHAR(100), qty INTEGER);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $rows)
INSERT INTO bench SELECT i,
  CASE WHEN i % 13 = 0 THEN NULL ELSE (i * 7919 % 100000) / 100.0 END,
  CASE i % 5 WHEN 0 THEN 'red' WHEN 1 THEN 'green' WHEN 2 THEN 'blue' WHEN 3 THEN 'dark red'
    ELSE 'white' END,
  date('2000-01-01', '+' || (i % 9000) || ' days'),
  CASE WHEN i % 7 = 0 THEN NULL ELSE 'order ' || i || ', item ' || (i % 97) || '. ok' END,
  CASE WHEN i % 11 = 0 THEN NULL ELSE i % 1000 END
FROM n;
SQL
sqlite3 "$work/small.db" "ATTACH '$work/bench.db' AS b;
  CREATE TABLE bench AS SELECT * FROM b.bench WHERE id <= 1000;"

# A library that starts a thread that does nothing, for LD_PRELOAD.
cat >"$work/idle.c" <<'C'
#include <pthread.h>
#include <unistd.h>
static void* Idle(void* unused) { for (;;) pause(); return unused; }
__attribute__((constructor)) static void StartIdle(void) {
  pthread_t thread;
  if (pthread_create(&thread, 0, Idle, 0) == 0) pthread_detach(thread);
}
C
cc -shared -fPIC -O2 -o "$work/idle.so" "$work/idle.c" -lpthread

cd "$work"
run() {  # program, database, rows; prints the wall time and the processor time in seconds
  rm -f bench.data
  /usr/bin/time -f "%e %U %S" -o time ${PRELOAD:+env LD_PRELOAD="$PRELOAD"} "$1" --batch --overwrite --sqlite "$2" bench.names \
    2>log || { cat log >&2; exit 1; }
  lines=$(wc -l <bench.data)
  [ "$lines" -eq "$3" ] || { echo "$1: $lines lines written, $3 expected" >&2; exit 1; }
  tail -n 1 time | awk '{ printf "%s %.2f\n", $1, $2 + $3 }'
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
percent() { awk -v t="$1" -v w="$2" 'BEGIN { printf "%+.1f", (w - t) / t * 100 }'; }
# The median of field $1 ("1" wall, "2" processor) of the lines given.
field() { cut -d' ' -f"$1" | median; }

terminal=() window=() terminal_small=() window_small=() threaded=()
for ((k = 0; k < repeat; k++)); do
  terminal+=("$(run "$brackwen" bench.db "$rows")")
  window+=("$(run "$gui" bench.db "$rows")")
  threaded+=("$(PRELOAD=$work/idle.so run "$brackwen" bench.db "$rows")")
  terminal_small+=("$(run "$brackwen" small.db 1000)")
  window_small+=("$(run "$gui" small.db 1000)")
  echo "run $((k + 1)): brackwen ${terminal[k]% *} s (processor ${terminal[k]#* } s)," \
    "brackwen-gui ${window[k]% *} s (processor ${window[k]#* } s);" \
    "brackwen with an idle thread ${threaded[k]% *} s (processor ${threaded[k]#* } s);" \
    "1000 rows: processor ${terminal_small[k]#* } s, ${window_small[k]#* } s" >&2
done
term_wall=$(printf '%s\n' "${terminal[@]}" | field 1)
term_cpu=$(printf '%s\n' "${terminal[@]}" | field 2)
gui_wall=$(printf '%s\n' "${window[@]}" | field 1)
gui_cpu=$(printf '%s\n' "${window[@]}" | field 2)
threaded_cpu=$(printf '%s\n' "${threaded[@]}" | field 2)
term_start=$(printf '%s\n' "${terminal_small[@]}" | field 2)
gui_start=$(printf '%s\n' "${window_small[@]}" | field 2)
term_rows=$(awk -v a="$term_cpu" -v b="$term_start" 'BEGIN { printf "%.2f", a - b }')
gui_rows=$(awk -v a="$gui_cpu" -v b="$gui_start" 'BEGIN { printf "%.2f", a - b }')
echo "$rows rows from SQLite, median of $repeat:"
printf "  wall time:      brackwen %.2f s, brackwen-gui %.2f s (%s %%)\n" \
  "$term_wall" "$gui_wall" "$(percent "$term_wall" "$gui_wall")"
printf "  processor time: brackwen %.2f s, brackwen-gui %.2f s (%s %%)\n" \
  "$term_cpu" "$gui_cpu" "$(percent "$term_cpu" "$gui_cpu")"
printf "  processor time of brackwen with an idle second thread: %.2f s (%s %%)\n" \
  "$threaded_cpu" "$(percent "$term_cpu" "$threaded_cpu")"
printf "  of which starting up and 1000 rows: brackwen %.2f s, brackwen-gui %.2f s\n" \
  "$term_start" "$gui_start"
printf "  the rows alone: brackwen %.2f s, brackwen-gui %.2f s (%s %%)\n" \
  "$term_rows" "$gui_rows" "$(percent "$term_rows" "$gui_rows")"
