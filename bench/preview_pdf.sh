#!/usr/bin/env bash
# The preview's PDF benchmark: a 200-page report recorded on a fake 600-dpi
# printer saved as PDF by the kit's preview-to-PDF function (only the save is
# timed) against the floor, plain Qt and FreeImage drawing the same pages on
# pictures of the same size and encoding them as JPEG at the same quality,
# the bytes written to a file. Runs are interleaved; the medians, their ratio
# (goal: at most 1.3) and the sizes are reported. Then the peak memory of the
# whole program saving 200 pages and 20 pages: their difference must stay
# under the difference of their PDFs' sizes plus 50 MB.
# Usage: bench/preview_pdf.sh [runs] [pages]   (default 7, 200)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-7}"
pages="${2:-200}"
small=$((pages / 10))
bash scripts/build.sh >/dev/null
work="$(mktemp -d /tmp/tarvelon-bench-pdf-XXXXXX)"
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
ours() { rm -rf "$work/drive"; mkdir -p "$work/drive/TARVELON"; ./build/bench/bench_preview_pdf "$work/drive" "$1" 60 8; }
: > "$work/ours.txt"; : > "$work/floor.txt"
for _ in $(seq "$runs"); do
  ours "$pages" >> "$work/ours.txt"
  ./build/bench/bench_preview_pdf_floor "$work/floor.jpg" "$pages" 60 8 >> "$work/floor.txt"
done
o=$(awk '{print $1}' "$work/ours.txt" | median); f=$(awk '{print $1}' "$work/floor.txt" | median)
echo "$pages pages of 60 lines x 8 texts, $runs runs"
echo "PDF save: $((o / 1000)) ms (median), PDF $(awk '{print $2}' "$work/ours.txt" | median) bytes"
echo "floor:    $((f / 1000)) ms (median), JPEG $(awk '{print $2}' "$work/floor.txt" | median) bytes"
awk -v a="$o" -v b="$f" 'BEGIN { printf "ratio:    %.2f (goal <= 1.3)\n", a / b }'
: > "$work/big.txt"; : > "$work/small.txt"
for _ in 1 2 3; do
  rm -rf "$work/drive"; mkdir -p "$work/drive/TARVELON"
  ./build/bench/bench_measure ./build/bench/bench_preview_pdf "$work/drive" "$pages" 60 8 | awk '{print $2}' >> "$work/big.txt"
  bigSize=$(stat -c %s "$work/drive/TARVELON/BENCH.pdf")
  rm -rf "$work/drive"; mkdir -p "$work/drive/TARVELON"
  ./build/bench/bench_measure ./build/bench/bench_preview_pdf "$work/drive" "$small" 60 8 | awk '{print $2}' >> "$work/small.txt"
  smallSize=$(stat -c %s "$work/drive/TARVELON/BENCH.pdf")
done
big=$(median < "$work/big.txt"); sm=$(median < "$work/small.txt")
gap=$(( (bigSize - smallSize) / 1024 ))
echo "peak memory: $pages pages $big KiB, $small pages $sm KiB, difference $((big - sm)) KiB"
echo "PDF sizes:   $((bigSize / 1024)) KiB and $((smallSize / 1024)) KiB, difference $gap KiB; limit $((gap + 51200)) KiB"
[ $((big - sm)) -lt $((gap + 51200)) ] && echo "memory: within the limit" || echo "memory: OVER the limit"
