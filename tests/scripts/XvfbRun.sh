#!/usr/bin/env bash
# Runs a command on an X server of its own (Xvfb) and ends the server after.
# The server takes a free display number itself and says which (-displayfd),
# so that runs started together never reach for the same one: a search for a
# free number followed by a start (xvfb-run -a) lets two runs started at once
# pick the same number, and the one that loses fails once it runs out of
# tries.
#   XvfbRun.sh [-s "server arguments"] command [argument...]
# The server arguments default to "-screen 0 1280x1024x24". Ends with the
# command's status, or 1 when the server could not start.
set -euo pipefail
server_args="-screen 0 1280x1024x24"
if [ "${1:-}" = "-s" ]; then
  server_args="$2"
  shift 2
fi
[ "$#" -gt 0 ] || { echo "usage: XvfbRun.sh [-s \"server arguments\"] command [argument...]" >&2; exit 2; }
work="$(mktemp -d "${TMPDIR:-/tmp}/lumivo-xvfb.XXXXXX")"
server=""
finish() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap finish EXIT
mkfifo "$work/display"
# shellcheck disable=SC2086 # the server arguments are words
Xvfb -displayfd 3 -nolisten tcp $server_args 3>"$work/display" >"$work/server.log" 2>&1 &
server=$!
# The number comes once the server takes connections; nothing comes (the
# pipe closes) when it could not start.
display=""
read -r display <"$work/display" || true
if [ -z "$display" ]; then
  echo "XvfbRun.sh: Xvfb did not start:" >&2
  cat "$work/server.log" >&2
  exit 1
fi
status=0
DISPLAY=":$display" "$@" || status=$?
exit "$status"
