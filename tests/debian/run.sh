#!/usr/bin/env bash
# The Debian package as a user meets it: installed with apt-get (which resolves its dependencies
# from the archive), the programs run from /usr/bin, the help document where they look for it,
# the names file type and the menu entry as a desktop sees them, a names file opened as a file
# manager opens it on a double click (xdg-open, on a private Xvfb server), lintian's verdict,
# and a removal that leaves nothing of it behind.
# Usage: run.sh PACKAGE.deb. Installs and purges the package: run as root or with sudo. Refuses
# to start where a brackwen package is installed already, which it would replace and remove.
# Ends with "N passed, M failed"; a case that cannot run fails.
set -uo pipefail
[ $# -eq 1 ] || {
  echo "usage: $0 PACKAGE.deb" >&2
  exit 2
}
DEB=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
SOURCE=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=../desktop/lib.sh
source "$SOURCE/tests/desktop/lib.sh"

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
apt_get() {
  DEBIAN_FRONTEND=noninteractive $sudo apt-get -y -qq -o DPkg::Lock::Timeout=600 "$@"
}

# xdg-mime and xdg-open as on a desktop without settings of its own: nothing of the user's or
# of the session's desktop chooses for them.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION GNOME_DESKTOP_SESSION_ID KDE_FULL_SESSION XDG_DATA_DIRS
mkdir -p "$HOME"
printf 'class.\nclass: yes, no.\n' >"$work/trial.names"
printf 'yes.\n' >"$work/trial.data"

DOCS=/usr/share/doc/brackwen

case_install() {
  [ -f "$DEB" ] || fail "$DEB is missing: bash scripts/package.sh DIR deb"
  apt_get install "$DEB" >"$work/apt.log" 2>&1 || fail "apt-get install: $(cat "$work/apt.log")"
  expect_equal "$(dpkg-query -W -f='${Status} ${Version}' brackwen)" "install ok installed 1.01a" \
    "the package's state"
}

case_programs() {
  local program
  for program in brackwen brackwen-gui; do
    expect_equal "$(command -v "$program")" "/usr/bin/$program" "where $program is found"
    # brackwen-gui needs no display for its version.
    expect_equal "$(env -u DISPLAY "$program" --version)" "Brackwen 1.01a" "$program --version"
  done
  # brackwen-gui's manual page is brackwen's.
  zcat /usr/share/man/man1/brackwen-gui.1.gz | grep -q '^\.TH BRACKWEN 1 ' ||
    fail "no manual page for brackwen-gui"
}

# The programs' own look-up: --help names the document that Help opens.
case_help_document() {
  local program
  for program in brackwen brackwen-gui; do
    expect_equal "$(env -u DISPLAY "$program" --help | tail -n 1)" \
      "Help document: $DOCS/Brackwen.html" "the last line of $program --help"
  done
  cmp "$DOCS/Brackwen.html" "$SOURCE/docs/Brackwen.html" || fail "the installed help document differs"
  local file
  for file in README.md changelog.gz copyright; do
    [ -f "$DOCS/$file" ] || fail "$DOCS/$file is missing"
  done
}

# A names file is of the type Brackwen gives it, which Brackwen's entry opens.
case_names_type() {
  expect_equal "$(xdg-mime query filetype "$work/trial.names")" "text/x-brackwen-names" \
    "the type of trial.names"
  expect_equal "$(xdg-mime query default text/x-brackwen-names)" "brackwen.desktop" \
    "the application for names files"
}

case_menu_entry() {
  desktop-file-validate /usr/share/applications/brackwen.desktop >"$work/validate.log" 2>&1 ||
    fail "desktop-file-validate: $(cat "$work/validate.log")"
  local size
  for size in 16 32; do
    expect_equal "$(identify -format '%w %h' "/usr/share/icons/hicolor/${size}x$size/apps/brackwen.png")" \
      "$size $size" "the size of the $size pixel icon"
  done
  # The scalable icon, drawn as a desktop draws it, is the 32 pixel one, at 32 and at 128 pixels.
  local svg=/usr/share/icons/hicolor/scalable/apps/brackwen.svg png=/usr/share/icons/hicolor/32x32/apps/brackwen.png
  rsvg-convert -b none -o "$work/svg32.png" "$svg" || fail "rsvg-convert could not draw $svg"
  expect_equal "$(compare -metric AE "$png" "$work/svg32.png" null: 2>&1)" 0 "pixels that differ at 32"
  rsvg-convert -b none -w 128 -h 128 -o "$work/svg128.png" "$svg" || fail "rsvg-convert could not draw $svg"
  convert "$png" -filter point -resize 128x128 "$work/png128.png"
  expect_equal "$(compare -metric AE "$work/png128.png" "$work/svg128.png" null: 2>&1)" 0 \
    "pixels that differ at 128"
}

# As a file manager opens a names file: xdg-open finds the type's application and runs its
# entry's command with the file. The window comes up, and its Help button opens the installed
# document (an xdg-open in front of the real one notes the HTML documents it is given).
case_double_click() {
  start_x
  mkdir -p "$work/bin"
  cat >"$work/bin/xdg-open" <<EOF
#!/bin/sh
case "\$1" in *.html) printf '%s\n' "\$1" >>"$work/opened"; exit 0 ;; esac
exec /usr/bin/xdg-open "\$@"
EOF
  chmod +x "$work/bin/xdg-open"
  PATH="$work/bin:$PATH" xdg-open "$work/trial.names" >"$work/out" 2>"$work/err" &
  local opener=$! i pid
  for ((i = 0; i < WAIT_SECONDS * 10; i++)); do
    for pid in $(pgrep -x brackwen-gui); do
      if tr '\0' '\n' <"/proc/$pid/cmdline" 2>/dev/null | grep -qxF "$work/trial.names"; then
        gui_pid=$pid  # ended when the case ends, whatever happens
      fi
    done
    [ -z "$gui_pid" ] || break
    kill -0 "$opener" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$gui_pid" ] || fail "xdg-open started no brackwen-gui with the names file"
  expect_equal "$(readlink "/proc/$gui_pid/exe")" /usr/bin/brackwen-gui "the program started"
  expect_equal "$(tr '\0' '\n' <"/proc/$gui_pid/cmdline" | tail -n +2)" "$work/trial.names" \
    "the arguments of brackwen-gui"
  # The first question (trial.data is there) is a small box, which leaves the Help button free.
  window 'Warning' >/dev/null
  local main
  main=$(window "$TITLE")
  xdotool mousemove --window "$main" 360 15 click 1
  for ((i = 0; i < WAIT_SECONDS * 10; i++)); do
    [ -s "$work/opened" ] && break
    sleep 0.1
  done
  expect_equal "$(cat "$work/opened" 2>/dev/null)" "$DOCS/Brackwen.html" "the document that Help opens"
}

case_lintian() {
  # Overridden tags (the package's own overrides, each with its reason) do not count.
  lintian --fail-on error,warning --display-info "$DEB" >"$work/lintian.log" 2>&1 ||
    fail "lintian: $(cat "$work/lintian.log")"
  cat "$work/lintian.log"
}

case_remove() {
  apt_get purge brackwen >"$work/apt.log" 2>&1 || fail "apt-get purge: $(cat "$work/apt.log")"
  local path
  for path in /usr/bin/brackwen /usr/bin/brackwen-gui $DOCS /usr/share/applications/brackwen.desktop \
    /usr/share/mime/packages/brackwen.xml; do
    [ ! -e "$path" ] || fail "$path is left after the purge"
  done
  [ "$(xdg-mime query filetype "$work/trial.names")" != "text/x-brackwen-names" ] ||
    fail "trial.names is still a Brackwen names file after the purge"
}

TITLE=' Brackwen 1\.01a'
CASES=(install programs help_document names_type menu_entry double_click lintian remove)

if dpkg-query -W -f='${Status}' brackwen 2>/dev/null | grep -q "ok installed"; then
  echo "A brackwen package is installed already: remove it first (apt-get purge brackwen);" \
    "this test installs its own and removes it." >&2
  echo "0 passed, ${#CASES[@]} failed"
  exit 1
fi
# Whatever happens, the package goes at the end.
trap 'apt_get purge brackwen >/dev/null 2>&1 || true; cleanup' EXIT

passed=0
failed=0
for case in "${CASES[@]}"; do
  if (
    set -e
    # A program or X server that a case started ends with it; the folder stays for the next.
    trap 'if [ -n "$gui_pid" ]; then kill "$gui_pid" 2>/dev/null || true; fi
          if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi' EXIT
    "case_$case"
  ); then
    echo "PASS debian.$case"
    passed=$((passed + 1))
  else
    echo "FAIL debian.$case"
    failed=$((failed + 1))
  fi
done
echo "$passed passed, $failed failed"
((failed == 0))
