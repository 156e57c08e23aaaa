# Helpers for the desktop tests: a private X server (Xvfb), the program under test in the
# background, windows found by title, real input events through XTEST (xdotool), and the
# colours of screenshot pixels (ImageMagick). Sourced by desktop_test.sh, which runs with
# `set -e` so that a failure inside $(...) ends the test too.

WAIT_SECONDS=${WAIT_SECONDS:-60}  # sanitizer builds on a busy machine are slow to start

work=$(mktemp -d /tmp/brackwen-desktop.XXXXXX)
xvfb_pid=""
gui_pid=""

fail() {
  echo "FAIL: $*" >&2
  if [ -s "$work/err" ]; then
    echo "--- standard error of the program:" >&2
    cat "$work/err" >&2
  fi
  if [ -s "$work/xvfb.log" ]; then
    echo "--- the X server's log:" >&2
    cat "$work/xvfb.log" >&2
  fi
  exit 1
}

drop_server=""    # a database that a case created on a server, dropped at the end
drop_database=""

cleanup() {
  if [ -n "$gui_pid" ]; then kill "$gui_pid" 2>/dev/null || true; fi
  if [ -n "$drop_database" ]; then
    printf 'DROP DATABASE IF EXISTS %s\n' "$drop_database" |
      isql -b -k "$drop_server" >/dev/null 2>&1 || true
  fi
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# A private X server without a window manager, on a display number of its own: a number at
# random whose lock nobody holds; the server's lock file settles a clash, and the loser starts
# again. -noreset: a server that resets whenever its last client leaves refuses connections for a
# moment, and each program of a test is such a last client.
start_x() {
  local attempt number
  for attempt in 1 2 3 4 5 6 7 8; do
    number=$((100 + RANDOM % 800))
    [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ] && continue
    Xvfb ":$number" -screen 0 1024x768x24 -nolisten tcp -noreset 2>>"$work/xvfb.log" &
    xvfb_pid=$!
    local i
    for ((i = 0; i < WAIT_SECONDS * 10; i++)); do
      kill -0 "$xvfb_pid" 2>/dev/null || break
      if DISPLAY=":$number" xwininfo -root >/dev/null 2>&1; then
        export DISPLAY=":$number"
        # GTK keeps a list of recent files in the home folder: give it one of its own.
        export HOME="$work/home"
        mkdir -p "$HOME"
        return
      fi
      sleep 0.1
    done
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
  done
  fail "Xvfb did not start"
}

# A private ODBC configuration with the SQLite driver and the data source "shop_dsn" on the
# database file $1.
odbc_config() {
  local driver
  driver=$(find /usr/lib -name libsqlite3odbc.so 2>/dev/null | head -n 1)
  [ -n "$driver" ] || fail "the SQLite ODBC driver is not installed"
  mkdir -p "$work/odbc"
  # The driver stays loaded to the end, so that a leak report can name it.
  printf '[SQLite3]\nDescription=SQLite3 ODBC Driver\nDriver=%s\nDontDLClose=1\n' "$driver" \
    >"$work/odbc/odbcinst.ini"
  printf '[shop_dsn]\nDriver=SQLite3\nDatabase=%s\n' "$1" >"$work/odbc/odbc.ini"
  : >"$work/odbc/user.ini"
  export ODBCSYSINI="$work/odbc"
  export ODBCINI="$work/odbc/user.ini"
}

# Runs the SQL statements $2... on the connection string $1 with unixODBC's isql.
pg_sql() {
  local connection=$1 output
  shift
  output=$(printf '%s\n' "$@" | isql -b -k "$connection" 2>&1) || fail "isql: $output"
  case "$output" in *ERROR*) fail "isql: $output" ;; esac
}

# Starts the program under test in directory $1 with the remaining arguments.
start_gui() {
  local dir=$1
  shift
  (cd "$dir" && exec "$GUI" "$@") >"$work/out" 2>"$work/err" &
  gui_pid=$!
}

# Waits for the program to end and sets `status` to its exit status.
wait_exit() {
  local i
  for ((i = 0; i < WAIT_SECONDS * 10; i++)); do
    kill -0 "$gui_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$gui_pid" 2>/dev/null && fail "the program did not end; windows: $(visible_windows)"
  status=0
  wait "$gui_pid" || status=$?
  gui_pid=""
}

visible_windows() {
  local id
  for id in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
    printf '[%s] ' "$(xdotool getwindowname "$id")"
  done
}

# Prints the id of the visible window whose whole title matches the regular expression $1.
window() {
  local i id
  for ((i = 0; i < WAIT_SECONDS * 10; i++)); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 || true)
    if [ -n "$id" ]; then
      echo "$id"
      return
    fi
    kill -0 "$gui_pid" 2>/dev/null || fail "the program ended while waiting for window '$1'"
    sleep 0.1
  done
  fail "no window '$1'; windows: $(visible_windows)"
}

# Waits until window $1 is no longer on screen.
gone() {
  local i
  for ((i = 0; i < WAIT_SECONDS * 10; i++)); do
    xwininfo -id "$1" 2>/dev/null | grep -q IsViewable || return 0
    sleep 0.1
  done
  fail "window $1 stayed on screen"
}

# Gives window $1 (a title expression) the keyboard focus, presses the keys $2..., and waits
# until the window is gone when the last argument is "--closes".
keys() {
  local id
  id=$(window "$1")
  shift
  local closes=0
  if [ "${*: -1}" = "--closes" ]; then
    closes=1
    set -- "${@:1:$#-1}"
  fi
  xdotool windowfocus --sync "$id" || fail "cannot focus window $id"
  xdotool key --delay 60 "$@"
  [ $closes = 1 ] && gone "$id"
  return 0
}

# Screenshot of window $1 (an id) into file $2.
shot() {
  import -window "$1" "png:$2" 2>/dev/null || fail "no screenshot of window $1"
}

# The darkest pixel (least r + g + b) of the region W x H at X,Y of image $1, as "r,g,b".
# Antialiased text is lighter at its edges, never darker than its colour; a white region gives
# 255,255,255.
darkest() {
  convert "$1" -alpha off -crop "$4x$5+$2+$3" +repage -depth 8 txt:- |
    sed -n 's/^[0-9]*,[0-9]*: *(\([0-9]*\),\([0-9]*\),\([0-9]*\)).*/\1 \2 \3/p' |
    awk '{s = $1 + $2 + $3; if (NR == 1 || s < min) {min = s; c = $1 "," $2 "," $3}} END {print c}'
}

# A text band of the main window: the colour of its text must be $6.
expect_colour() {
  local what=$1 image=$2 x=$3 y=$4 w=$5 expected=$6 h=${7:-24}
  local found
  found=$(darkest "$image" "$x" "$y" "$w" "$h")
  [ "$found" = "$expected" ] || fail "$what: colour $found, expected $expected"
}

expect_equal() {
  [ "$1" = "$2" ] || fail "$3: got '$1', expected '$2'"
}

# The files of directory $1 with their sizes, times and contents' digests.
fingerprint() {
  (cd "$1" && find . -type f -printf '%p %s %T@\n' | sort && find . -type f -exec md5sum {} + | sort)
}

# The place of window $1 on the screen: "X Y WIDTH HEIGHT" (its client area).
geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
    /Width:/ {w = $2} /Height:/ {h = $2} END {print x, y, w, h}'
}

# Window $1 (described as $what) is centred over window $2, within 2 pixels, as far as the
# screen (1024 x 768) allows: where centring would take it past an edge, it lies at that edge.
# The X server puts a window without a window manager's frame one pixel inside its position.
expect_centred_over() {
  local what=$1 x y w h ox oy ow oh
  read -r x y w h <<<"$(geometry "$2")"
  read -r ox oy ow oh <<<"$(geometry "$3")"
  local dx=$(((2 * x + w) - (2 * ox + ow))) dy=$(((2 * y + h) - (2 * oy + oh)))
  local where="$x $y $w $h over $ox $oy $ow $oh"
  [ "${dy#-}" -le 2 ] || [ "$y" -le 1 ] || [ $((y + h)) -ge 767 ] ||
    fail "$what is not centred over the main window: $where"
  [ "${dx#-}" -le 2 ] || [ "$x" -le 1 ] || [ $((x + w)) -ge 1023 ] ||
    fail "$what is not centred over the main window: $where"
}

# The smallest box around the text pixels (darker than light grey) of the region W x H at X,Y
# of image $1, relative to the image: "LEFT TOP RIGHT BOTTOM"; "none" when there are none.
text_box() {
  convert "$1" -alpha off -crop "$4x$5+$2+$3" +repage -depth 8 txt:- |
    sed -n 's/^\([0-9]*\),\([0-9]*\): *(\([0-9]*\),\([0-9]*\),\([0-9]*\)).*/\1 \2 \3 \4 \5/p' |
    awk -v ox="$2" -v oy="$3" '$3 + $4 + $5 < 600 {
        if (n++ == 0 || $1 < l) l = $1; if (n == 1 || $1 > r) r = $1
        if (n == 1 || $2 < t) t = $2; if (n == 1 || $2 > b) b = $2 }
      END { if (n == 0) print "none"; else print l + ox, t + oy, r + ox, b + oy }'
}

# Waits until the program's standard error holds the text $1.
wait_for_err() {
  local i
  for ((i = 0; i < WAIT_SECONDS * 10; i++)); do
    grep -qF -- "$1" "$work/err" && return 0
    kill -0 "$gui_pid" 2>/dev/null || break
    sleep 0.1
  done
  grep -qF -- "$1" "$work/err" || fail "standard error does not say '$1'"
}
