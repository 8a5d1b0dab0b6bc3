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
    # The program folder gets the programs without their debug information (the build keeps it);
    # written beside and renamed, so a running program is never left with a half-written file.
    strip --strip-all -o "$program/.$exe.new" "$build/bin/$exe" 2>/dev/null ||
      cp "$build/bin/$exe" "$program/.$exe.new"
    chmod 755 "$program/.$exe.new"
    mv -f "$program/.$exe.new" "$program/$exe"
  fi
done

# The help pages and the manual made from them.
if [ -d "$build/help/Help" ]; then
  rm -rf "$program/.Help.new"
  cp -r "$build/help/Help" "$program/.Help.new"
  rm -rf "$program/Help"
  mv "$program/.Help.new" "$program/Help"
fi
if [ -f "$build/help/Vaktavle3.pdf" ]; then
  cp "$build/help/Vaktavle3.pdf" "$program/.Vaktavle3.pdf.new"
  mv -f "$program/.Vaktavle3.pdf.new" "$program/Vaktavle3.pdf"
fi

# A new settings file: the active database and the entry window's column widths
# (tools/new-settings.ini, which the large-font test reads too).
if [ ! -f "$program/Vaktavle3.ini" ]; then
  cp "$(dirname "$0")/new-settings.ini" "$program/Vaktavle3.ini"
fi

# The complete empty installation database, when the tool that makes it exists.
if [ -x "$build/bin/vak-make-installation" ]; then
  "$build/bin/vak-make-installation" "$program"
fi
echo "Program folder: $(cd "$program" && pwd)"
