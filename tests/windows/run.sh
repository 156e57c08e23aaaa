#!/usr/bin/env bash
# The Windows programs under Wine, on one private X server (Xvfb): the portable unit tests, the
# bundled example imported unattended by brackwen.exe (its data file compared with the Linux
# build's), brackwen-gui.exe through the desktop cases that the Linux window passes too
# (tests/desktop/cases.sh: its pixels, and its boxes and dialogs answered by real key presses
# through xdotool), its scaling on a screen of 192 dots per inch, names files in folders of any
# characters and length, the programs' resources, and the installer.
# Usage: run.sh WINDOWS_BUILD_DIR LINUX_BUILD_DIR [CASE...]
#   WINDOWS_BUILD_DIR: made by scripts/build-windows.sh DIR --tests
#   LINUX_BUILD_DIR: the Linux build whose brackwen writes the example's data file to compare
# Ends with "N passed, M failed"; a case that cannot run fails. Every Wine step runs under
# `timeout`, and the Wine server of the prefix is stopped at the end. The prefix
# (BRACKWEN_WINEPREFIX, made on first use) is kept for the next run: making it takes seconds.
# BRACKWEN_WINDOWS_SCREENSHOT=FILE keeps the main window's screenshot after the example.
set -uo pipefail
[ $# -ge 2 ] || {
  echo "usage: $0 WINDOWS_BUILD_DIR LINUX_BUILD_DIR [CASE...]" >&2
  exit 2
}
BUILD=$(cd "$1" && pwd)
LINUX_BUILD=$(cd "$2" && pwd)
shift 2
SOURCE=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=../desktop/lib.sh
source "$SOURCE/tests/desktop/lib.sh"

WINE_TIMEOUT=${WINE_TIMEOUT:-180}
export WINEPREFIX=${BRACKWEN_WINEPREFIX:-/tmp/brackwen-wine-$(id -u)}
export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=" # no offer to install Mono or Gecko
# The database servers of the Linux run are not for the Windows unit tests; the desktop's
# password case uses the PostgreSQL server (under Wine, ODBC goes to the host's unixODBC).
PG_SERVER=${BRACKWEN_TEST_PG_SERVER:-}
unset BRACKWEN_TEST_PG_SERVER BRACKWEN_TEST_MARIADB_SERVER BRACKWEN_REQUIRE_DATABASES

wine_cleanup() {
  timeout 60 wineserver -k 2>/dev/null || true
  cleanup
}
trap wine_cleanup EXIT

# Wine's ODBC hands every call to the host's unixODBC: a private configuration in which the
# SQLite driver is also registered under the name its Windows installer gives it, and the data
# source "shop_dsn" on the database file $1 (a Unix path: the host's driver opens it).
wine_odbc_config() {
  odbc_config "$1"
  local driver
  driver=$(sed -n 's/^Driver=//p' "$ODBCSYSINI/odbcinst.ini" | head -n 1)
  printf '[SQLite3 ODBC Driver]\nDriver=%s\nDontDLClose=1\n' "$driver" >>"$ODBCSYSINI/odbcinst.ini"
}

# A screenshot of window $1 into file $2; a window that went meanwhile fails rather than hangs.
wine_shot() {
  timeout 20 import -window "$1" "png:$2" 2>/dev/null || fail "no screenshot of window $1"
}

# The connection string of the SQLite database file $1 as a Windows user writes it, with the
# rows read as the query gives them (what --sqlite asks for).
sqlite_connection() {
  printf 'Driver={SQLite3 ODBC Driver};Database=%s;NoCreat=1;StepAPI=1' "$1"
}

# The portable unit tests: those that need POSIX programs or a database server skip themselves.
case_unit() {
  wine_odbc_config "$work/none.db"
  local log="$work/unit.log"
  (cd "$work" && timeout "$WINE_TIMEOUT" wine "$BUILD/brackwen_test.exe" --gtest_brief=1) \
    >"$log" 2>&1
  local rc=$?
  tr -d '\r' <"$log" | grep -E '^\[ +(PASSED|SKIPPED|FAILED) +\]' | grep -v '^\[  SKIPPED \] .*(' || true
  [ $rc -eq 0 ] || fail "brackwen_test.exe ended with status $rc: $(tail -n 20 "$log")"
  tr -d '\r' <"$log" | grep -q '^\[  PASSED  \]' || fail "no PASSED line: $(tail -n 20 "$log")"
}

# The bundled example imported unattended: the data file the same, byte for byte, as the Linux
# build's.
case_example() {
  mkdir -p "$work/linux" "$work/windows"
  local dir
  for dir in linux windows; do
    cp "$SOURCE/examples/shop.names" "$work/$dir/"
    sqlite3 "$work/$dir/shop.db" <"$SOURCE/examples/shop.sql"
  done
  wine_odbc_config "$work/windows/shop.db"
  (cd "$work/linux" && "$LINUX_BUILD/brackwen" --batch --sqlite shop.db \
    --join customers.customer_id=orders.customer_id shop.names) >/dev/null 2>&1 ||
    fail "the Linux import failed"
  local out
  out=$(cd "$work/windows" && timeout "$WINE_TIMEOUT" wine "$BUILD/brackwen.exe" --batch \
    --connect "$(sqlite_connection "$work/windows/shop.db")" \
    --join customers.customer_id=orders.customer_id shop.names 2>&1) ||
    fail "brackwen.exe: $out"
  grep -q 'Finished!' <<<"$out" || fail "no Finished!: $out"
  cmp "$work/linux/shop.data" "$work/windows/shop.data" ||
    fail "the data files differ"
  [ "$(wc -l <"$work/windows/shop.data")" -eq 400 ] || fail "not 400 lines"
  # The held-out test file: the same split of the same records on both systems.
  (cd "$work/linux" && "$LINUX_BUILD/brackwen" --batch --overwrite --test-fraction 0.25 \
    --seed 5 --sqlite shop.db --join customers.customer_id=orders.customer_id shop.names) \
    >/dev/null 2>&1 || fail "the Linux split import failed"
  out=$(cd "$work/windows" && timeout "$WINE_TIMEOUT" wine "$BUILD/brackwen.exe" --batch \
    --overwrite --test-fraction 0.25 --seed 5 \
    --connect "$(sqlite_connection "$work/windows/shop.db")" \
    --join customers.customer_id=orders.customer_id shop.names 2>&1) ||
    fail "brackwen.exe --test-fraction: $out"
  cmp "$work/linux/shop.data" "$work/windows/shop.data" &&
    cmp "$work/linux/shop.test" "$work/windows/shop.test" ||
    fail "the split differs"
  [ "$(cat "$work/windows/shop.data" "$work/windows/shop.test" | wc -l)" -eq 400 ] ||
    fail "the split lost or doubled records"
}

# What the desktop cases (tests/desktop/cases.sh) need of brackwen-gui.exe.
GUI_EXE=$BUILD/brackwen-gui.exe
GUI_DIR=$BUILD

start_gui() {
  local dir=$1
  shift
  (cd "$dir" && exec timeout "$WINE_TIMEOUT" wine "$GUI_EXE" "$@") >"$work/out" 2>"$work/err" &
  gui_pid=$!
}
start_wine_gui() { start_gui "$@"; }

copy_gui_without_help() {
  cp "$GUI_EXE" "$1/"
  GUI_EXE=$1/brackwen-gui.exe
}

sqlite_odbc() { wine_odbc_config "$1"; }

source_args() { DS=(--connect "$(sqlite_connection "$1")"); }

window_shot() { wine_shot "$@"; }

# The common open-file dialog: the file's Windows path typed into its name field.
choose_in_chooser() {
  local chooser
  chooser=$(window 'Open')
  xdotool windowfocus --sync "$chooser"
  # xdotool types a character that has no key by remapping a spare key for it; on a busy machine
  # the next remap could overtake a key press that Wine has not read yet, so accents get time.
  xdotool type --delay 60 "$(winepath -w "$1" 2>/dev/null)"
  xdotool key --delay 60 Return
  gone "$chooser"
}

# The chooser gives the Windows path of the file (Z:\...), which the host's SQLite driver cannot
# open: the connection string is typed over with the Unix path once the chooser has shown.
choose_sqlite_file() {
  keys 'Select Data Source' alt+s
  choose_in_chooser "$1"
  keys 'Select Data Source' alt+c Home shift+End
  xdotool type --delay 20 "$(sqlite_connection "$1")"
}

finished_window_extra() {
  if [ -n "${BRACKWEN_WINDOWS_SCREENSHOT:-}" ]; then cp "$1" "$BRACKWEN_WINDOWS_SCREENSHOT"; fi
}

# shellcheck source=../desktop/cases.sh
source "$SOURCE/tests/desktop/cases.sh"

# Wine's screen at 192 dots per inch (the "LogPixels" setting of a high-DPI display): the window
# twice as large as at 96, each text where twice its place at 96 puts it. The setting is put back
# however the case ends.
set_dpi() {
  timeout 60 wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f \
    >/dev/null 2>&1 || fail "cannot set LogPixels"
  timeout 60 wineserver -k 2>/dev/null || true
}

case_dpi() {
  fresh_data
  printf 'class.\nclass: a, b.\n' >"$work/data/one.names"
  sqlite3 "$work/data/one.db" "CREATE TABLE t (class TEXT); INSERT INTO t VALUES ('a');"
  sqlite_odbc "$work/data/one.db"
  source_args "$work/data/one.db"
  trap 'if [ -n "${gui_pid:-}" ]; then kill "$gui_pid" 2>/dev/null || true; fi; set_dpi 96' EXIT
  local dpi f image
  local -A size
  for dpi in 96 192; do
    set_dpi $dpi
    f=$((dpi / 96))
    image="$work/dpi-$dpi.png"
    shoot_finished "$image" --overwrite "${DS[@]}" one.names
    size[$dpi]=$shot_size
    expect_colour "heading at $dpi dpi" "$image" $((60 * f)) $((20 * f)) $((290 * f)) $RED $((32 * f))
    local i
    for i in 0 1 2 3; do
      expect_colour "step $((i + 1)) at $dpi dpi" "$image" $((90 * f)) $(((62 + 24 * i) * f)) \
        $((290 * f)) $BLACK $((24 * f))
    done
    expect_colour "count at $dpi dpi" "$image" $((250 * f)) $((158 * f)) $((130 * f)) $RED $((24 * f))
  done
  local w1 h1 w2 h2
  read -r w1 h1 <<<"${size[96]}"
  read -r w2 h2 <<<"${size[192]}"
  [ $((w2 - 2 * w1)) -ge -16 ] && [ $((w2 - 2 * w1)) -le 16 ] &&
    [ $((h2 - 2 * h1)) -ge -16 ] && [ $((h2 - 2 * h1)) -le 16 ] ||
    fail "the window at 192 dpi is $w2 x $h2, at 96 dpi $w1 x $h1"
}

# --- Paths of any characters and length, the programs' resources, and the installer ---------

# The bundled example in folder $1 (made afresh): shop.names under the name $2, and its
# database shop.db.
example_in() {
  rm -rf "$1"
  mkdir -p "$1"
  cp "$SOURCE/examples/shop.names" "$1/$2"
  sqlite3 "$1/shop.db" <"$SOURCE/examples/shop.sql"
}

# The example's data file as the Linux build writes it, as $work/linux/shop.data.
linux_example_data() {
  example_in "$work/linux" shop.names
  (cd "$work/linux" && "$LINUX_BUILD/brackwen" --batch --sqlite shop.db \
    --join customers.customer_id=orders.customer_id shop.names) >/dev/null 2>&1 ||
    fail "the Linux import failed"
}

# Imports names file $2 (a name) in folder $1 unattended with brackwen.exe started in folder $3
# (default: $1) and given the file's path from there, then with brackwen-gui.exe --batch given
# the file's whole Windows path; each data file the same, byte for byte, as the Linux build's.
import_both_ways() {
  local dir=$1 names=$2 start=${3:-$1} out
  local data="$dir/${names%.*}.data"
  wine_odbc_config "$dir/shop.db"
  out=$(cd "$start" && timeout "$WINE_TIMEOUT" wine "$BUILD/brackwen.exe" --batch \
    --connect "$(sqlite_connection "$dir/shop.db")" \
    --join customers.customer_id=orders.customer_id \
    "$(realpath --relative-to="$start" "$dir/$names")" 2>&1) ||
    fail "brackwen.exe in $start: $out"
  grep -q "records/cases written to ${names%.*}.data" <<<"$out" || fail "no Finished!: $out"
  cmp "$work/linux/shop.data" "$data" || fail "brackwen.exe: the data files differ ($dir)"
  rm -f "$data"
  # Wine's drive Z: is the root of the Unix files (winepath cuts a path at 260 characters).
  local windows_path="Z:${dir//\//\\}\\$names"
  start_wine_gui "$work" --batch --connect "$(sqlite_connection "$dir/shop.db")" \
    --join customers.customer_id=orders.customer_id "$windows_path"
  wait_exit
  expect_equal "$status" 0 "exit status of brackwen-gui.exe in $dir"
  cmp "$work/linux/shop.data" "$data" || fail "brackwen-gui.exe: the data files differ ($dir)"
}

# Names files in folders and under names of other characters than ASCII, as European and Asian
# users keep them; a names file whose extension is in capitals is one too, as Windows compares
# names.
case_unicode_paths() {
  export LC_ALL=C.UTF-8  # Wine reads the Unix names of files and arguments in this encoding
  linux_example_data
  example_in "$work/Données client" "café shop.names"
  import_both_ways "$work/Données client" "café shop.names"
  example_in "$work/顧客データ" "店舗.names"
  import_both_ways "$work/顧客データ" "店舗.names"
  example_in "$work/upper" "SHOP.NAMES"
  import_both_ways "$work/upper" "SHOP.NAMES"
}

# brackwen.exe at a console (Wine makes one of a terminal): the names files of the folder listed
# by their names, and a name typed with an accent taken as typed.
case_console() {
  export LC_ALL=C.UTF-8
  local dir="$work/Données client"
  rm -rf "$dir"
  mkdir -p "$dir"
  printf 'class.\nweight: continuous.\nclass: red, blue.\n' >"$dir/café.names"
  (cd "$dir" && timeout "$WINE_TIMEOUT" python3 - "$BUILD/brackwen.exe" <<'PY') >"$work/console" 2>&1 ||
import os, pty, select, sys, time, tty
pid, fd = pty.fork()
if pid == 0:
    os.execvp("wine", ["wine", sys.argv[1], "--check"])
tty.setraw(fd)  # Return is a carriage return, as a console's Enter, not a line feed
seen = b""
def read_until(text, seconds):  # None: until the program has ended
    global seen
    end = time.time() + seconds
    while (text is None or text not in seen) and time.time() < end:
        if select.select([fd], [], [], 0.2)[0]:
            try:
                seen += os.read(fd, 4096)
                continue
            except OSError:
                pass
        if text is None and os.waitpid(pid, os.WNOHANG)[0] == pid:
            return True
    return False
read_until(b"for help):", 60)
os.write(fd, "café.names\r".encode())
if not read_until(None, 60):
    os.kill(pid, 9)
    sys.exit("the program did not end")
sys.stdout.write(seen.decode("utf-8", "replace"))
PY
    fail "the console session failed: $(cat "$work/console")"
  local shown
  shown=$(sed -e 's/\x1b\[[0-9;?]*[a-zA-Z]//g' -e 's/\x1b[78]//g' "$work/console" | tr -d '\r')
  grep -q '^  1  café\.names$' <<<"$shown" || fail "the names file is not listed by its name: $shown"
  grep -q '^2 class: red, blue$' <<<"$shown" || fail "the typed name was not taken: $shown"
}

# A names file deeper than the 260 characters of Windows's old limit. (Wine cannot start a
# program in such a folder: brackwen.exe starts above it and moves there itself.)
case_long_path() {
  linux_example_data
  local dir="$work" part i
  part=$(printf '%*s' 100 '' | tr ' ' x)
  for i in 1 2 3; do dir="$dir/$part$i"; done
  [ "${#dir}" -gt 300 ] || fail "the folder's path is only ${#dir} characters long"
  example_in "$dir" shop.names
  import_both_ways "$dir" shop.names "$work"
}

# Both programs carry their version resource and their manifest: DPI awareness per monitor,
# common controls 6, long paths.
case_resources() {
  local program
  for program in brackwen brackwen-gui; do
    local file="$BUILD/$program.exe"
    grep -aq 'PerMonitorV2' "$file" || fail "$program.exe: no per-monitor DPI awareness"
    grep -aq 'Microsoft.Windows.Common-Controls' "$file" || fail "$program.exe: no common controls"
    grep -aq '<longPathAware[^>]*>true' "$file" || fail "$program.exe: not long path aware"
    # The version resource's texts are UTF-16: the file's own name after OriginalFilename.
    local hex pattern
    hex=$(od -An -tx1 -v "$file" | tr -d ' \n')
    pattern=$(printf 'OriginalFilename' | iconv -t UTF-16LE | od -An -tx1 | tr -d ' \n')
    pattern="$pattern(00)+$(printf '%s.exe' "$program" | iconv -t UTF-16LE | od -An -tx1 | tr -d ' \n')"
    grep -Eq "$pattern" <<<"$hex" || fail "$program.exe: no version resource naming it"
  done
}

# Runs `wine reg query KEY [/v NAME | /ve]` and prints the value's data alone.
reg_value() {
  timeout "$WINE_TIMEOUT" wine reg query "$@" 2>/dev/null | tr -d '\r' |
    sed -n 's/^ *[^ ]* *REG_[A-Z_]* *//p' | head -n 1
}

# The installer, silently: the programs and documents in Program Files, the Start menu entry,
# the uninstaller in Apps & features and the association of names files, whose command starts
# brackwen-gui.exe on a names file in "Données client" as a double click does: the data source
# chosen in its dialog, the data file the Linux build's. Then the silent uninstall takes all of
# it away again, and leaves the user's files.
case_installer() {
  export LC_ALL=C.UTF-8
  local setup
  setup=$(ls "$BUILD"/brackwen-*-win64-setup.exe 2>/dev/null | head -n 1)
  [ -n "$setup" ] || fail "no installer in $BUILD: scripts/build-windows.sh DIR --tests"
  timeout "$WINE_TIMEOUT" wine "$setup" /S || fail "the installer ended with status $?"
  timeout "$WINE_TIMEOUT" wineserver -w
  local program_files
  program_files=$(winepath -u 'C:\Program Files\Brackwen')
  local file
  for file in brackwen.exe brackwen-gui.exe Brackwen.html README.txt Uninstall.exe; do
    [ -f "$program_files/$file" ] || fail "not installed: $file"
  done
  cmp "$BUILD/brackwen.exe" "$program_files/brackwen.exe" || fail "brackwen.exe differs"
  [ -f "$(winepath -u 'C:\ProgramData\Microsoft\Windows\Start Menu\Programs')/Brackwen.lnk" ] ||
    fail "no Start menu entry"
  local key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Brackwen'
  expect_equal "$(reg_value "$key" /v DisplayName)" "Brackwen 1.01a" "the name in Apps & features"
  expect_equal "$(reg_value "$key" /v UninstallString)" \
    '"C:\Program Files\Brackwen\Uninstall.exe"' "the uninstaller's command"
  expect_equal "$(reg_value 'HKLM\Software\Classes\.names' /ve)" Brackwen.NamesFile \
    "the class of .names"
  local command
  command=$(reg_value 'HKLM\Software\Classes\Brackwen.NamesFile\shell\open\command' /ve)
  expect_equal "$command" '"C:\Program Files\Brackwen\brackwen-gui.exe" "%1"' \
    "the command that opens a names file"

  # A double click: the shell runs that command on the names file, whose attributes are all
  # columns of one table; the data source is chosen in the window's dialog.
  local dir="$work/Données client"
  rm -rf "$dir" "$work/linux"
  mkdir -p "$dir" "$work/linux"
  sqlite3 "$dir/items.db" \
    "CREATE TABLE items (item_id INTEGER PRIMARY KEY, colour TEXT, weight REAL);
     INSERT INTO items VALUES (1, 'red', 1.5), (2, 'blue', 2.25), (3, 'red', 0.5);"
  printf 'colour.\nweight: continuous.\ncolour: red, blue.\n' >"$dir/café shop.names"
  cp "$dir/items.db" "$dir/café shop.names" "$work/linux/"
  (cd "$work/linux" && "$LINUX_BUILD/brackwen" --batch --sqlite items.db "café shop.names") \
    >/dev/null 2>&1 || fail "the Linux import failed"
  wine_odbc_config "$dir/items.db"
  (cd "$work" && exec timeout "$WINE_TIMEOUT" wine start /wait /unix "$dir/café shop.names") \
    >"$work/out" 2>"$work/err" &
  gui_pid=$!
  keys 'Select Data Source' Down Return --closes
  keys 'SQL Statement' n --closes
  keys 'Preview' n --closes
  keys 'Finished!' Return --closes
  keys 'Repeat This Import' Return --closes
  wait_exit
  expect_equal "$status" 0 "exit status of the import started by the association"
  cmp "$work/linux/café shop.data" "$dir/café shop.data" || fail "the data files differ"

  touch "$program_files/mine.txt"  # a file of the user's, which the uninstaller leaves
  timeout "$WINE_TIMEOUT" wine "$program_files/Uninstall.exe" /S || fail "the uninstaller failed"
  timeout "$WINE_TIMEOUT" wineserver -w
  for file in brackwen.exe brackwen-gui.exe Brackwen.html README.txt Uninstall.exe; do
    [ ! -e "$program_files/$file" ] || fail "not uninstalled: $file"
  done
  [ -f "$program_files/mine.txt" ] || fail "the uninstaller removed a file of the user's"
  rm -rf "$program_files"
  [ ! -e "$(winepath -u 'C:\ProgramData\Microsoft\Windows\Start Menu\Programs')/Brackwen.lnk" ] ||
    fail "the Start menu entry is left"
  timeout "$WINE_TIMEOUT" wine reg query "$key" >/dev/null 2>&1 && fail "Apps & features still lists it"
  timeout "$WINE_TIMEOUT" wine reg query 'HKLM\Software\Classes\Brackwen.NamesFile' >/dev/null 2>&1 &&
    fail "the class of names files is left"
  expect_equal "$(reg_value 'HKLM\Software\Classes\.names' /ve)" "" "the class of .names"
}

ALL_CASES=(unit example "${SHARED_CASES[@]}" dpi unicode_paths console long_path resources
  installer)
CASES=("$@")
((${#CASES[@]})) || CASES=("${ALL_CASES[@]}")

for tool in wine wineserver winepath Xvfb xdotool xwininfo import convert compare sqlite3 timeout python3; do
  command -v "$tool" >/dev/null || fail "the Windows tests need $tool (scripts/build-windows.sh)"
done
for program in brackwen.exe brackwen-gui.exe brackwen_test.exe; do
  [ -f "$BUILD/$program" ] || fail "$BUILD/$program is missing: scripts/build-windows.sh DIR --tests"
done
[ -x "$LINUX_BUILD/brackwen" ] || fail "$LINUX_BUILD/brackwen is missing"

# start_x gives GTK a home of its own; Wine links the user's folders (Desktop, Documents) into
# the home it starts with, and those must outlive this run: Wine keeps the caller's home.
caller_home=$HOME
start_x
export HOME=$caller_home
started=$(date +%s%N)
if [ -d "$WINEPREFIX" ]; then made="reused"; else made="made"; fi
timeout 300 wine wineboot -i >"$work/wineboot.log" 2>&1 || fail "wineboot: $(cat "$work/wineboot.log")"
# A prefix made by an earlier version of this script links them into a home that is gone: the
# file chooser then shows nothing. They become plain folders.
find "$WINEPREFIX/drive_c/users" -mindepth 2 -maxdepth 2 -xtype l 2>/dev/null |
  while read -r link; do rm -f "$link" && mkdir -p "$link"; done
elapsed=$((($(date +%s%N) - started) / 1000000))
printf 'Wine prefix %s %s in %d.%03d s\n' "$WINEPREFIX" "$made" $((elapsed / 1000)) $((elapsed % 1000))

passed=0
failed=0
for case in "${CASES[@]}"; do
  case_started=$(date +%s)
  (
    set -e
    trap 'if [ -n "${gui_pid:-}" ]; then kill "$gui_pid" 2>/dev/null || true; fi' EXIT
    "case_$case"
  )
  case_status=$?
  if [ $case_status -eq 0 ]; then
    echo "PASS windows.$case ($(($(date +%s) - case_started)) s)"
    passed=$((passed + 1))
  elif [ $case_status -eq 77 ]; then
    echo "SKIP windows.$case"
  else
    echo "FAIL windows.$case"
    failed=$((failed + 1))
  fi
done
echo "$passed passed, $failed failed"
((failed == 0))
