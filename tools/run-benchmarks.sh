#!/usr/bin/env bash
# Runs every benchmark program the build produced (build/bench-bin/*) and prints one summary table of
# their figures against their targets at the end. Exits 1 when a target is missed or a benchmark
# fails. The private central servers are started once for all benchmarks that need them.
#   tools/run-benchmarks.sh [build folder] [name pattern]    e.g. run-benchmarks.sh build 'bench_entry*'
# A benchmark with a bench-bin/<name>.sizes file runs once per size listed there (its argument).
set -euo pipefail
build=${1:-build}
pattern=${2:-*}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
shopt -s nullglob

work=$(mktemp -d "${TMPDIR:-/tmp}/vak-bench.XXXXXX")
servers=$work/servers
summary=$work/summary.tsv
: >"$summary"
cleanup() {
  [ -d "$servers" ] && bash "$here/testservers/testservers.sh" stop "$servers" >/dev/null 2>&1 || true
  rm -rf -- "$work"
}
trap cleanup EXIT

if bash "$here/testservers/testservers.sh" start "$servers" >"$work/servers.log" 2>&1; then
  export VAK_BENCH_SERVERS_ENV=$servers/servers.env
else
  echo "The private test servers did not start; benchmarks that need them start their own." >&2
  tail -n 20 "$work/servers.log" >&2 || true
fi
export VAK_BENCH_SUMMARY=$summary
# Windows open on the same desktop screen as in the tests (a window larger than the screen would be
# shrunk to it).
export QT_QPA_PLATFORM=offscreen:configfile=$here/../tests/support/screens/desktop-1920x1080.json
export XDG_RUNTIME_DIR=$work/runtime
mkdir -p -m 700 "$XDG_RUNTIME_DIR"

status=0
for b in "$build"/bench-bin/$pattern; do
  [ -x "$b" ] && [ -f "$b" ] || continue
  name=$(basename "$b")
  # A benchmark that scales with the database runs once at each of its sizes (bench-bin/<name>.sizes).
  sizes=("")
  [ -f "$b.sizes" ] && read -r -a sizes <"$b.sizes"
  for size in "${sizes[@]}"; do
    echo "== $name${size:+ $size}"
    before=$(wc -l <"$summary")
    rc=0
    "$b" ${size:+"$size"} || rc=$?
    after=$(wc -l <"$summary")
    if [ "$rc" -ne 0 ]; then
      status=1
      # A benchmark that stopped without reporting a missed target failed on its own.
      if ! tail -n $((after - before)) "$summary" | grep -q $'\tmissed$' || [ "$after" -eq "$before" ]; then
        printf '%s\t%s\t%s\t%s\t%s\n' "$name${size:+ $size}" "ended with exit status $rc" "-" "-" "failed" >>"$summary"
      fi
    fi
  done
done

echo
echo "Summary"
{
  printf 'benchmark\tmeasure\tfigure\ttarget\tresult\n'
  cat "$summary"
} | awk -F'\t' '
  { for (i = 1; i <= NF; i++) { cell[NR, i] = $i; if (length($i) > width[i]) width[i] = length($i) } rows = NR }
  END {
    for (r = 1; r <= rows; r++) {
      line = ""
      for (i = 1; i <= 5; i++) {
        pad = (i == 3) ? sprintf("%" width[i] "s", cell[r, i]) : sprintf("%-" width[i] "s", cell[r, i])
        line = line (i > 1 ? "  " : "") pad
      }
      sub(/ +$/, "", line); print line
      if (r == 1) { gsub(/./, "-", line); print line }
    }
  }'
# The benchmarks run at several sizes once more, each figure beside itself at the other sizes.
if grep -q $'^[^\t]* obs\t' "$summary"; then
  echo
  echo "By size (figure, target, result)"
  awk -F'\t' '
    match($1, / [0-9][0-9 ]* obs$/) {
      base = substr($1, 1, RSTART - 1); size = substr($1, RSTART + 1)
      if (!(size in seen)) { seen[size] = 1; sizes[++ns] = size }
      key = base SUBSEP $2 SUBSEP (++times[$1, $2])   # a measure may come more than once in a run
      if (!(key in row)) { row[key] = ++nr; bases[nr] = base; measures[nr] = $2 }
      cell[row[key], size] = $3 "  " $4 "  " $5
    }
    END {
      head = sprintf("%-22s  %-48s", "benchmark", "measure")
      for (i = 1; i <= ns; i++) head = head sprintf("  %-36s", sizes[i])
      sub(/ +$/, "", head); print head
      line = head; gsub(/./, "-", line); print line
      for (r = 1; r <= nr; r++) {
        out = sprintf("%-22s  %-48s", bases[r], measures[r])
        for (i = 1; i <= ns; i++) out = out sprintf("  %-36s", ((r, sizes[i]) in cell) ? cell[r, sizes[i]] : "-")
        sub(/ +$/, "", out); print out
      }
    }' "$summary"
fi
missed=$(grep -c -v $'\tok$' "$summary" || true)
if [ "$missed" -gt 0 ] || [ "$status" -ne 0 ]; then
  echo "$missed target(s) missed or benchmark(s) failed"
  exit 1
fi
echo "every target met"
