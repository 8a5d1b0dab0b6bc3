#!/usr/bin/env bash
# The make run path without a user: a program folder laid out as make run does, then tools/demo/demo.sh
# run with the program ending by itself once its main window shows. The demo server is started, the
# settings point at it, and it is gone afterwards; a second run starts cleanly; settings that name a
# central server of the user's own get no demo server.
#   make_run_smoke.sh <build dir> <source dir>
set -euo pipefail
build=$(realpath "$1")
source=$(realpath "$2")
demo=$source/tools/demo/demo.sh
work=$(mktemp -d "$build/make-run-smoke.XXXXXX")
program=$work/program
state=$work/demo-server
trap 'bash "$demo" stop "$state" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT

fail() { echo "make_run_smoke: $*" >&2; exit 1; }
setting() { sed -n "/^\[$1\]/,/^\[/s/^$2=//p" "$program/Vaktavle3.ini" | head -n1; }

run() {
  QT_QPA_PLATFORM=offscreen VAK_EXIT_AFTER_FIRST_WINDOW=1 timeout 300 bash "$demo" run "$build" "$program" \
    >"$work/run.log" 2>&1 || { cat "$work/run.log" >&2; fail "the run failed"; }
  grep -q "the main window is shown" "$work/run.log" || { cat "$work/run.log" >&2; fail "no main window"; }
}

bash "$source/tools/layout-program.sh" "$build" "$program" >/dev/null

# First run: the demo server serves the program and is stopped when the program ends.
run
grep -q "demo server ready" "$work/run.log" || fail "no demo server started"
[ "$(setting SYSTEM SERVERHOST)" = 127.0.0.1 ] || fail "SERVERHOST not set"
[ -n "$(setting SERVER PORT)" ] && [ -n "$(setting FTP PORT)" ] || fail "ports not set"
[ -n "$(setting UPDATE PUBLISHERKEY)" ] || fail "publisher key not set"
[ ! -e "$state" ] || fail "the demo server still runs after the program ended"
first_port=$(setting SERVER PORT)

# Second run: starts cleanly again, with the settings following the new servers.
run
grep -q "demo server ready" "$work/run.log" || fail "the second run started no demo server"
[ ! -e "$state" ] || fail "the demo server still runs after the second run"
[ -n "$(setting SERVER PORT)" ] || fail "ports lost"
echo "ports: $first_port, then $(setting SERVER PORT)"

# A server of the user's own: no demo server, and the user's settings stay.
sed -i "/^\[SYSTEM\]/,/^\[/s/^SERVERHOST=.*/SERVERHOST=central.example/" "$program/Vaktavle3.ini"
run
grep -q "no demo server" "$work/run.log" || fail "a demo server was started for a user's own server"
[ ! -e "$state" ] || fail "a demo server was started for a user's own server"
[ "$(setting SYSTEM SERVERHOST)" = central.example ] || fail "the user's SERVERHOST was changed"
echo "make run smoke: ok"
