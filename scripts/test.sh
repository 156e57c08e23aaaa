#!/usr/bin/env bash
# The whole test run: installs what is missing, starts the database servers on loopback, builds
# and runs every test, then builds and runs them again under AddressSanitizer and
# UndefinedBehaviorSanitizer, then cross-builds the Windows programs and runs their tests under
# Wine, then builds the Debian package, installs, checks and removes it. The servers are stopped
# whatever happens.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD

bash scripts/setup.sh || { echo "setup failed"; exit 1; }

work=$(mktemp -d /tmp/brackwen-test.XXXXXX)
chmod 755 "$work"
cleanup() {
  bash scripts/test-env.sh stop "$work" || true
  rm -rf "$work"
}
trap cleanup EXIT

bash scripts/test-env.sh start "$work" || { echo "could not start the test databases"; exit 1; }
# shellcheck disable=SC1091
source "$work/env.sh"
export BRACKWEN_REQUIRE_DATABASES=1

passed=0
failed=0
status=0
run_suite() {
  local dir=$1
  shift
  if ! bash scripts/build.sh "$dir" "$@"; then
    echo "build of $dir failed"
    failed=$((failed + 1))
    status=1
    return
  fi
  local log="$work/ctest-$(basename "$dir").log"
  (cd "$dir" && ctest --output-on-failure -j 2 --timeout 600) 2>&1 | tee "$log"
  local rc=${PIPESTATUS[0]}
  [ "$rc" -eq 0 ] || status=1
  local line
  line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1)
  if [ -n "$line" ]; then
    local total fail
    fail=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$line")
    total=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\2/' <<<"$line")
    passed=$((passed + total - fail))
    failed=$((failed + fail))
  else
    failed=$((failed + 1))
    status=1
  fi
}

run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo
# A sanitizer's finding exits with a status of its own, so that a test expecting status 1 from
# the program cannot mistake it for an ordinary failure.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1:exitcode=86
export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:exitcode=86
run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DBRACKWEN_SANITIZE=ON
unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS

# Runs a script of cases (the command after NAME) that ends with "N passed, M failed", and counts
# its cases as tests; a script that ends without that line counts as one failure.
run_cases() {
  local log="$work/$1.log"
  shift
  "$@" 2>&1 | tee "$log"
  [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
  local line
  line=$(grep -E '^[0-9]+ passed, [0-9]+ failed$' "$log" | tail -n 1)
  if [ -n "$line" ]; then
    passed=$((passed + $(cut -d' ' -f1 <<<"$line")))
    failed=$((failed + $(cut -d' ' -f3 <<<"$line")))
  else
    failed=$((failed + 1))
    status=1
  fi
}

# The Windows programs, cross-built with mingw-w64 and run under Wine (tests/windows/run.sh): each
# of its cases counts as one test, and a case that cannot run fails.
run_windows() {
  if ! bash scripts/build-windows.sh build-windows --tests; then
    echo "Windows build failed"
    failed=$((failed + 1))
    status=1
    return
  fi
  run_cases windows bash tests/windows/run.sh build-windows build
}
run_windows

# The Debian package, built as scripts/package.sh builds it, installed, checked and purged
# (tests/debian/run.sh): each of its cases counts as one test, and a package that cannot be built
# fails.
run_debian() {
  if ! bash scripts/package.sh "$work/dist" deb; then
    echo "Debian package build failed"
    failed=$((failed + 1))
    status=1
    return
  fi
  run_cases debian bash tests/debian/run.sh "$work"/dist/brackwen_1.01a_*.deb
}
run_debian

echo
echo "$passed passed, $failed failed"
exit $status
