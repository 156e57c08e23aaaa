#!/usr/bin/env bash
# Installs what building, running and testing Brackwen need on Debian. Safe to run again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev
  unixodbc unixodbc-dev libsqliteodbc odbc-postgresql odbc-mariadb
  sqlite3 postgresql mariadb-server
  libfltk1.3-dev xvfb xdotool x11-utils imagemagick
  # Line editing and history at the terminal's prompts.
  libedit-dev
  # GTK's file chooser, which the desktop window shows where a desktop has GTK, as most do;
  # the desktop tests type into it.
  libgtk2.0-0
  python3 python3-pexpect tmux procps
  # The executables' allocator (CMakeLists.txt: BRACKWEN_ALLOCATOR); jemalloc only to measure
  # it against (bench/levers.sh).
  libmimalloc-dev libjemalloc-dev
  # The Debian package's checks (tests/debian/run.sh): lintian, the menu entry, the names file
  # type as desktops look it up, and the scalable icon drawn as they draw it.
  lintian desktop-file-utils xdg-utils shared-mime-info libfile-mimeinfo-perl librsvg2-bin
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  # Debian's packages start their servers by default; the tests start their own.
  if [ ! -e /usr/sbin/policy-rc.d ]; then
    printf '#!/bin/sh\nexit 101\n' | $sudo tee /usr/sbin/policy-rc.d >/dev/null
    $sudo chmod +x /usr/sbin/policy-rc.d
    added_policy=1
  fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
  if [ "${added_policy:-0}" = 1 ]; then $sudo rm -f /usr/sbin/policy-rc.d; fi
fi
