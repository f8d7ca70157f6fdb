#!/usr/bin/env bash
# The preview's opening benchmark: 200 pages (or as many as asked) of 60
# lines of 8 texts recorded on a fake 600-dpi printer, then the time from
# RPREVIEW to the window shown, every thumbnail made and the first page
# drawn (bench_preview_open), against the floor: plain Qt reading the same
# pages recorded as Qt pictures, one file each, playing each into an 80 x 100
# thumbnail in an icon list beside the first page, in a maximised window
# (bench_preview_open_floor). Runs are interleaved; the medians and their
# ratio are reported. Then the processor time of the open preview left idle
# for 5 seconds.
# Usage: bench/preview_open.sh [runs] [pages]   (default 7, 200)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-7}"
pages="${2:-200}"
bash scripts/build.sh >/dev/null
work="$(mktemp -d /tmp/tarvelon-bench-open-XXXXXX)"
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
ours() { rm -rf "$work/drive"; mkdir -p "$work/drive/TARVELON"; ./build/bench/bench_preview_open "$work/drive" "$@" 2>/dev/null; }
floor() { rm -rf "$work/floor"; mkdir -p "$work/floor"; ./build/bench/bench_preview_open_floor "$work/floor" "$pages" 60 8 2>/dev/null; }
: > "$work/ours.txt"; : > "$work/floor.txt"
for _ in $(seq "$runs"); do
  ours "$pages" 60 8 | awk '{print $1}' >> "$work/ours.txt"
  floor >> "$work/floor.txt"
done
o=$(median < "$work/ours.txt"); f=$(median < "$work/floor.txt")
echo "$pages pages of 60 lines x 8 texts, $runs runs"
echo "preview opened: $((o / 1000)) ms (median)"
echo "floor:          $((f / 1000)) ms (median)"
awk -v a="$o" -v b="$f" 'BEGIN { printf "ratio:          %.2f\n", a / b }'
idle=$(ours "$pages" 60 8 5 | awk '{print $2}')
echo "idle for 5 s:   $((idle / 1000)) ms of processor time"
