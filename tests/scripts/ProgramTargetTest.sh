#!/usr/bin/env bash
# The program's target (what scripts/run builds) makes the program, the
# companion modules named and the shipped data, and none of the tests or
# benchmarks.
#   ProgramTargetTest.sh <build folder> <companion module>...
set -euo pipefail
BUILD="$1"
shift
commands="$(ninja -C "$BUILD" -t commands lumivo_program)"
failures=0
for made in lumivo "$@"; do
  if ! grep -qE -- "-o bin/${made}( |$)" <<<"$commands"; then
    echo "FAIL: lumivo_program does not build bin/$made"
    failures=$((failures + 1))
  fi
done
if ! grep -q "copy_directory .*/data " <<<"$commands"; then
  echo "FAIL: lumivo_program does not copy the shipped data"
  failures=$((failures + 1))
fi
if grep -oE -- "-o bin/(test_|bench_|lumivo_demo)[A-Za-z_]*" <<<"$commands"; then
  echo "FAIL: lumivo_program builds the tests, benchmarks or demo above"
  failures=$((failures + 1))
fi
[ "$failures" -eq 0 ]
