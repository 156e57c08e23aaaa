#!/usr/bin/env bash
# test-env.sh start|stop DIR: the test-private ODBC configuration in DIR, and DIR/env.sh that
# exports it for the tests.
set -euo pipefail
cmd=$1
dir=$2
case "$cmd" in
  start)
    mkdir -p "$dir/odbc"
    sqlite_driver=$(find /usr/lib -name 'libsqlite3odbc.so' 2>/dev/null | head -n 1)
    cat >"$dir/odbc/odbcinst.ini" <<INI
[SQLite3]
Description=SQLite3 ODBC Driver
Driver=$sqlite_driver
INI
    : >"$dir/odbc/odbc.ini"
    cat >"$dir/env.sh" <<ENV
export ODBCSYSINI=$dir/odbc
export ODBCINI=$dir/odbc/odbc.ini
ENV
    ;;
  stop) ;;
esac
