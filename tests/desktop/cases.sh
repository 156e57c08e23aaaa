# The desktop cases that both windows must pass alike: brackwen-gui with FLTK on Xvfb
# (desktop_test.sh) and brackwen-gui.exe with Win32 under Wine (tests/windows/run.sh). Sourced
# after lib.sh by each driver, which gives what differs between the two programs:
#   start_gui DIR ARGS...      starts the program in DIR in the background (gui_pid)
#   GUI_DIR                    the program's folder, where its help document lies
#   copy_gui_without_help DIR  copies the program into DIR, where no help document is
#   sqlite_odbc DB             a private ODBC configuration with the SQLite driver and the data
#                              source "shop_dsn" on the database file DB
#   source_args DB             sets DS to the options that name DB as the data source
#   system_path PATH           PATH as the program sees it
#   choose_in_chooser PATH     types PATH into the open-file chooser on screen, and opens it
#   choose_sqlite_file DB      in the data source dialog, DB chosen with "SQLite File..."
#   finished_window_extra IMG  further checks of the finished window's screenshot IMG
#   PG_SERVER                  the PostgreSQL server of the test run, if any
#   window_shot ID FILE        a screenshot of window ID
# The windows are found by their titles, which are the same on both; keys are those that both
# toolkits give the same meaning (Y and N in Yes/No boxes, Return for the focused or default
# button, Escape for Cancel, Tab between fields, Alt and the underlined letter).

TITLE=' Brackwen 1\.01a'
HEADING=(60 20 290)
STEP_X=90
STEP_Y=62
STEP_W=290
COUNT=(250 158 130)
STATUS=(90 158 150)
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

# Asks window $1 to close, as a window manager's close box does (WM_DELETE_WINDOW).
close_window() {
  python3 - "$1" <<'PY' || fail "cannot send WM_DELETE_WINDOW to window $1"
import ctypes, sys
x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                           ctypes.c_void_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]
class Event(ctypes.Union):
    _fields_ = [("client", ClientMessage), ("pad", ctypes.c_long * 24)]
display = x11.XOpenDisplay(None)
if not display:
    sys.exit(1)
event = Event()
event.client.type = 33  # ClientMessage
event.client.window = int(sys.argv[1])
event.client.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
event.client.format = 32
event.client.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
x11.XSendEvent(display, event.client.window, 0, 0, ctypes.byref(event))
x11.XSync(display, 0)
PY
}

# Runs the program unattended in $work/data with the arguments $2..., lingering, and once it is
# finished takes a screenshot of its window into $1 and its size ("WIDTH HEIGHT") into
# shot_size; then ends it.
shoot_finished() {
  local image=$1 main
  shift
  BRACKWEN_GUI_LINGER=30 start_gui "$work/data" --batch "$@"
  main=$(window "$TITLE")
  wait_for_err 'Finished!'
  sleep 0.5
  window_shot "$main" "$image"
  read -r _ _ shot_size <<<"$(geometry "$main")"
  kill "$gui_pid"
  wait "$gui_pid" || true
  gui_pid=""
}

# The end of an interactive import: the preview refused (Return), "Finished!" and the command
# that repeats the import, which standard error keeps too.
preview_finish_repeat() {
  keys 'Preview' Return --closes
  keys 'Finished!' Return --closes
  keys 'Repeat This Import' Return --closes
  wait_for_err 'To repeat this import without a single question, run:'
}

# An empty folder for the files of a case (the Windows driver runs every case in one $work).
fresh_data() {
  rm -rf "$work/data"
  mkdir -p "$work/data"
}

# A names file and an SQLite database of one table whose columns name no attribute but the
# target, so that the column of "mass" must be chosen from the list; an old data file.
items_data() {
  fresh_data
  sqlite3 "$work/data/items.db" \
    "CREATE TABLE items (item_id INTEGER PRIMARY KEY, colour TEXT, weight REAL);
     INSERT INTO items VALUES (1, 'red', 1.5), (2, 'blue', 2.25), (3, 'red', 0.5);"
  printf 'colour.\nmass: continuous.\ncolour: red, blue.\n' >"$work/data/items.names"
  printf 'old\n' >"$work/data/items.data"
  sqlite_odbc "$work/data/items.db"
}

# Return in "Data file already exists / Continue?" answers No: nothing is replaced.
case_data_file_kept() {
  items_data
  local before
  before=$(fingerprint "$work/data")
  source_args "$work/data/items.db"
  start_gui "$work/data" "${DS[@]}" items.names
  keys 'Warning' Return --closes
  wait_exit
  expect_equal "$status" 1 "exit status after Return"
  expect_equal "$(fingerprint "$work/data")" "$before" "the files after Return"
}

# Closing the main window while a question is open cancels the import.
case_closed_window() {
  items_data
  local before
  before=$(fingerprint "$work/data")
  source_args "$work/data/items.db"
  start_gui "$work/data" "${DS[@]}" items.names
  local question
  question=$(window 'Warning')
  close_window "$(window "$TITLE")"
  gone "$question"
  wait_exit
  expect_equal "$status" 1 "exit status after the window was closed"
  expect_equal "$(fingerprint "$work/data")" "$before" "the files"
}

# A whole import answered from the keyboard: the existing data file replaced; the column list
# confirmed without a selection, cancelled and not stopped, each time staying where it is, then
# answered; the statement edited before it runs. Boxes and dialogs open over the main window.
case_keyboard_import() {
  items_data
  source_args "$work/data/items.db"
  start_gui "$work/data" "${DS[@]}" items.names
  local main list place
  main=$(window "$TITLE")
  keys 'Warning' y --closes
  keys 'User Input Needed' Return --closes
  list=$(window 'mass = \?')
  place=$(geometry "$list")
  keys 'mass = \?' Return
  keys 'Selection Problem' Return --closes
  expect_equal "$(window 'mass = \?')" "$list" "the column list after OK without a line"
  keys 'mass = \?' Escape
  keys 'No Selection Made' Return --closes # No, the default
  keys 'Selection Problem' Return --closes
  expect_equal "$(window 'mass = \?')" "$list" "the column list after Cancel and No"
  expect_equal "$(geometry "$list")" "$place" "the place of the column list"
  keys 'mass = \?' Down Down Down Return --closes # item_id, colour, weight
  keys 'SQL Statement' y --closes
  local editor
  editor=$(window 'SQL SELECT Statement')
  xdotool windowfocus --sync "$editor"
  xdotool key --delay 60 ctrl+End BackSpace Return
  xdotool type --delay 40 'WHERE "item_id" <> 2'
  xdotool key --delay 60 Tab Return
  gone "$editor"
  preview_finish_repeat
  wait_exit
  expect_equal "$status" 0 "exit status of the import"
  expect_equal "$(cat "$work/data/items.data")" $'1.5,red.\n0.5,red.' "the data file"
}

# Yes to "Would you like to stop now?" ends the run at once, the data file as it was.
case_column_list_stop() {
  items_data
  source_args "$work/data/items.db"
  start_gui "$work/data" --overwrite "${DS[@]}" items.names
  keys 'User Input Needed' Return --closes
  keys 'mass = \?' Escape
  keys 'No Selection Made' y --closes
  wait_exit
  expect_equal "$status" 1 "exit status after Yes"
  expect_equal "$(cat "$work/data/items.data")" old "the data file"
  [ -z "$(visible_windows)" ] || fail "windows left: $(visible_windows)"
}

# The column list keeps the size that the user gave it: the next question's list opens at it.
case_list_keeps_its_size() {
  items_data
  printf 'colour.\nmass: continuous.\nsize: continuous.\ncolour: red, blue.\n' \
    >"$work/data/items.names"
  source_args "$work/data/items.db"
  start_gui "$work/data" --overwrite "${DS[@]}" items.names
  keys 'User Input Needed' Return --closes
  local list w0 h0 w h
  list=$(window 'mass = \?')
  read -r _ _ w0 h0 <<<"$(geometry "$list")"
  xdotool windowsize --sync "$list" $((w0 + 150)) $((h0 + 90))
  read -r _ _ w h <<<"$(geometry "$list")"
  [ "$w" -gt "$w0" ] && [ "$h" -gt "$h0" ] || fail "the list did not grow: $w0 x $h0 to $w x $h"
  keys 'mass = \?' Down Down Down Return --closes # weight
  keys 'User Input Needed' Return --closes
  list=$(window 'size = \?')
  local w2 h2
  read -r _ _ w2 h2 <<<"$(geometry "$list")"
  expect_equal "$w2 $h2" "$w $h" "the size of the next column list"
  keys 'size = \?' Down Down Down Return --closes
  keys 'SQL Statement' n --closes
  preview_finish_repeat
  wait_exit
  expect_equal "$status" 0 "exit status of the import"
  expect_equal "$(cat "$work/data/items.data")" $'1.5,1.5,red.\n2.25,2.25,blue.\n0.5,0.5,red.' \
    "the data file"
}

# A run that has reached "Finished!" is a success, also when its window is closed then.
case_finished_then_closed() {
  items_data
  source_args "$work/data/items.db"
  start_gui "$work/data" --overwrite "${DS[@]}" --map mass=weight items.names
  keys 'SQL Statement' Return --closes # No, the default
  keys 'Preview' Return --closes
  local finished
  finished=$(window 'Finished!')
  close_window "$(window "$TITLE")"
  gone "$finished"
  wait_exit
  expect_equal "$status" 0 "exit status after the window was closed"
  expect_equal "$(cat "$work/data/items.data")" $'1.5,red.\n2.25,blue.\n0.5,red.' "the data file"
}

# A long import keeps its window alive: the count goes on, the close box asks whether to stop,
# and the import waits for the answer. No goes on; Yes ends it as an interrupt does: the data
# file as it was, the complete records so far kept apart, and a box that says where.
case_stop_long_import() {
  fresh_data
  sqlite3 "$work/data/empty.db" "CREATE TABLE unused (x)"
  sqlite_odbc "$work/data/empty.db"
  # Two million rows made by the query itself, each with a little work for the database.
  printf '%s\n' 'WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000000)' \
    'SELECT i, (WITH RECURSIVE m(j) AS (SELECT 1 UNION ALL SELECT j + 1 FROM m WHERE j < 20 + i % 3)' \
    "  SELECT sum(j) FROM m), CASE i % 2 WHEN 0 THEN 'even' ELSE 'odd' END FROM n" \
    >"$work/data/rows.sql"
  printf 'kind.\nid: continuous.\nsum: continuous.\nkind: even, odd.\n' >"$work/data/rows.names"
  printf 'old\n' >"$work/data/rows.data"
  source_args "$work/data/empty.db"
  start_gui "$work/data" --overwrite "${DS[@]}" --sql rows.sql rows.names
  keys 'Preview' Return --closes
  local main i count1 differing
  main=$(window "$TITLE")
  for ((i = 0; i < WAIT_SECONDS * 10; i++)); do
    window_shot "$main" "$work/count1.png"
    count1=$(text_box "$work/count1.png" "${COUNT[@]}" 24)
    [ "$count1" != none ] && [ "$(darkest "$work/count1.png" "${COUNT[@]}" 24)" = $RED ] && break
    sleep 0.1
  done
  sleep 1
  window_shot "$main" "$work/count2.png"
  expect_colour "record count" "$work/count2.png" "${COUNT[@]}" $RED
  differing=$(compare -metric AE "$work/count1.png" "$work/count2.png" null: 2>&1 || true)
  [ "$differing" != 0 ] || fail "the count did not change in a second"

  # No (the default): the import waits while asked, and goes on after the answer.
  close_window "$main"
  window Brackwen >/dev/null
  sleep 0.5
  window_shot "$main" "$work/held1.png"
  sleep 1
  window_shot "$main" "$work/held2.png"
  differing=$(compare -metric AE "$work/held1.png" "$work/held2.png" null: 2>&1 || true)
  expect_equal "$differing" 0 "pixels of the window that changed while the question was open"
  keys Brackwen Return --closes
  sleep 1
  window_shot "$main" "$work/count3.png"
  differing=$(compare -metric AE "$work/held2.png" "$work/count3.png" null: 2>&1 || true)
  [ "$differing" != 0 ] || fail "the count did not go on after No"

  # Yes: the run ends as an interrupted one, and says where the records went.
  close_window "$main"
  keys Brackwen y --closes
  window 'Import Stopped' >/dev/null
  expect_equal "$(cat "$work/data/rows.data")" old "the data file"
  keys 'Import Stopped' Return --closes
  wait_exit
  expect_equal "$status" 1 "exit status after Yes"
  expect_equal "$(cat "$work/data/rows.data")" old "the data file"
  local kept
  kept=$(wc -l <"$work/data/rows.data.partial")
  [ "$kept" -gt 0 ] && [ "$kept" -lt 2000000 ] || fail "$kept records kept"
  # Every record whole and in order, from the first.
  awk -F, -v n="$kept" '$1 != NR || $0 !~ /^[0-9]+,2[0-9][0-9],(even|odd)\.$/ {bad = 1}
    END {exit bad || NR != n}' "$work/data/rows.data.partial" || fail "the kept records are not records 1 to $kept"
  expect_equal "$(ls "$work/data")" $'empty.db\nrows.data\nrows.data.partial\nrows.names\nrows.sql' \
    "the files"
}

# While a slow query runs, before its first row, the window answers at once: its Help button and
# F1 are handled within a few seconds (here the help document is missing, so its box says so),
# and its close box asks whether to stop; Yes ends the run as an interrupted one, the data file
# as it was.
case_slow_query() {
  fresh_data
  rm -rf "$work/nohelp"
  mkdir -p "$work/nohelp"
  copy_gui_without_help "$work/nohelp"
  sqlite3 "$work/data/empty.db" "CREATE TABLE unused (x)"
  sqlite_odbc "$work/data/empty.db"
  # One row, after some seconds of counting.
  printf '%s\n' 'WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200000000)' \
    "SELECT count(*), 'a' FROM n" >"$work/data/slow.sql"
  printf 'class.\nn: continuous.\nclass: a, b.\n' >"$work/data/slow.names"
  printf 'old\n' >"$work/data/slow.data"
  source_args "$work/data/empty.db"
  start_gui "$work/data" --overwrite "${DS[@]}" --sql slow.sql slow.names
  keys 'Preview' Return --closes
  local main i asked
  main=$(window "$TITLE")
  for ((i = 0; i < WAIT_SECONDS * 10; i++)); do
    window_shot "$main" "$work/query.png"
    [ "$(darkest "$work/query.png" $STEP_X $((STEP_Y + 72)) $STEP_W 24)" = $BLUE ] && break
    sleep 0.1
  done
  expect_steps "$work/query.png" BLACK BLACK BLACK BLUE
  # Left of the count, "running query" with the time since the statement was sent, in grey,
  # moving while no row has come.
  sleep 0.5
  window_shot "$main" "$work/status1.png"
  expect_colour "the query's state" "$work/status1.png" "${STATUS[@]}" $GREY
  sleep 1.2
  window_shot "$main" "$work/status2.png"
  convert "$work/status1.png" -crop "${STATUS[2]}x24+${STATUS[0]}+${STATUS[1]}" +repage "$work/s1.png"
  convert "$work/status2.png" -crop "${STATUS[2]}x24+${STATUS[0]}+${STATUS[1]}" +repage "$work/s2.png"
  local moved
  moved=$(compare -metric AE "$work/s1.png" "$work/s2.png" null: 2>&1 || true)
  [ "$moved" != 0 ] || fail "the query's time did not move in a second"
  sleep 0.5
  xdotool mousemove --window "$main" 360 15 click 1
  asked=$(date +%s%N)
  window 'Problem Opening Help' >/dev/null
  local took=$((($(date +%s%N) - asked) / 1000000))
  [ "$took" -le 3000 ] || fail "Help was handled after $took ms"
  keys 'Problem Opening Help' Return --closes
  keys "$TITLE" F1
  window 'Problem Opening Help' >/dev/null
  keys 'Problem Opening Help' Return --closes

  # The question comes only before "Finished!": so all of the above happened during the query.
  close_window "$main"
  keys Brackwen y --closes
  keys 'Import Stopped' Return --closes
  wait_exit
  expect_equal "$status" 1 "exit status after Yes"
  expect_equal "$(cat "$work/data/slow.data")" old "the data file"
}

# The data source dialog lists the data sources that the driver manager knows; one chosen by
# keys is read. With none known, the list says how to add one, OK with nothing chosen says what
# is missing, and a file chosen with "SQLite File..." is confirmed by Return.
case_data_source_dialog() {
  items_data
  printf 'SELECT "weight", "colour" FROM "items" WHERE "item_id" = 2' >"$work/data/items.sql"
  start_gui "$work/data" --overwrite --sql items.sql items.names
  keys 'Select Data Source' Down Return --closes
  preview_finish_repeat
  wait_exit
  expect_equal "$status" 0 "exit status of the import"
  expect_equal "$(cat "$work/data/items.data")" '2.25,blue.' "the data file"

  : >"$work/odbc/odbc.ini"
  start_gui "$work/data" --overwrite --sql items.sql items.names
  local dialog
  dialog=$(window 'Select Data Source')
  sleep 0.5
  window_shot "$dialog" "$work/none.png"
  [ "$(text_box "$work/none.png" 20 40 380 40)" != none ] || fail "no hint where the list is empty"
  keys 'Select Data Source' Return
  window 'Select Data Source' >/dev/null
  local missing
  missing=$(xdotool search --onlyvisible --name '^Select Data Source$' | grep -vx "$dialog" | head -n 1)
  [ -n "$missing" ] || fail "OK with nothing chosen said nothing"
  xdotool windowfocus --sync "$missing"
  xdotool key Return
  gone "$missing"
  choose_sqlite_file "$work/data/items.db"
  keys 'Select Data Source' Return --closes
  preview_finish_repeat
  wait_exit
  expect_equal "$status" 0 "exit status of the import"
  expect_equal "$(cat "$work/data/items.data")" '2.25,blue.' "the data file"
}

# A password is typed into fields whose text is not shown: the data source dialog's, and the box
# that asks for it when the data source refuses a connection without one. On the PostgreSQL
# server of the test run (scripts/test-env.sh, $PG_SERVER); skipped without it.
case_password() {
  if [ -z "${PG_SERVER:-}" ]; then
    [ "${BRACKWEN_REQUIRE_DATABASES:-}" = 1 ] && fail "BRACKWEN_TEST_PG_SERVER is not set"
    echo "SKIP: no PostgreSQL server (BRACKWEN_TEST_PG_SERVER)"
    return 77
  fi
  # Connecting loads drivers that the driver manager unloads before the end: what they leave
  # allocated then shows as leaks without a name to suppress them by.
  export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"
  local server=$PG_SERVER password database="bw_gui_$$_$RANDOM"
  password=$(sed -E 's/(^|.*;)PWD=([^;]*).*/\2/' <<<"$server")
  pg_sql "$server" "CREATE DATABASE $database"
  drop_server=$server
  drop_database=$database
  pg_sql "$server;Database=$database" "CREATE TABLE items (size REAL, class VARCHAR(10))" \
    "INSERT INTO items VALUES (1.5, 'a'), (2.5, 'b')"
  local connect
  connect="$(sed -E 's/(^|;)PWD=[^;]*//' <<<"$server");Database=$database"
  fresh_data
  printf 'class.\nsize: continuous.\nclass: a, b.\n' >"$work/data/items.names"

  # The dialog: the connection string typed into its field, the password into the one below.
  start_gui "$work/data" items.names
  keys 'Select Data Source' alt+c
  xdotool type --delay 20 "$connect"
  xdotool key --delay 60 Tab
  xdotool type --delay 20 "$password"
  xdotool key --delay 60 Return
  keys 'SQL Statement' n --closes # no password box came first
  preview_finish_repeat
  wait_exit
  expect_equal "$status" 0 "exit status of the import"
  expect_equal "$(cat "$work/data/items.data")" $'1.5,a.\n2.5,b.' "the data file"

  # Refused without a password: the box asks for it, and the second try connects.
  start_gui "$work/data" --overwrite --connect "$connect" items.names
  xdotool windowfocus --sync "$(window Password)"
  xdotool type --delay 20 "$password"
  xdotool key --delay 60 Return
  keys 'SQL Statement' n --closes
  preview_finish_repeat
  wait_exit
  expect_equal "$status" 0 "exit status of the import"
}

# Names files whose folders and names are not ASCII, chosen in the window's file chooser: the
# data files are those that brackwen writes from the same names files.
case_unicode_names() {
  local folder file expected
  export LC_ALL=C.UTF-8 # the names of files and what xdotool types are read in this encoding
  fresh_data
  sqlite3 "$work/data/shop.db" "CREATE TABLE t (colour TEXT, mass REAL);
    INSERT INTO t VALUES ('red', 1.5), ('blue', 2.25);"
  sqlite_odbc "$work/data/shop.db"
  for file in 'Données client/café shop.names' '顧客データ/店舗.names'; do
    folder="$work/data/${file%/*}"
    mkdir -p "$folder"
    printf 'colour.\nmass: continuous.\ncolour: red, blue.\n' >"$work/data/$file"
    source_args "$work/data/shop.db"
    start_gui "$work/data" "${DS[@]}"
    choose_in_chooser "$work/data/$file"
    keys 'SQL Statement' Return --closes
    preview_finish_repeat
    wait_exit
    expect_equal "$status" 0 "exit status of the import of $file"
    expected=$'1.5,red.\n2.25,blue.'
    expect_equal "$(cat "$work/data/${file%.names}.data")" "$expected" "the data file of $file"
  done
}

# The window after an unattended import of the bundled example: the heading, all four steps
# done and the record count, in their colours, at the left edge of the screen.
case_finished_window() {
  fresh_data
  cp "$SOURCE/examples/shop.names" "$work/data/"
  sqlite3 "$work/data/shop.db" <"$SOURCE/examples/shop.sql"
  sqlite_odbc "$work/data/shop.db"
  export BRACKWEN_GUI_LINGER=15
  source_args "$work/data/shop.db"
  start_gui "$work/data" --batch "${DS[@]}" --join customers.customer_id=orders.customer_id \
    shop.names
  local main
  main=$(window "$TITLE")
  wait_for_err 'Finished!'
  sleep 0.5
  window_shot "$main" "$work/finished.png"
  expect_colour heading "$work/finished.png" "${HEADING[@]}" $RED 32
  expect_steps "$work/finished.png" BLACK BLACK BLACK BLACK
  expect_colour "record count" "$work/finished.png" "${COUNT[@]}" $RED
  local x
  read -r x _ <<<"$(geometry "$main")"
  [ "$x" -lt 16 ] || fail "window at x $x, expected the left edge"
  finished_window_extra "$work/finished.png"
  wait_exit
  expect_equal "$status" 0 "exit status"
  [ "$(wc -l <"$work/data/shop.data")" -eq 400 ] || fail "not 400 lines"
}

# Return and Escape at each Yes/No question answer as Enter and Escape do at the terminal
# (tests/scripts/terminal_test.py, AnswerKeys): the safe answer, No, except that Return takes a
# key column that the program proposes; the error limit never goes on.
case_answer_keys() {
  items_data
  sqlite3 "$work/data/items.db" "CREATE TABLE sizes (item_id INTEGER, size REAL);
    INSERT INTO sizes VALUES (1, 10.5), (2, 20.5), (3, 30.5);"
  # Twelve values that do not fit.
  sqlite3 "$work/data/bad.db" "CREATE TABLE bad (n INTEGER, colour TEXT);
    WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 12)
    INSERT INTO bad SELECT i, 'blue' FROM k;"
  printf 'colour.\nsize: continuous.\ncolour: red, blue.\n' >"$work/data/sizes.names"
  printf 'colour.\nn: continuous.\ncolour: red, green.\n' >"$work/data/bad.names"
  local key before
  for key in Return Escape; do
    sqlite_odbc "$work/data/items.db"
    source_args "$work/data/items.db"
    # "Data file already exists": No, nothing is replaced.
    before=$(fingerprint "$work/data")
    start_gui "$work/data" "${DS[@]}" items.names
    keys 'Warning' $key --closes
    wait_exit
    expect_equal "$status" 1 "exit status after $key at the data file question"
    expect_equal "$(fingerprint "$work/data")" "$before" "the files after $key"

    # "Would you like to stop now?": No, back to the list; "see or edit the SQL statement?" and
    # the preview: No, the import runs.
    start_gui "$work/data" --overwrite "${DS[@]}" items.names
    keys 'User Input Needed' Return --closes
    keys 'mass = \?' Escape
    keys 'No Selection Made' $key --closes
    keys 'Selection Problem' Return --closes
    keys 'mass = \?' Down Down Down Return --closes
    keys 'SQL Statement' $key --closes
    keys 'Preview' $key --closes
    keys 'Finished!' Return --closes
    keys 'Repeat This Import' Return --closes
    wait_exit
    expect_equal "$status" 0 "exit status after $key at the statement and the preview"
    expect_equal "$(cat "$work/data/items.data")" $'1.5,red.\n2.25,blue.\n0.5,red.' "the data file"

    # "Can item_id be used as the key column for sizes?": Return takes it, Escape refuses it and
    # the key is asked for.
    start_gui "$work/data" --overwrite "${DS[@]}" sizes.names
    keys 'User Input Needed' $key --closes
    if [ $key = Return ]; then
      keys 'SQL Statement' Return --closes
      keys 'Preview' Return --closes
      keys 'Finished!' Return --closes
      keys 'Repeat This Import' Return --closes
      wait_exit
      expect_equal "$status" 0 "exit status after the proposed key was taken"
      expect_equal "$(cat "$work/data/sizes.data")" $'10.5,red.\n20.5,blue.\n30.5,red.' \
        "the data file joined by the proposed key"
    else
      keys 'User Input Needed' Return --closes
      window 'Key for sizes\?' >/dev/null
      close_window "$(window "$TITLE")"
      wait_exit
      expect_equal "$status" 1 "exit status after the window was closed"
    fi

    # "Error message limit reached. Do you wish to continue?": No, the import stops.
    sqlite_odbc "$work/data/bad.db"
    source_args "$work/data/bad.db"
    start_gui "$work/data" --overwrite "${DS[@]}" bad.names
    keys 'SQL Statement' Return --closes
    keys 'Preview' Return --closes
    local n
    for ((n = 0; n < 10; n++)); do keys 'Error' Return --closes; done
    keys 'Error Limit' $key --closes
    keys 'Import Stopped' Return --closes
    keys 'Run It Again' Return --closes
    wait_exit
    expect_equal "$status" 1 "exit status after $key at the error limit"
    [ ! -e "$work/data/bad.data" ] || fail "a data file after $key at the error limit"
  done
}

# An edited statement is never lost: Escape with changes asks first; a statement that fails
# offers to edit it again, and refused, is kept as items.edited.sql, which the command to run it
# again (in its box and on standard error) names; taken, the corrected statement runs.
case_statement_edits() {
  items_data
  source_args "$work/data/items.db"
  local editor run
  for run in refused taken; do
    start_gui "$work/data" --overwrite "${DS[@]}" --map mass=weight items.names
    keys 'SQL Statement' y --closes
    editor=$(window 'SQL SELECT Statement')
    xdotool windowfocus --sync "$editor"
    xdotool key --delay 60 ctrl+Home
    xdotool type --delay 40 'DESKTOPBOGUS '
    if [ $run = refused ]; then
      xdotool key --delay 60 Escape
      keys 'Discard Changes' Return --closes # No: the editor stays
      expect_equal "$(window 'SQL SELECT Statement')" "$editor" "the editor after No"
      xdotool windowfocus --sync "$editor"
    fi
    xdotool key --delay 60 Tab Return
    gone "$editor"
    keys 'Preview' Return --closes
    # The SQLite driver prepares the bogus statement as one of no columns: refused before it runs.
    keys 'SQL Statement' Return --closes
    if [ $run = refused ]; then
      keys 'SQL Statement' Escape --closes # "Edit it again?": No
      keys 'Run It Again' Return --closes
      wait_exit
      expect_equal "$status" 1 "exit status after the failed statement"
      grep -q '^DESKTOPBOGUS SELECT' "$work/data/items.edited.sql" ||
        fail "the edited statement was not kept: $(cat "$work/data/items.edited.sql" 2>&1)"
      grep -q -- "--sql .*items\.edited\.sql" "$work/err" ||
        fail "no command on standard error: $(cat "$work/err")"
      expect_equal "$(cat "$work/data/items.data")" old "the data file"
    else
      keys 'SQL Statement' Return --closes # "Edit it again?": Yes, the default
      editor=$(window 'SQL SELECT Statement')
      xdotool windowfocus --sync "$editor"
      xdotool key --delay 60 ctrl+Home
      local i
      for ((i = 0; i < 13; i++)); do xdotool key --delay 30 Delete; done
      xdotool key --delay 60 Tab Return
      gone "$editor"
      keys 'Finished!' Return --closes
      keys 'Repeat This Import' Return --closes
      wait_exit
      expect_equal "$status" 0 "exit status after the statement was corrected"
      expect_equal "$(cat "$work/data/items.data")" $'1.5,red.\n2.25,blue.\n0.5,red.' "the data file"
    fi
  done
}

# The cases above, in the order the drivers run them.
SHARED_CASES=(data_file_kept closed_window keyboard_import column_list_stop list_keeps_its_size
              finished_then_closed
              stop_long_import slow_query data_source_dialog password unicode_names
              finished_window answer_keys statement_edits)
