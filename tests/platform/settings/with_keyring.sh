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
VAK_REQUIRE_SECRET_SERVICE=1 "$@"
