#!/usr/bin/env bash
# The desktop front end on a private X server: screenshots of the main window checked by the
# colours of the pixels inside its texts, and runs answered by real key presses and clicks.
# Usage: desktop_test.sh CASE GUI TEST_TOOL SOURCE_DIR
set -euo pipefail
CASE=$1
GUI=$2
TOOL=$3
SOURCE=$4
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

# The main window's layout: the text bands of the heading, the four steps and the record count.
TITLE=' Brackwen 1\.01a'
HEADING=(60 20 300)
STEP_X=90
STEP_Y=62
STEP_W=300
COUNT=(250 158 142)
RED=155,0,0
BLUE=0,0,155
BLACK=0,0,0
GREY=155,155,155
WHITE=255,255,255

expect_steps() {
  local image=$1
  shift
  local i
  for i in 0 1 2 3; do
    expect_colour "step $((i + 1))" "$image" $STEP_X $((STEP_Y + 24 * i)) $STEP_W "${!1}"
    shift
  done
}

# A names file and an SQLite database of one table whose columns name no attribute but the
# target, so that the column of "mass" must be chosen from the list.
items_data() {
  mkdir -p "$work/data"
  sqlite3 "$work/data/items.db" \
    "CREATE TABLE items (item_id INTEGER PRIMARY KEY, colour TEXT, weight REAL);
     INSERT INTO items VALUES (1, 'red', 1.5), (2, 'blue', 2.25), (3, 'red', 0.5);"
  printf 'colour.\nmass: continuous.\ncolour: red, blue.\n' >"$work/data/items.names"
  printf 'old\n' >"$work/data/items.data"
  odbc_config "$work/data/items.db"
}

case_start_and_cancel() {
  start_x
  mkdir -p "$work/data"
  printf 'class.\nclass: a, b.\n' >"$work/data/keep.names"
  printf 'old\n' >"$work/data/keep.data"
  local before
  before=$(fingerprint "$work/data")
  start_gui "$work/data"
  local chooser main
  chooser=$(window 'Open')
  main=$(window "$TITLE")
  # Without a window manager the chooser opens over the main window: move it aside.
  xdotool windowmove "$chooser" 420 0
  local i
  for ((i = 0; i < 50; i++)); do
    shot "$main" "$work/start.png"
    [ "$(darkest "$work/start.png" "${HEADING[@]}" 32)" = $RED ] && break
    sleep 0.2
  done
  expect_colour heading "$work/start.png" "${HEADING[@]}" $RED 32
  expect_steps "$work/start.png" BLUE GREY GREY GREY
  expect_colour "record count" "$work/start.png" "${COUNT[@]}" $WHITE
  keys 'Open' Escape --closes
  wait_exit
  expect_equal "$status" 1 "exit status after the chooser was cancelled"
  expect_equal "$(cat "$work/out")" "" "standard output"
  expect_equal "$(fingerprint "$work/data")" "$before" "the files after the cancelled chooser"
}

case_data_file_refused() {
  start_x
  items_data
  local before
  before=$(fingerprint "$work/data")
  start_gui "$work/data" --sqlite items.db items.names
  keys 'Warning' n --closes
  wait_exit
  expect_equal "$status" 1 "exit status after No"
  expect_equal "$(cat "$work/err")" "" "standard error"
  expect_equal "$(fingerprint "$work/data")" "$before" "the files after No"
}

# Closing the main window while a question is open cancels the import.
case_closed_window() {
  start_x
  items_data
  local before
  before=$(fingerprint "$work/data")
  start_gui "$work/data" --sqlite items.db items.names
  local question
  question=$(window 'Warning')
  "$TOOL" close "$(window "$TITLE")"
  gone "$question"
  wait_exit
  expect_equal "$status" 1 "exit status after the window was closed"
  expect_equal "$(cat "$work/err")" "" "standard error"
  expect_equal "$(fingerprint "$work/data")" "$before" "the files"
}

# A request to terminate while a question is open ends the import as a cancellation, without a
# box that waits for an answer.
case_terminated() {
  start_x
  items_data
  local before
  before=$(fingerprint "$work/data")
  start_gui "$work/data" --sqlite items.db items.names
  window 'Warning' >/dev/null
  kill -TERM "$gui_pid"
  wait_exit
  expect_equal "$status" 1 "exit status after SIGTERM"
  expect_equal "$(cat "$work/err")" $'Interrupted\nImport interrupted' "standard error"
  expect_equal "$(fingerprint "$work/data")" "$before" "the files"
}

# A whole import answered from the keyboard: the existing data file replaced, the column list
# confirmed without a selection, cancelled, and answered, and the statement edited before it
# runs. Boxes and dialogs open over the main window.
case_keyboard_import() {
  start_x
  items_data
  start_gui "$work/data" --sqlite items.db items.names
  local main
  main=$(window "$TITLE")
  expect_centred_over "the question" "$(window Warning)" "$main"
  keys 'Warning' Return --closes
  keys 'User Input Needed' Return --closes
  expect_centred_over "the column list" "$(window 'mass = \?')" "$main"
  keys 'mass = \?' Return --closes
  keys 'Selection Problem' Return --closes
  keys 'mass = \?' Escape --closes
  keys 'No Selection Made' n --closes
  keys 'Selection Problem' Return --closes
  keys 'mass = \?' Down Down Down Return --closes # item_id, colour, weight
  keys 'SQL Statement' y --closes
  local editor
  editor=$(window 'SQL SELECT Statement')
  expect_centred_over "the editor" "$editor" "$main"
  xdotool windowfocus --sync "$editor"
  xdotool key --delay 60 ctrl+End BackSpace Return
  xdotool type --delay 40 'WHERE "item_id" <> 2'
  xdotool key --delay 60 Tab Return
  gone "$editor"
  keys 'Finished!' Return --closes
  wait_exit
  expect_equal "$status" 0 "exit status of the import"
  expect_equal "$(cat "$work/data/items.data")" $'1.5,red.\n0.5,red.' "the data file"
}

# The data source dialog lists the data sources that the driver manager knows; a double-click
# on one connects to it. With none known, the list says how to add one; a file chosen with
# "SQLite File..." is confirmed by Return.
case_data_source_dialog() {
  start_x
  items_data
  # Connecting through a DSN makes the driver manager load libodbcinst.so and unload it before
  # the end; what it leaves allocated then shows as leaks without a name to suppress them by.
  export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"
  printf 'SELECT "weight", "colour" FROM "items" WHERE "item_id" = 2' >"$work/items.sql"
  start_gui "$work/data" --overwrite --sql "$work/items.sql" items.names
  local dialog
  dialog=$(window 'Select Data Source')
  expect_centred_over "the data source dialog" "$dialog" "$(window "$TITLE")"
  xdotool mousemove --window "$dialog" 60 44 click --repeat 2 --delay 120 1
  gone "$dialog"
  keys 'Finished!' Return --closes
  wait_exit
  expect_equal "$status" 0 "exit status of the import"
  expect_equal "$(cat "$work/data/items.data")" '2.25,blue.' "the data file"

  : >"$work/odbc/odbc.ini"
  start_gui "$work/data" --overwrite --sql "$work/items.sql" items.names
  dialog=$(window 'Select Data Source')
  sleep 0.3
  shot "$dialog" "$work/none.png"
  [ "$(text_box "$work/none.png" 20 40 400 40)" != none ] || fail "no hint where the list is empty"
  xdotool mousemove --window "$dialog" 80 320 click 1
  local chooser
  chooser=$(window 'Open')
  xdotool windowfocus --sync "$chooser"
  xdotool key --delay 60 ctrl+l
  xdotool type --delay 20 "$work/data/items.db"
  xdotool key --delay 60 Return
  gone "$chooser"
  keys 'Select Data Source' Return --closes
  keys 'Finished!' Return --closes
  wait_exit
  expect_equal "$status" 0 "exit status of the import"
  expect_equal "$(cat "$work/data/items.data")" '2.25,blue.' "the data file"
}

# A password is typed into fields whose text is not shown: the data source dialog's, and the box
# that asks for it when the data source refuses a connection without one. On the PostgreSQL
# server of the test run (scripts/test-env.sh); skipped without it.
case_password() {
  if [ -z "${BRACKWEN_TEST_PG_SERVER:-}" ]; then
    [ "${BRACKWEN_REQUIRE_DATABASES:-}" = 1 ] && fail "BRACKWEN_TEST_PG_SERVER is not set"
    echo "SKIP: no PostgreSQL server (BRACKWEN_TEST_PG_SERVER)"
    exit 77
  fi
  # Connecting loads drivers that the driver manager unloads before the end (see above).
  export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"
  local server=$BRACKWEN_TEST_PG_SERVER
  local password
  password=$(sed -E 's/(^|.*;)PWD=([^;]*).*/\2/' <<<"$server")
  local database="bw_gui_$$"
  pg_sql "$server" "CREATE DATABASE $database"
  drop_server=$server
  drop_database=$database
  pg_sql "$server;Database=$database" "CREATE TABLE items (size REAL, class VARCHAR(10))" \
    "INSERT INTO items VALUES (1.5, 'a'), (2.5, 'b')"
  local connect
  connect="$(sed -E 's/(^|;)PWD=[^;]*//' <<<"$server");Database=$database"
  start_x
  mkdir -p "$work/data"
  printf 'class.\nsize: continuous.\nclass: a, b.\n' >"$work/data/items.names"

  # The dialog: the connection string typed into its field, the password into the one below.
  start_gui "$work/data" items.names
  local dialog
  dialog=$(window 'Select Data Source')
  xdotool mousemove --window "$dialog" 200 248 click 1
  xdotool type --delay 20 "$connect"
  xdotool mousemove --window "$dialog" 200 284 click 1
  xdotool type --delay 20 "$password"
  xdotool key --delay 60 Return
  gone "$dialog"
  keys 'SQL Statement' n --closes # no password box came first
  keys 'Finished!' Return --closes
  wait_exit
  expect_equal "$status" 0 "exit status of the import"
  expect_equal "$(cat "$work/data/items.data")" $'1.5,a.\n2.5,b.' "the data file"

  # Refused without a password: the box asks for it, and the second try connects.
  start_gui "$work/data" --overwrite --connect "$connect" items.names
  local box
  box=$(window 'Password')
  xdotool windowfocus --sync "$box"
  xdotool type --delay 20 "$password"
  xdotool key --delay 60 Return
  gone "$box"
  keys 'SQL Statement' n --closes
  keys 'Finished!' Return --closes
  wait_exit
  expect_equal "$status" 0 "exit status of the import"
  expect_equal "$(cat "$work/err")" "" "standard error"
}

# The Help button works while a message box is open: the help document beside the program goes
# to the desktop's opener, and an opener that fails brings the "Problem Opening Help" box.
case_help() {
  start_x
  items_data
  mkdir -p "$work/bin"
  printf '#!/bin/sh\nprintf "%%s\\n" "$*" >>"%s"\nexit "${OPENER_STATUS:-0}"\n' \
    "$work/opened" >"$work/bin/xdg-open"
  chmod +x "$work/bin/xdg-open"
  export PATH="$work/bin:$PATH"
  local main
  export OPENER_STATUS=0
  start_gui "$work/data" --sqlite items.db items.names
  window 'Warning' >/dev/null
  main=$(window "$TITLE")
  xdotool mousemove --window "$main" 360 15 click 1
  local i
  for ((i = 0; i < WAIT_SECONDS * 10; i++)); do
    [ -s "$work/opened" ] && break
    sleep 0.1
  done
  expect_equal "$(cat "$work/opened" 2>/dev/null)" "$(dirname "$GUI")/Brackwen.html" \
    "the document given to the opener"
  keys 'Warning' n --closes
  wait_exit
  expect_equal "$status" 1 "exit status after No"

  export OPENER_STATUS=1
  start_gui "$work/data" --sqlite items.db items.names
  window 'Warning' >/dev/null
  main=$(window "$TITLE")
  xdotool mousemove --window "$main" 360 15 click 1
  keys 'Problem Opening Help' Return --closes
  keys 'Warning' n --closes
  wait_exit
  expect_equal "$status" 1 "exit status after No"

  # An opener that fails after a while: the question under it goes on at once, and the failure
  # is shown when it comes.
  printf '#!/bin/sh\nsleep 6\nexit 4\n' >"$work/bin/xdg-open"
  start_gui "$work/data" --sqlite items.db items.names
  window 'Warning' >/dev/null
  main=$(window "$TITLE")
  xdotool mousemove --window "$main" 360 15 click 1
  local clicked=$SECONDS
  keys 'Warning' Return --closes
  window 'User Input Needed' >/dev/null
  [ $((SECONDS - clicked)) -le 3 ] || fail "the question waited $((SECONDS - clicked)) s for the opener"
  window 'Problem Opening Help' >/dev/null
  [ $((SECONDS - clicked)) -ge 5 ] || fail "the failure was shown before the opener ended"
  keys 'Problem Opening Help' Return --closes
  "$TOOL" close "$main"
  wait_exit
  expect_equal "$status" 1 "exit status after the window was closed"
}

# Why the help document could not be opened, on a line of its own: unattended, the message goes
# to standard error. The window lingers after the import, and closing it then is no failure.
case_help_reasons() {
  start_x
  items_data
  mkdir -p "$work/bin" "$work/nothing"
  printf '#!/bin/sh\nexit 4\n' >"$work/bin/xdg-open"
  chmod +x "$work/bin/xdg-open"
  export BRACKWEN_GUI_LINGER=60
  local problem=$'Problem Opening Help\nCannot find help file.\nPlease search for file Brackwen.html'
  local path reason main
  for path in "$work/nothing" "$work/bin"; do
    if [ "$path" = "$work/bin" ]; then
      reason='The opener xdg-open ended with exit status 4.'
    else
      reason='The opener xdg-open could not be started: No such file or directory.'
    fi
    PATH=$path start_gui "$work/data" --batch --overwrite --sqlite "$work/data/items.db" \
      --map mass=weight items.names
    main=$(window "$TITLE")
    wait_for_err 'Finished!'
    xdotool mousemove --window "$main" 360 15 click 1
    wait_for_err "$reason"
    grep -qzF "$problem"$'\n'"$reason" "$work/err" || fail "the message: $(cat "$work/err")"
    "$TOOL" close "$main"
    wait_exit
    expect_equal "$status" 0 "exit status after the finished window was closed"
  done
}

# The bundled example imported unattended, with the window on screen: at the end all four steps
# are done and the window shows the number of records written.
case_unattended_import() {
  start_x
  mkdir -p "$work/data"
  cp "$SOURCE/examples/shop.names" "$work/data/"
  sqlite3 "$work/data/shop.db" <"$SOURCE/examples/shop.sql"
  odbc_config "$work/data/shop.db"
  export BRACKWEN_GUI_LINGER=10
  start_gui "$work/data" --batch --sqlite shop.db \
    --join customers.customer_id=orders.customer_id shop.names
  local main i
  main=$(window "$TITLE")
  for ((i = 0; i < WAIT_SECONDS * 10; i++)); do
    grep -q 'Finished!' "$work/err" && break
    sleep 0.1
  done
  grep -q 'Finished!' "$work/err" || fail "the import did not finish"
  shot "$main" "$work/finished.png"
  expect_colour heading "$work/finished.png" "${HEADING[@]}" $RED 32
  expect_steps "$work/finished.png" BLACK BLACK BLACK BLACK
  expect_colour "record count" "$work/finished.png" "${COUNT[@]}" $RED

  local records
  records=$(wc -l <"$work/data/shop.data")
  expect_equal "$records" 400 "lines of the data file"
  # The count as drawn in the window, against the same text drawn alone.
  "$TOOL" draw "$records records" "${COUNT[2]}" 24 &
  local probe_pid=$!
  local probe
  probe=$(window probe)
  for ((i = 0; i < 50; i++)); do # until it has painted its white background
    shot "$probe" "$work/probe.png"
    [ "$(darkest "$work/probe.png" 0 0 1 1)" = $WHITE ] && break
    sleep 0.2
  done
  kill "$probe_pid"
  wait "$probe_pid" || true
  convert "$work/finished.png" -crop "${COUNT[2]}x24+${COUNT[0]}+${COUNT[1]}" +repage \
    "$work/count.png"
  local differing
  differing=$(compare -metric AE "$work/count.png" "$work/probe.png" null: 2>&1 || true)
  expect_equal "$differing" 0 "pixels of the record count that differ from '$records records'"
  wait_exit
  expect_equal "$status" 0 "exit status of the import"
}

# A long import keeps its window alive: the count goes on, the close box asks whether to stop,
# and the import waits for the answer. No goes on; Yes ends it as an interrupt does: the data
# file as it was, the complete records so far kept apart.
case_stop_long_import() {
  start_x
  mkdir -p "$work/data"
  sqlite3 "$work/data/empty.db" "CREATE TABLE unused (x)"
  # Two million rows made by the query itself, each with a little work for the database.
  printf '%s\n' 'WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000000)' \
    'SELECT i, (WITH RECURSIVE m(j) AS (SELECT 1 UNION ALL SELECT j + 1 FROM m WHERE j < 20 + i % 3)' \
    "  SELECT sum(j) FROM m), CASE i % 2 WHEN 0 THEN 'even' ELSE 'odd' END FROM n" >"$work/rows.sql"
  printf 'kind.\nid: continuous.\nsum: continuous.\nkind: even, odd.\n' >"$work/data/rows.names"
  printf 'old\n' >"$work/data/rows.data"
  start_gui "$work/data" --overwrite --sqlite empty.db --sql "$work/rows.sql" rows.names
  local main i count1 count2
  main=$(window "$TITLE")
  for ((i = 0; i < WAIT_SECONDS * 10; i++)); do
    shot "$main" "$work/count1.png"
    count1=$(text_box "$work/count1.png" "${COUNT[@]}" 24)
    [ "$count1" != none ] && [ "$(darkest "$work/count1.png" "${COUNT[@]}" 24)" = $RED ] && break
    sleep 0.1
  done
  sleep 1
  shot "$main" "$work/count2.png"
  expect_colour "record count" "$work/count2.png" "${COUNT[@]}" $RED
  differing=$(compare -metric AE "$work/count1.png" "$work/count2.png" null: 2>&1 || true)
  [ "$differing" != 0 ] || fail "the count did not change in a second"

  # No: the import waits while asked, and goes on after the answer.
  "$TOOL" close "$main"
  local question
  question=$(window Brackwen)
  expect_centred_over "the question" "$question" "$main"
  sleep 0.3
  shot "$main" "$work/held1.png"
  sleep 1
  shot "$main" "$work/held2.png"
  differing=$(compare -metric AE "$work/held1.png" "$work/held2.png" null: 2>&1 || true)
  expect_equal "$differing" 0 "pixels of the window that changed while the question was open"
  keys Brackwen n --closes
  sleep 1
  shot "$main" "$work/count3.png"
  differing=$(compare -metric AE "$work/held2.png" "$work/count3.png" null: 2>&1 || true)
  [ "$differing" != 0 ] || fail "the count did not go on after No"

  # Yes: the run ends as an interrupted one.
  "$TOOL" close "$main"
  keys Brackwen y --closes
  wait_exit
  expect_equal "$status" 1 "exit status after Yes"
  expect_equal "$(cat "$work/data/rows.data")" old "the data file"
  local kept
  kept=$(wc -l <"$work/data/rows.data.partial")
  [ "$kept" -gt 0 ] && [ "$kept" -lt 2000000 ] || fail "$kept records kept"
  # Every record whole and in order, from the first.
  awk -F, -v n="$kept" '$1 != NR || $0 !~ /^[0-9]+,2[0-9][0-9],(even|odd)\.$/ {bad = 1}
    END {exit bad || NR != n}' "$work/data/rows.data.partial" ||
    fail "the kept records are not records 1 to $kept"
  grep -q "Import interrupted" "$work/err" || fail "no word of the interrupt"
  grep -q "The first $kept records are kept in rows.data.partial" "$work/err" ||
    fail "no word of the records kept"
  expect_equal "$(ls "$work/data")" $'empty.db\nrows.data\nrows.data.partial\nrows.names' \
    "the files"
}

# While a slow query runs, before its first row, the window still repaints (unmapped and mapped
# again, as a minimised window is restored), its Help button opens the help document at once,
# and its close box asks whether to stop; Yes ends the run as an interrupted one, the data file
# as it was.
case_slow_query() {
  start_x
  mkdir -p "$work/data" "$work/bin"
  printf '#!/bin/sh\nprintf "%%s\\n" "$*" >>"%s"\n' "$work/opened" >"$work/bin/xdg-open"
  chmod +x "$work/bin/xdg-open"
  export PATH="$work/bin:$PATH"
  sqlite3 "$work/data/empty.db" "CREATE TABLE unused (x)"
  # One row, after some seconds of counting.
  printf '%s\n' 'WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 25000000)' \
    "SELECT count(*), 'a' FROM n" >"$work/slow.sql"
  printf 'class.\nn: continuous.\nclass: a, b.\n' >"$work/data/slow.names"
  printf 'old\n' >"$work/data/slow.data"
  start_gui "$work/data" --overwrite --sqlite empty.db --sql "$work/slow.sql" slow.names
  local main i
  main=$(window "$TITLE")
  for ((i = 0; i < WAIT_SECONDS * 10; i++)); do
    shot "$main" "$work/query.png"
    [ "$(darkest "$work/query.png" $STEP_X $((STEP_Y + 72)) $STEP_W 24)" = $BLUE ] && break
    sleep 0.1
  done
  xdotool windowunmap --sync "$main"
  xdotool windowmap --sync "$main"
  sleep 0.3
  shot "$main" "$work/mapped.png"
  xdotool mousemove --window "$main" 360 15 click 1
  for ((i = 0; i < 30; i++)); do
    [ -s "$work/opened" ] && break
    sleep 0.1
  done
  expect_colour heading "$work/mapped.png" "${HEADING[@]}" $RED 32
  expect_steps "$work/mapped.png" BLACK BLACK BLACK BLUE
  expect_equal "$(cat "$work/opened" 2>/dev/null)" "$(dirname "$GUI")/Brackwen.html" \
    "the document given to the opener during the query"

  # The question comes only before "Finished!": so all of the above happened during the query.
  "$TOOL" close "$main"
  keys Brackwen y --closes
  wait_exit
  expect_equal "$status" 1 "exit status after Yes"
  expect_equal "$(cat "$work/data/slow.data")" old "the data file"
  grep -q "Import interrupted" "$work/err" || fail "no word of the interrupt"
}

# A run that has reached "Finished!" is a success, also when its window is closed then.
case_finished_then_closed() {
  start_x
  items_data
  start_gui "$work/data" --overwrite --sqlite items.db --map mass=weight items.names
  keys 'SQL Statement' n --closes
  local finished
  finished=$(window 'Finished!')
  expect_centred_over "Finished!" "$finished" "$(window "$TITLE")"
  "$TOOL" close "$(window "$TITLE")"
  gone "$finished"
  wait_exit
  expect_equal "$status" 0 "exit status after the window was closed"
  expect_equal "$(cat "$work/data/items.data")" $'1.5,red.\n2.25,blue.\n0.5,red.' "the data file"
}

# The column list of a wide table: it can be made larger without limit, its buttons follow, and
# typing narrows it; the line chosen among those left is the column imported.
case_column_list() {
  start_x
  mkdir -p "$work/data"
  local columns="" values="" n
  for ((n = 1; n <= 200; n++)); do
    columns+=$(printf ', measurement_column_with_a_rather_long_name_%03d REAL' "$n")
    values+=", $n.5"
  done
  sqlite3 "$work/data/wide.db" "CREATE TABLE wide (colour TEXT$columns);
    INSERT INTO wide VALUES ('red'$values);"
  printf 'colour.\nmass: continuous.\ncolour: red, blue.\n' >"$work/data/wide.names"
  start_gui "$work/data" --sqlite wide.db wide.names
  keys 'User Input Needed' Return --closes
  local list
  list=$(window 'mass = \?')
  local hints
  hints=$(xprop -id "$list" WM_NORMAL_HINTS)
  grep -q 'program specified minimum size' <<<"$hints" || fail "no minimum size: $hints"
  grep -q 'maximum size' <<<"$hints" && fail "the list has a maximum size: $hints"
  # At its first size the lines are cut at the list's edge; the mouse on one shows it whole in a
  # tooltip (a window without a title) that reaches beyond the list: its text ends in "_003".
  local lx ly lw lh tip
  read -r lx ly lw lh <<<"$(geometry "$list")"
  xdotool mousemove --window "$list" 100 100
  for ((n = 0; n < WAIT_SECONDS * 10; n++)); do
    tip=$(xwininfo -root -tree | awk -v right=$((lx + lw)) '/\(has no name\): \(\)/ {
        split($6, g, /[x+]/); w = g[1] + 0
        if (w > 100 && g[3] + w > right) { print g[3], g[4], w, g[2]; exit } }')
    [ -n "$tip" ] && break
    sleep 0.1
  done
  [ -n "$tip" ] || fail "no tooltip with the whole line"
  read -r tx ty tw th <<<"$tip"
  import -window root "png:$work/tip.png"
  local box
  read -r -a box <<<"$(text_box "$work/tip.png" "$tx" "$ty" "$tw" "$th")"
  [ "${box[2]}" -gt $((lx + lw)) ] || fail "the tooltip's text ends within the list: ${box[*]}"
  xdotool windowsize --sync "$list" 900 500
  xdotool windowfocus --sync "$list"
  # name_130 to name_139 are left (case aside); the second of them is name_131.
  xdotool type --delay 40 'NAME_13'
  xdotool key --delay 60 Down Down
  # OK, where it is after the resize: at the bottom left.
  xdotool mousemove --window "$list" 84 478 click 1
  gone "$list"
  keys 'SQL Statement' n --closes
  keys 'Finished!' Return --closes
  wait_exit
  expect_equal "$status" 0 "exit status of the import"
  expect_equal "$(cat "$work/data/wide.data")" '131.5,red.' "the data file"
}

# The window at --scale 2 (and at the desktop's Xft.dpi of 192): twice the size, each text where
# twice its place and size at scale 1 put it.
case_scale() {
  start_x
  mkdir -p "$work/data"
  printf 'class.\nclass: a, b.\n' >"$work/data/one.names"
  sqlite3 "$work/data/one.db" "CREATE TABLE t (class TEXT); INSERT INTO t VALUES ('a');"
  export BRACKWEN_GUI_LINGER=30
  local scale main image
  local -A boxes size
  for scale in 1 2 dpi; do
    local args=(--batch --overwrite --sqlite one.db one.names)
    if [ $scale = dpi ]; then
      xprop -root -format RESOURCE_MANAGER 8s -set RESOURCE_MANAGER $'Xft.dpi:\t192\n'
    else
      args=(--scale "$scale" "${args[@]}")
    fi
    start_gui "$work/data" "${args[@]}"
    main=$(window "$TITLE")
    wait_for_err 'Finished!'
    sleep 0.3
    image="$work/scale-$scale.png"
    shot "$main" "$image"
    read -r _ _ w h <<<"$(geometry "$main")"
    size[$scale]="$w $h"
    kill "$gui_pid"
    wait "$gui_pid" || true
    gui_pid=""
    [ $scale = dpi ] && break
    local f=${scale}
    # The bands of the heading, the steps and the count, at this scale.
    boxes[$scale]="$(text_box "$image" $((60 * f)) $((20 * f)) $((300 * f)) $((32 * f)))"
    local i
    for i in 0 1 2 3; do
      boxes[$scale]+=" $(text_box "$image" $((90 * f)) $(((62 + 24 * i) * f)) $((300 * f)) $((24 * f)))"
    done
    boxes[$scale]+=" $(text_box "$image" $((250 * f)) $((158 * f)) $((140 * f)) $((24 * f)))"
    expect_colour "heading at scale $scale" "$image" $((60 * f)) $((20 * f)) $((300 * f)) $RED $((32 * f))
    expect_colour "step 4 at scale $scale" "$image" $((90 * f)) $((134 * f)) $((300 * f)) $BLACK $((24 * f))
    expect_colour "count at scale $scale" "$image" $((250 * f)) $((158 * f)) $((140 * f)) $RED $((24 * f))
  done
  local w1 h1 w2 h2
  read -r w1 h1 <<<"${size[1]}"
  read -r w2 h2 <<<"${size[2]}"
  [ $((w2 - 2 * w1)) -ge -6 ] && [ $((w2 - 2 * w1)) -le 6 ] && [ "$h2" -eq $((2 * h1)) ] ||
    fail "the window at scale 2 is $w2 x $h2, at scale 1 $w1 x $h1"
  expect_equal "${size[dpi]}" "${size[2]}" "the size at Xft.dpi 192"
  # Each text's box at scale 2 against twice its box at scale 1: the left and top edges within
  # 3 pixels, the right and bottom edges (how wide and high the font draws) within 8.
  local one=(${boxes[1]}) two=(${boxes[2]}) k limit
  [ ${#one[@]} -eq 24 ] && [ ${#two[@]} -eq 24 ] || fail "texts missing: '${boxes[1]}' / '${boxes[2]}'"
  for ((k = 0; k < 24; k++)); do
    limit=3
    [ $((k % 4)) -ge 2 ] && limit=8
    local d=$((two[k] - 2 * one[k]))
    [ "${d#-}" -le $limit ] ||
      fail "text $((k / 4)) at scale 2: box ${two[*]:k/4*4:4}, twice scale 1: ${one[*]:k/4*4:4}"
  done
}

# --check reads the names file without a display, as brackwen does.
case_check_without_display() {
  unset DISPLAY
  mkdir -p "$work/data"
  printf 'class.\nsize: continuous.\nclass: a, b.\n' >"$work/data/c.names"
  local expected
  expected=$(cd "$work/data" && "$(dirname "$GUI")/brackwen" --check c.names </dev/null)
  start_gui "$work/data" --check c.names
  wait_exit
  expect_equal "$status" 0 "exit status of --check"
  expect_equal "$(cat "$work/out")" "$expected" "what --check printed"
}

"case_$CASE"
echo "PASS: $CASE"
