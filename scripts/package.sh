#!/usr/bin/env bash
# Makes the release files in the folder given (default: dist): brackwen-1.01a-win64.zip (the two
# Windows programs, the help document and README.txt), brackwen-1.01a-win64-setup.exe (the same
# in an installer, made with NSIS) and the Debian package of the Linux build (the zip and the
# package through CPack). Builds without the tests, in build-release and build-windows-release.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-dist}
mkdir -p "$out"
out=$(cd "$out" && pwd)

bash scripts/setup.sh
bash scripts/build.sh build-release -DCMAKE_BUILD_TYPE=Release -DBRACKWEN_TESTS=OFF
(cd build-release && cpack -G DEB -B "$out" >/dev/null)
bash scripts/build-windows.sh build-windows-release
(cd build-windows-release && cpack -G ZIP -B "$out" >/dev/null)
cmake --build build-windows-release --target installer
cp build-windows-release/brackwen-1.01a-win64-setup.exe "$out/"
rm -rf "$out/_CPack_Packages"
ls -l "$out"/brackwen-1.01a-win64.zip "$out"/brackwen-1.01a-win64-setup.exe "$out"/brackwen_1.01a*.deb
