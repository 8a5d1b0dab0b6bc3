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

# A new settings file: the active database and the entry window's column widths.
if [ ! -f "$program/Vaktavle3.ini" ]; then
  cat > "$program/Vaktavle3.ini" <<'INI'
[SYSTEM]
DATABASE_NAME=Data
[SETUP]
SHOWNEWS=0
[Bredde]
OBSER_KODE=100
DATO=100
TIDFRA=62
TIDTIL=62
LOKNR=75
Loknavn=200
MEDOBSER=120
METODENAVN=130
ARTNR=62
ARTNAVN=170
SHORTCUT=95
ANTAL=62
SEX=48
ALDER=62
DRAGT=62
ADF=56
TID=56
TID2=62
YNGLEMIN=85
YNGLEMAX=85
HEMMELIG=90
MARKERING=90
NOTER=220
fulllist=70
INI
fi

# The complete empty installation database, when the tool that makes it exists.
if [ -x "$build/bin/vak-make-installation" ]; then
  "$build/bin/vak-make-installation" "$program"
fi
echo "Program folder: $(cd "$program" && pwd)"
