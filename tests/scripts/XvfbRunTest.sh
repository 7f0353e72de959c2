#!/usr/bin/env bash
# X servers started together for tests each get a display of their own:
# twelve runs of the X11 tests' runner started at once all start their
# server, run their command on it, and no two share a display.
#   XvfbRunTest.sh <runner, e.g. XvfbRun.sh>
set -euo pipefail
runner="$1"
work="$(mktemp -d "${TMPDIR:-/tmp}/lumivo-xvfb-test.XXXXXX")"
trap 'rm -rf "$work"' EXIT
pids=()
for run in $(seq 1 12); do
  bash "$runner" -s "-screen 0 64x64x24" sh -c 'echo "$DISPLAY"' >"$work/$run.out" 2>"$work/$run.err" &
  pids+=("$!")
done
failures=0
for run in $(seq 1 12); do
  if ! wait "${pids[$((run - 1))]}"; then
    echo "FAIL run $run did not run:"
    cat "$work/$run.err"
    failures=$((failures + 1))
  fi
done
displays="$(cat "$work"/*.out | sort)"
if [ "$(sort -u <<<"$displays" | grep -c .)" -ne "$(grep -c . <<<"$displays")" ]; then
  echo "FAIL two runs shared a display:"
  echo "$displays"
  failures=$((failures + 1))
fi
[ "$failures" -eq 0 ]
