#!/bin/sh
# Runs a test program inside a private session bus with a throw-away, unlocked keyring.
# Start it under dbus-run-session; the keyring ends with the bus.
set -eu
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export HOME="$tmp" XDG_DATA_HOME="$tmp/data" XDG_CONFIG_HOME="$tmp/config" XDG_RUNTIME_DIR="$tmp/run"
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
printf 'vaktest' | gnome-keyring-daemon --unlock --components=secrets >/dev/null
# The daemon forks; wait until its service is on the bus (slow on a loaded machine).
i=0
until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'; do
  i=$((i + 1))
  if [ "$i" -ge 100 ]; then
    echo "the keyring daemon did not come up" >&2
    exit 1
  fi
  sleep 0.1
done
VAK_REQUIRE_SECRET_SERVICE=1 "$@"
