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
# runs.
case_keyboard_import() {
  start_x
  items_data
  start_gui "$work/data" --sqlite items.db items.names
  keys 'Warning' Return --closes
  keys 'User Input Needed' Return --closes
  keys 'mass = \?' Return --closes
  keys 'Selection Problem' Return --closes
  keys 'mass = \?' Escape --closes
  keys 'No Selection Made' n --closes
  keys 'Selection Problem' Return --closes
  keys 'mass = \?' Down Down Down Return --closes # item_id, colour, weight
  keys 'SQL Statement' y --closes
  local editor
  editor=$(window 'SQL SELECT Statement')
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
# on one connects to it.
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
  xdotool mousemove --window "$dialog" 60 44 click --repeat 2 --delay 120 1
  gone "$dialog"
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

"case_$CASE"
echo "PASS: $CASE"
