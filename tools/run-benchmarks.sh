#!/usr/bin/env bash
# Runs every benchmark program the build produced (build/bench-bin/*).
set -euo pipefail
build=${1:-build}
shopt -s nullglob
status=0
for b in "$build"/bench-bin/*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  QT_QPA_PLATFORM=offscreen "$b" || status=1
done
exit $status
