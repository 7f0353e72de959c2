#!/usr/bin/env bash
# Runs the keyring test program under a session bus of its own, with a
# keyring daemon whose login keyring is made and unlocked for the run, in a
# scratch home folder: the user's real keyring is never touched.
set -euo pipefail
exe="$1"
shift
if ! command -v dbus-run-session >/dev/null || ! command -v gnome-keyring-daemon >/dev/null; then
  echo "KeyringTest: dbus-run-session and gnome-keyring-daemon are needed (scripts/setup installs them)" >&2
  exit 1
fi
home="$(mktemp -d "${TMPDIR:-/tmp}/lumivo-keyring.XXXXXX")"
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/run"
export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config"
export XDG_RUNTIME_DIR="$home/run" LUMIVO_HOME="$home"
dbus-run-session -- bash -c '
  printf "%s" "lumivo-keyring-test" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  exec "$@"' keyring "$exe" "$@" 2> >(grep -v "Failed to set fd limit" >&2)
