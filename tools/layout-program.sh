#!/usr/bin/env bash
# Lays out the program folder (installation folder) from a build:
#   tools/layout-program.sh <build dir> <program dir>
# Programs are refreshed on every run; data, settings and logs already there are kept.
set -euo pipefail
build=${1:?build dir}
program=${2:?program dir}

mkdir -p "$program/Data" "$program/System" "$program/Temp"
for exe in Vaktavle3 OpdatVak VaktavleExec; do
  if [ -f "$build/bin/$exe" ]; then
    # Copy then rename so a running program is never left with a half-written file.
    cp "$build/bin/$exe" "$program/.$exe.new"
    mv -f "$program/.$exe.new" "$program/$exe"
  fi
done

if [ ! -f "$program/Vaktavle3.ini" ]; then
  cat > "$program/Vaktavle3.ini" <<'INI'
[SYSTEM]
DATABASE_NAME=Data
[SETUP]
SHOWNEWS=0
INI
fi

# The complete empty installation database, when the tool that makes it exists.
if [ -x "$build/bin/vak-make-installation" ]; then
  "$build/bin/vak-make-installation" "$program"
fi
echo "Program folder: $(cd "$program" && pwd)"
