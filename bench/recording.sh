#!/usr/bin/env bash
# Page-recording benchmark: the printer device recording N pages of 65 lines
# of 8 texts on a fake 600-dpi printer (each page ended into its page file)
# against the floor, plain Qt drawing the same texts into one QPicture per
# page saved to a folder. Runs are interleaved; medians (ms), the ratio and
# the peak memory of each are reported.
# Usage: bench/recording.sh [runs] [pages]   (default 7, 154)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-7}"
pages="${2:-154}"
bash scripts/build.sh >/dev/null
work="$(mktemp -d /tmp/tarvelon-bench-recording-XXXXXX)"
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
: > "$work/dev.txt"; : > "$work/floor.txt"; : > "$work/devmem.txt"; : > "$work/floormem.txt"
for _ in $(seq "$runs"); do
  rm -rf "$work/drive" "$work/floor"; mkdir -p "$work/drive/TARVELON" "$work/floor"
  ./build/bench/bench_recording_device "$work/drive" "$pages" 65 8 >> "$work/dev.txt"
  ./build/bench/bench_measure ./build/bench/bench_recording_device "$work/drive" "$pages" 65 8 \
    | awk '{print $2}' >> "$work/devmem.txt"
  ./build/bench/bench_recording_floor "$work/floor" "$pages" 65 8 >> "$work/floor.txt"
  rm -rf "$work/floor"; mkdir -p "$work/floor"
  ./build/bench/bench_measure ./build/bench/bench_recording_floor "$work/floor" "$pages" 65 8 \
    | awk '{print $2}' >> "$work/floormem.txt"
done
dev=$(median < "$work/dev.txt"); floor=$(median < "$work/floor.txt")
echo "pages $pages, 65 lines x 8 texts each, $runs runs"
echo "device:  $((dev / 1000)) ms (median), peak $(median < "$work/devmem.txt") KiB"
echo "floor:   $((floor / 1000)) ms (median), peak $(median < "$work/floormem.txt") KiB"
awk -v d="$dev" -v f="$floor" 'BEGIN { printf "ratio:   %.2f\n", d / f }'
