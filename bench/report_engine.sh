#!/usr/bin/env bash
# Report engine benchmark: 8 columns and 2,500, 5,000 and 10,000 pushed rows
# through the engine against the floor (the same device calls made by hand),
# each run in a process of its own, interleaved. Medians of the times, time
# per row, pages, and the peak memory of each process.
# Usage: bench/report_engine.sh [runs]   (default 7)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-7}"
bash scripts/build.sh >/dev/null
work="$(mktemp -d /tmp/tarvelon-bench-report-XXXXXX)"
trap 'rm -rf "$work"' EXIT
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
for rows in 2500 5000 10000; do
  : > "$work/e$rows"; : > "$work/f$rows"
done
for _ in $(seq "$runs"); do
  for rows in 2500 5000 10000; do
    ./build/bench/bench_report_engine engine "$rows" >> "$work/e$rows"
    ./build/bench/bench_report_engine floor "$rows" >> "$work/f$rows"
  done
done
echo "$runs interleaved runs each; times in ms (medians), per row in microseconds"
for rows in 2500 5000 10000; do
  e=$(cut -d' ' -f1 "$work/e$rows" | median); f=$(cut -d' ' -f1 "$work/f$rows" | median)
  pages=$(head -n 1 "$work/e$rows" | cut -d' ' -f2)
  em=$(cut -d' ' -f4 "$work/e$rows" | median); fm=$(cut -d' ' -f4 "$work/f$rows" | median)
  awk -v r="$rows" -v e="$e" -v f="$f" -v p="$pages" -v em="$em" -v fm="$fm" 'BEGIN {
    printf "%6d rows, %4d pages: engine %7.2f ms (%.3f us/row, peak %d KiB), floor %7.2f ms (%.3f us/row, peak %d KiB), ratio %.2f\n",
      r, p, e / 1000, e / r, em, f / 1000, f / r, fm, e / f }'
done
