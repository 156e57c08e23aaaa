#!/usr/bin/env bash
# Sets up and builds Brackwen, builds the example shop database from examples/shop.sql in
# build/example, imports it without questions, and shows the first lines of the data file.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)" --target brackwen

work=build/example
rm -rf "$work"
mkdir -p "$work"
cp examples/shop.names "$work/"
sqlite3 "$work/shop.db" <examples/shop.sql

# The target, status, lies in orders; the customer's fields come from customers, joined on the
# customer's number. Without --batch the same run asks for the join instead.
cd "$work"
../brackwen --batch --overwrite --sqlite shop.db \
  --join customers.customer_id=orders.customer_id shop.names

echo
echo "First lines of $work/shop.data:"
head -n 8 shop.data
