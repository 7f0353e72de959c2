#!/usr/bin/env bash
# The program's own shared libraries define each exported function once.
# Two libraries exporting the same name leave it to the loading order which
# one every caller gets, so a caller can silently run the other library's
# code (with other rules, or past a replacement a test installed).
#   SharedSymbolsTest.sh <library>...
set -euo pipefail
dupes="$(for lib in "$@"; do
  nm -D --defined-only "$lib" | awk -v lib="$(basename "$lib")" '$2 == "T" { print $3, lib }'
done | sort | awk '{ n[$1]++; libs[$1] = libs[$1] " " $2 } END { for (s in n) if (n[s] > 1) print s ":" libs[s] }')"
if [ -n "$dupes" ]; then
  echo "Functions defined in more than one of the program's libraries:"
  c++filt <<<"$dupes"
  exit 1
fi
echo "each exported function is defined once in $# libraries"
