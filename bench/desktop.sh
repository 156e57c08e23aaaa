#!/usr/bin/env bash
# bench/desktop.sh [ROWS]: what the window costs an import. The same unattended import of ROWS
# rows (default 1000000) from SQLite, with the release builds of brackwen and of brackwen-gui
# (its window on a private Xvfb server, repainting the count while the rows are written, its
# event loop turning on a thread of its own), each BENCH_REPEAT times (default 5), alternating;
# prints the median wall time and the median processor time (user + system) of each, and the
# differences. On a busy machine the processor time is the steadier figure. Not a test; CTest
# never runs it.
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

cd "$work"
run() {  # program; prints the wall time and the processor time in seconds
  rm -f bench.data
  /usr/bin/time -f "%e %U %S" -o time "$1" --batch --overwrite --sqlite bench.db bench.names \
    2>log || { cat log >&2; exit 1; }
  lines=$(wc -l <bench.data)
  [ "$lines" -eq "$rows" ] || { echo "$1: $lines lines written, $rows expected" >&2; exit 1; }
  tail -n 1 time | awk '{ printf "%s %.2f\n", $1, $2 + $3 }'
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
percent() { awk -v t="$1" -v w="$2" 'BEGIN { printf "%+.1f", (w - t) / t * 100 }'; }

terminal=()
window=()
for ((k = 0; k < repeat; k++)); do
  terminal+=("$(run "$brackwen")")
  window+=("$(run "$gui")")
  echo "run $((k + 1)): brackwen ${terminal[k]% *} s (processor ${terminal[k]#* } s)," \
    "brackwen-gui ${window[k]% *} s (processor ${window[k]#* } s)" >&2
done
term_wall=$(printf '%s\n' "${terminal[@]}" | cut -d' ' -f1 | median)
term_cpu=$(printf '%s\n' "${terminal[@]}" | cut -d' ' -f2 | median)
gui_wall=$(printf '%s\n' "${window[@]}" | cut -d' ' -f1 | median)
gui_cpu=$(printf '%s\n' "${window[@]}" | cut -d' ' -f2 | median)
printf "%s rows from SQLite, median of %s: wall brackwen %.2f s, brackwen-gui %.2f s (%s %%);" \
  "$rows" "$repeat" "$term_wall" "$gui_wall" "$(percent "$term_wall" "$gui_wall")"
printf " processor brackwen %.2f s, brackwen-gui %.2f s (%s %%)\n" \
  "$term_cpu" "$gui_cpu" "$(percent "$term_cpu" "$gui_cpu")"
