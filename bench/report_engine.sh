#!/usr/bin/env bash
# Report engine benchmark: 8 columns and 2,500, 5,000 and 10,000 pushed rows
# through the engine on the printer device recording its pages (a fake
# 600-dpi printer), against the floor, plain Qt drawing the same texts and
# rules into one QPicture per page saved to a folder. Each run is a process
# of its own, engine and floor interleaved. Medians of the times, their
# ratio, time per row, pages, and the peak memory of each process.
# Usage: bench/report_engine.sh [runs]   (default 7)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-7}"
bash scripts/build.sh >/dev/null
work="$(mktemp -d /tmp/tarvelon-bench-report-XXXXXX)"
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
for rows in 2500 5000 10000; do
  : > "$work/e$rows"; : > "$work/f$rows"; : > "$work/fm$rows"
done
for _ in $(seq "$runs"); do
  for rows in 2500 5000 10000; do
    rm -rf "$work/drive" "$work/floor"; mkdir -p "$work/drive/TARVELON" "$work/floor"
    ./build/bench/bench_report_engine "$work/drive" "$rows" 2>/dev/null >> "$work/e$rows"
    ./build/bench/bench_recording_floor report "$work/floor" "$rows" 2>/dev/null >> "$work/f$rows"
    rm -rf "$work/floor"; mkdir -p "$work/floor"
    ./build/bench/bench_measure ./build/bench/bench_recording_floor report "$work/floor" "$rows" \
      | awk '{print $2}' >> "$work/fm$rows"
  done
done
echo "$runs interleaved runs each; times in ms (medians), per row in microseconds"
for rows in 2500 5000 10000; do
  e=$(cut -d' ' -f1 "$work/e$rows" | median); f=$(cut -d' ' -f1 "$work/f$rows" | median)
  pages=$(head -n 1 "$work/e$rows" | cut -d' ' -f2); fpages=$(head -n 1 "$work/f$rows" | cut -d' ' -f2)
  em=$(cut -d' ' -f3 "$work/e$rows" | median); fm=$(median < "$work/fm$rows")
  awk -v r="$rows" -v e="$e" -v f="$f" -v p="$pages" -v fp="$fpages" -v em="$em" -v fm="$fm" 'BEGIN {
    printf "%6d rows, %3d pages (floor %3d): engine %7.1f ms (%.1f us/row, peak %d KiB), floor %7.1f ms (%.1f us/row, peak %d KiB), ratio %.2f\n",
      r, p, fp, e / 1000, e / r, em, f / 1000, f / r, fm, e / f }'
done
