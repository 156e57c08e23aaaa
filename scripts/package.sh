#!/usr/bin/env bash
# Makes the release files in the folder given (default: dist): brackwen-1.01a-win64.zip (the two
# Windows programs, the help document and README.txt), brackwen-1.01a-win64-setup.exe (the same
# in an installer, made with NSIS) and the Debian package of the Linux build (the zip and the
# package through CPack). Builds without the tests, in build-release and build-windows-release.
# Usage: package.sh [OUT] [deb|windows]: only the Debian package, or only the Windows files.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-dist}
which=${2:-all}
case $which in
  all | deb | windows) ;;
  *)
    echo "usage: $0 [OUT] [deb|windows]" >&2
    exit 2
    ;;
esac
mkdir -p "$out"
out=$(cd "$out" && pwd)

bash scripts/setup.sh
made=()
if [ "$which" != windows ]; then
  # Built with the flags Debian builds its own packages with (hardening included), given on
  # the command line so that they replace those of an earlier configuration.
  flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
  bash scripts/build.sh build-release -DCMAKE_BUILD_TYPE=Release -DBRACKWEN_TESTS=OFF \
    "-DCMAKE_C_FLAGS=$(flags CPPFLAGS) $(flags CFLAGS)" \
    "-DCMAKE_CXX_FLAGS=$(flags CPPFLAGS) $(flags CXXFLAGS)" \
    "-DCMAKE_EXE_LINKER_FLAGS=$(flags LDFLAGS)"
  (cd build-release && cpack -G DEB -B "$out" >/dev/null)
  made+=("$out"/brackwen_1.01a*.deb)
fi
if [ "$which" != deb ]; then
  bash scripts/build-windows.sh build-windows-release
  (cd build-windows-release && cpack -G ZIP -B "$out" >/dev/null)
  cmake --build build-windows-release --target installer
  cp build-windows-release/brackwen-1.01a-win64-setup.exe "$out/"
  made+=("$out"/brackwen-1.01a-win64.zip "$out"/brackwen-1.01a-win64-setup.exe)
fi
rm -rf "$out/_CPack_Packages"
ls -l "${made[@]}"
