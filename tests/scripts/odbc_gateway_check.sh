#!/usr/bin/env bash
# Fails, naming the lines, when an ODBC function is called (SQLSomething followed by "(") or an
# ODBC header is included outside the gateway:
#   - in the program (src, tests of a folder excepted), calls only in datasource/odbc_calls.cc
#     and .h, and the ODBC headers only through datasource/odbc_calls.h;
#   - in src/extract, tests included, neither.
# Lines that are comments are left out.
set -uo pipefail
cd "$1" || exit 2

call='\bSQL[A-Z][A-Za-z]*[[:space:]]*\('
header='#[[:space:]]*include[[:space:]]*[<"](sql|sqlext|sqltypes|sqlucode)\.h[>"]'
status=0

comment='^[^:]+:[0-9]+:[[:space:]]*//'
report() {
  local found
  found=$(grep -vE "$comment" <<<"$2")
  if [ -n "$found" ]; then
    echo "$1:"
    echo "$found"
    status=1
  fi
}

program=$(find . -name '*.cc' -o -name '*.h' | grep -v '_test\.cc$' | sort)
# shellcheck disable=SC2086
report "ODBC calls outside datasource/odbc_calls.cc and .h" \
  "$(grep -nE "$call" $program | grep -vE '^\./datasource/odbc_calls\.(cc|h):')"
# shellcheck disable=SC2086
report "ODBC headers included outside datasource/odbc_calls.h" \
  "$(grep -nE "$header" $program | grep -v '^\./datasource/odbc_calls\.h:')"
report "ODBC calls or headers in extract" \
  "$(grep -rnE "$call|$header|datasource/odbc_calls\.h" extract)"

[ "$status" -eq 0 ] && echo "every ODBC call goes through datasource/odbc_calls"
exit $status
