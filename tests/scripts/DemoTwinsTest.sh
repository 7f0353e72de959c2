#!/usr/bin/env bash
# Two runs of one demo page started together (as a page's headless and X11
# twins are) keep their files apart: each makes its sample in a scratch
# folder of its own under the temporary folder and removes it at the end.
# The temporary folder is the test's own, and the names a run could think
# fixed ("lumivo-demo-<page>", "lumivo-demo-<page>-project") are already
# taken there by files of someone else: a run that wrote there would fail,
# and two runs that shared a folder would rewrite each other's pictures
# while the other read them. Both runs must write their picture, and the
# temporary folder must be left as it was found.
#   DemoTwinsTest.sh <lumivo_demo> <page>...
set -euo pipefail
demo="$1"
shift
work="$(mktemp -d "${TMPDIR:-/tmp}/lumivo-demo-twins.XXXXXX")"
trap 'rm -rf "$work"' EXIT
failures=0
for page in "$@"; do
  tmp="$work/$page/tmp"
  mkdir -p "$tmp"
  for taken in "lumivo-demo-$page" "lumivo-demo-$page-project"; do
    echo "someone else's" >"$tmp/$taken"
  done
  before="$(cd "$tmp" && ls -A | sort)"
  pids=()
  for twin in 1 2; do
    (unset LUMIVO_HOME; export TMPDIR="$tmp" LUMIVO_DISPLAY=headless
     exec "$demo" --page "$page" --screenshot "$work/$page/twin$twin.png") >"$work/$page/twin$twin.log" 2>&1 &
    pids+=("$!")
  done
  for twin in 1 2; do
    status=0
    wait "${pids[$((twin - 1))]}" || status=$?
    if [ "$status" -ne 0 ] || [ ! -s "$work/$page/twin$twin.png" ]; then
      echo "FAIL $page: run $twin of two ended with status $status"
      cat "$work/$page/twin$twin.log"
      failures=$((failures + 1))
    fi
  done
  after="$(cd "$tmp" && ls -A | sort)"
  if [ "$after" != "$before" ]; then
    echo "FAIL $page: the runs left in the temporary folder:"
    comm -13 <(echo "$before") <(echo "$after")
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ]
