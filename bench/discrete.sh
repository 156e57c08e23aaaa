#!/usr/bin/env bash
# bench/discrete.sh [ROWS]: the time of an import whose "discrete" attribute meets ROWS distinct
# values (default 1000000), from SQLite, with the release build of brackwen.
#
# The table has two columns: a value list of two values (the target) and a text that is
# different on every row, read as "discrete 2000000", so every row adds a value to the
# attribute's list and looks it up first. The import runs BENCH_REPEAT times (default 3) and
# the fastest run counts. Not a test; CTest never runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
rows=${1:-1000000}
repeat=${BENCH_REPEAT:-3}

echo "building the release build in build-bench ..." >&2
bash scripts/build.sh build-bench -DCMAKE_BUILD_TYPE=Release -DBRACKWEN_DESKTOP=OFF >/dev/null
brackwen=$root/build-bench/brackwen

work=$(mktemp -d /tmp/brackwen-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

cat >"$work/discrete.names" <<'NAMES'
| Every row brings a new value of code.
kind.

kind:  odd, even.
code:  discrete 2000000.
NAMES

echo "generating $rows rows ..." >&2
sqlite3 "$work/discrete.db" >/dev/null <<SQL
PRAGMA journal_mode = OFF;
PRAGMA synchronous = OFF;
CREATE TABLE discrete (kind TEXT, code TEXT);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $rows)
INSERT INTO discrete SELECT CASE i % 2 WHEN 0 THEN 'even' ELSE 'odd' END, 'code-' || i FROM n;
SQL

cd "$work"
best=""
for ((k = 0; k < repeat; k++)); do
  rm -f discrete.data
  /usr/bin/time -f "%e %M" -o time "$brackwen" --batch --overwrite --sqlite discrete.db \
    discrete.names 2>brackwen.log || { cat brackwen.log >&2; exit 1; }
  read -r seconds kb <"time"
  lines=$(wc -l <discrete.data)
  [ "$lines" -eq "$rows" ] || { echo "$lines lines written, $rows expected" >&2; exit 1; }
  best=$(awk -v a="$best" -v b="$seconds" 'BEGIN { print (a == "" || b + 0 < a + 0) ? b : a }')
  echo "run $((k + 1)): $seconds s, $((kb / 1024)) MB" >&2
done
echo "$rows distinct values of a discrete 2000000 attribute from SQLite: $best s"
