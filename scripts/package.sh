#!/usr/bin/env bash
# Makes the release files in the folder given (default: dist): brackwen-1.01a-win64.zip (the two
# Windows programs, the help document and README) and the Debian package of the Linux build,
# both through CPack. Builds without the tests, in build-release and build-windows-release.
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
rm -rf "$out/_CPack_Packages"
ls -l "$out"/brackwen-1.01a-win64.zip "$out"/brackwen_1.01a*.deb
