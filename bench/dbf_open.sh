#!/usr/bin/env bash
# DBF open benchmark: a table of about 100 MB opened shared with its order
# on CLAVE built in memory (bench_dbf_open open), against a plain read of the
# same file (cat FILE > /dev/null), each run in a process of its own through
# bench_measure, interleaved, the file in the page cache. Two layouts: the
# printer catalog's 641-byte records, and narrow 48-byte records (13 times as
# many keys to sort). Medians of the wall times and peak memories, and the
# ratio of the medians (goal: at most 2).
# Usage: bench/dbf_open.sh [runs]   (default 9)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-9}"
bash scripts/build.sh >/dev/null
work="$(mktemp -d /tmp/tarvelon-bench-dbf-XXXXXX)"
trap 'rm -rf "$work"' EXIT
measure=./build/bench/bench_measure
program=./build/bench/bench_dbf_open
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
for shape in catalog narrow; do
  "$program" make "$work/$shape.DBF" 100 "$shape" > "$work/$shape.made"
  cat "$work/$shape.DBF" > /dev/null   # into the page cache
  : > "$work/$shape.open"; : > "$work/$shape.cat"
done
for _ in $(seq "$runs"); do
  for shape in catalog narrow; do
    "$measure" "$program" open "$work/$shape.DBF" >> "$work/$shape.open"
    "$measure" cat "$work/$shape.DBF" >> "$work/$shape.cat"
  done
done
echo "$runs interleaved runs each; medians"
for shape in catalog narrow; do
  size=$(stat -c %s "$work/$shape.DBF")
  o=$(cut -d' ' -f1 "$work/$shape.open" | median); c=$(cut -d' ' -f1 "$work/$shape.cat" | median)
  om=$(cut -d' ' -f2 "$work/$shape.open" | median); cm=$(cut -d' ' -f2 "$work/$shape.cat" | median)
  awk -v s="$shape" -v m="$(cat "$work/$shape.made")" -v z="$size" -v o="$o" -v c="$c" -v om="$om" -v cm="$cm" 'BEGIN {
    printf "%-8s %s, %.1f MB: open with keys %7.2f ms (peak %d KiB), cat %7.2f ms (peak %d KiB), ratio %.2f (goal: at most 2)\n",
      s, m, z / 1048576, o / 1000, om, c / 1000, cm, o / c }'
done
