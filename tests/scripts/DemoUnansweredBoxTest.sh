#!/usr/bin/env bash
# A demo run that writes its page to a picture has no one at the keyboard: a
# message box it reaches ends the run at once, the box's text on standard
# error and a status other than 0, instead of a run that waits until it is
# killed. The box here comes as it would on a full disk: no file of the run
# may grow past 1 KB (bash counts ulimit -f in kilobytes), so the sample's
# thumbnails cannot be written. The run's scratch goes all the same.
#   DemoUnansweredBoxTest.sh <lumivo_demo> <page>...
set -euo pipefail
demo="$1"
shift
work="$(mktemp -d "${TMPDIR:-/tmp}/lumivo-demo-box.XXXXXX")"
trap 'rm -rf "$work"' EXIT
failures=0
for page in "$@"; do
  mkdir -p "$work/$page/tmp"
  # Standard error through a pipe: the limit would cut a file short.
  set +e
  (unset LUMIVO_HOME; export TMPDIR="$work/$page/tmp" LUMIVO_DISPLAY=headless
   trap '' XFSZ
   ulimit -f 1
   exec "$demo" --page "$page" --screenshot "$work/$page/page.png") 2>&1 >/dev/null | cat >"$work/$page/err"
  status="${PIPESTATUS[0]}"
  set -e
  if [ "$status" -eq 0 ] || ! grep -q "a message box with no one to answer it" "$work/$page/err" ||
     [ "$(sed -n '/a message box with no one to answer it/{n;p;q}' "$work/$page/err")" = "" ]; then
    echo "FAIL $page: status $status; standard error:"
    cat "$work/$page/err"
    failures=$((failures + 1))
  fi
  if [ -n "$(ls -A "$work/$page/tmp")" ]; then
    echo "FAIL $page: the run left in the temporary folder:"
    ls -A "$work/$page/tmp"
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ]
