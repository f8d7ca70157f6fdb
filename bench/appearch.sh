#!/usr/bin/env bash
# Restructure benchmark: a DBF table of about 100 MB (1.7 million records of
# 60 bytes) restructured by APPEARCH (a text widened, a field added: every
# record read, converted and written, the new table put on the disk and
# renamed over the old one; bench_appearch appearch, timed from inside the
# program once the GUI kit has started, as the backup benchmark is) against
# cp of the same file, and the new table opened shared with its order on
# CLAVE built (bench_dbf_open open) against a plain read of it (cat FILE >
# /dev/null), these and cp each in a process of its own through
# bench_measure. Interleaved, the files in the page cache, sync between runs.
# Medians of the wall times and peak memories, and the ratios of the medians.
# The restructure waits for its table to reach the disk, which cp does not:
# its goal is against cp followed by a sync of the copy (at most 1.5), bare
# cp shown beside it; the open's goal at most 2.
# Usage: bench/appearch.sh [runs] [megabytes]   (default 9, 100)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-9}"
megabytes="${2:-100}"
bash scripts/build.sh >/dev/null
work="$(mktemp -d /tmp/tarvelon-bench-appearch-XXXXXX)"
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
measure=./build/bench/bench_measure
program=./build/bench/bench_appearch
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
mkdir -p "$work/t"
"$program" make "$work/ORIG.DBF" "$megabytes" > "$work/made"
: > "$work/appearch"; : > "$work/cp"; : > "$work/cpsync"; : > "$work/open"; : > "$work/cat"
for _ in $(seq "$runs"); do
  cp "$work/ORIG.DBF" "$work/t/T.DBF"; cp "$work/ORIG.IND" "$work/t/T.IND"; rm -f "$work/COPY.DBF"
  cat "$work/ORIG.DBF" "$work/t/T.DBF" > /dev/null; sync
  "$program" appearch "$work/t/T.DBF" 2>/dev/null | tail -n 1 >> "$work/appearch"
  sync
  "$measure" cp "$work/ORIG.DBF" "$work/COPY.DBF" >> "$work/cp"
  sync; rm -f "$work/COPY.DBF"
  "$measure" sh -c 'cp "$1" "$2" && sync "$2"' sh "$work/ORIG.DBF" "$work/COPY.DBF" >> "$work/cpsync"
  sync
  "$measure" ./build/bench/bench_dbf_open open "$work/t/T.DBF" >> "$work/open"
  "$measure" cat "$work/t/T.DBF" >> "$work/cat"
done
med() { cut -d' ' -f"$2" "$work/$1" | median; }
old=$(stat -c %s "$work/ORIG.DBF"); new=$(stat -c %s "$work/t/T.DBF")
echo "$runs interleaved runs each; medians; $(cat "$work/made"), $(awk -v s="$old" 'BEGIN {printf "%.1f MB", s / 1048576}') to $(awk -v s="$new" 'BEGIN {printf "%.1f MB", s / 1048576}')"
awk -v a="$(med appearch 1)" -v c="$(med cp 1)" -v cs="$(med cpsync 1)" -v am="$(med appearch 2)" -v cm="$(med cp 2)" \
    -v o="$(med open 1)" -v k="$(med cat 1)" -v om="$(med open 2)" -v km="$(med cat 2)" 'BEGIN {
  printf "APPEARCH %8.2f ms (peak %d KiB), cp %7.2f ms (peak %d KiB), ratio %.2f; cp and sync %7.2f ms, ratio %.2f (goal: at most 1.5)\n",
    a / 1000, am, c / 1000, cm, a / c, cs / 1000, a / cs
  printf "open with keys %7.2f ms (peak %d KiB), cat %7.2f ms (peak %d KiB), ratio %.2f (goal: at most 2)\n",
    o / 1000, om, k / 1000, km, o / k }'
