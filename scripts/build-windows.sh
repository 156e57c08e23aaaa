#!/usr/bin/env bash
# Cross-builds the Windows programs with mingw-w64 into the folder given, which then holds
# brackwen.exe, brackwen-gui.exe, Brackwen.html and README.txt (the folder is also CMake's build
# folder). Installs what the build needs on Debian first, as root or through sudo.
# Usage: build-windows.sh DIR [--tests] [CMAKE ARGUMENTS...]
#   --tests  also builds the test program brackwen_test.exe (GoogleTest from Debian's sources)
#            and the installer (brackwen-VERSION-win64-setup.exe), and installs what
#            tests/windows/run.sh needs (Wine, Xvfb, xdotool, the SQLite ODBC driver)
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -ge 1 ] || {
  echo "usage: $0 DIR [--tests] [CMAKE ARGUMENTS...]" >&2
  exit 2
}
dir=$1
shift
tests=OFF
if [ "${1:-}" = "--tests" ]; then
  tests=ON
  shift
fi

packages=(cmake ninja-build g++-mingw-w64-x86-64-posix mingw-w64-tools imagemagick nsis)
if [ $tests = ON ]; then
  packages+=(googletest wine wine64 xvfb xdotool x11-utils sqlite3 unixodbc libsqliteodbc)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

cmake -S . -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DBRACKWEN_TESTS=$tests "$@" >/dev/null
targets=(brackwen brackwen-gui)
[ $tests = OFF ] || targets+=(brackwen_test installer)
# Every target that can be built is, so that one failure does not hide another.
status=0
cmake --build "$dir" -j "$(nproc)" --target "${targets[@]}" -- -k 0 || status=$?
for file in brackwen.exe brackwen-gui.exe Brackwen.html README.txt; do
  [ -f "$dir/$file" ] || {
    echo "$0: $dir/$file was not built" >&2
    status=1
  }
done
exit $status
