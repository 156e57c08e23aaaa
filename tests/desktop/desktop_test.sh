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

# What the shared cases (cases.sh) need of this program.
GUI_DIR=$(dirname "$GUI")
PG_SERVER=${BRACKWEN_TEST_PG_SERVER:-}

start_gui() {
  local dir=$1
  shift
  (cd "$dir" && exec "$GUI" "$@") >"$work/out" 2>"$work/err" &
  gui_pid=$!
}

copy_gui_without_help() {
  cp "$GUI" "$1/brackwen-gui"
  GUI=$1/brackwen-gui
}

sqlite_odbc() { odbc_config "$1"; }

source_args() { DS=(--sqlite "$1"); }

window_shot() { shot "$@"; }

# GTK's chooser, or FLTK's own where there is no GTK: the path typed into its location field.
choose_in_chooser() {
  local chooser
  chooser=$(window 'Open')
  xdotool windowfocus --sync "$chooser"
  xdotool key --delay 60 ctrl+l
  xdotool type --delay 20 "$1"
  xdotool key --delay 60 Return
  gone "$chooser"
}

choose_sqlite_file() {
  keys 'Select Data Source' alt+s
  choose_in_chooser "$1"
}

# The record count as drawn in the finished window, against the same text drawn alone.
finished_window_extra() {
  local records i probe_pid probe differing
  records=$(wc -l <"$work/data/shop.data")
  "$TOOL" draw "$records records" "${COUNT[2]}" 24 &
  probe_pid=$!
  probe=$(window probe)
  for ((i = 0; i < 50; i++)); do # until it has painted its white background
    shot "$probe" "$work/probe.png"
    [ "$(darkest "$work/probe.png" 0 0 1 1)" = $WHITE ] && break
    sleep 0.2
  done
  kill "$probe_pid"
  wait "$probe_pid" || true
  convert "$1" -crop "${COUNT[2]}x24+${COUNT[0]}+${COUNT[1]}" +repage "$work/count.png"
  differing=$(compare -metric AE "$work/count.png" "$work/probe.png" null: 2>&1 || true)
  expect_equal "$differing" 0 "pixels of the record count that differ from '$records records'"
}

# shellcheck source=cases.sh
source "$(dirname "$0")/cases.sh"

case_start_and_cancel() {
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

# A request to terminate while a question is open ends the import as a cancellation, without a
# box that waits for an answer.
case_terminated() {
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

# The Help button works while a message box is open: the help document beside the program goes
# to the desktop's opener, and an opener that fails brings the "Problem Opening Help" box.
case_help() {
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
  keys 'Warning' y --closes
  window 'User Input Needed' >/dev/null
  [ $((SECONDS - clicked)) -le 3 ] || fail "the question waited $((SECONDS - clicked)) s for the opener"
  window 'Problem Opening Help' >/dev/null
  [ $((SECONDS - clicked)) -ge 5 ] || fail "the failure was shown before the opener ended"
  keys 'Problem Opening Help' Return --closes
  close_window "$main"
  wait_exit
  expect_equal "$status" 1 "exit status after the window was closed"
}

# Why the help document could not be opened, and where it is, on lines of their own: unattended,
# the message goes to standard error. The window lingers after the import, and closing it then is no failure.
case_help_reasons() {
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
    local where="It is at $(dirname "$GUI")/Brackwen.html, but no program opened it."
    grep -qzF "$problem"$'\n'"$where"$'\n'"$reason" "$work/err" ||
      fail "the message: $(cat "$work/err")"
    close_window "$main"
    wait_exit
    expect_equal "$status" 0 "exit status after the finished window was closed"
  done
}

# The column list of a wide table: it can be made larger without limit, its buttons follow, and
# typing narrows it; the line chosen among those left is the column imported.
case_column_list() {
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
  preview_finish_repeat
  wait_exit
  expect_equal "$status" 0 "exit status of the import"
  expect_equal "$(cat "$work/data/wide.data")" '131.5,red.' "the data file"
}

# The window at --scale 2 (and at the desktop's Xft.dpi of 192): twice the size, each text where
# twice its place and size at scale 1 put it.
case_scale() {
  mkdir -p "$work/data"
  printf 'class.\nclass: a, b.\n' >"$work/data/one.names"
  sqlite3 "$work/data/one.db" "CREATE TABLE t (class TEXT); INSERT INTO t VALUES ('a');"
  local scale image
  local -A boxes size
  for scale in 1 2 dpi; do
    local args=(--overwrite --sqlite one.db one.names)
    if [ $scale = dpi ]; then
      xprop -root -format RESOURCE_MANAGER 8s -set RESOURCE_MANAGER $'Xft.dpi:\t192\n'
    else
      args=(--scale "$scale" "${args[@]}")
    fi
    image="$work/scale-$scale.png"
    shoot_finished "$image" "${args[@]}"
    size[$scale]=$shot_size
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

start_x
"case_$CASE"
echo "PASS: $CASE"
