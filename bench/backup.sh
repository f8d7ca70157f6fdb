#!/usr/bin/env bash
# Backup benchmark: the weekday backup of a database of about 200 MB of table
# files (timed from inside the program, after the server has started: the
# window, both flushes and the copies) against cp of the same files, both
# into an empty folder and both over the copies of the run before (where the
# old copies' space is given back). Runs are interleaved; medians and the
# ratios are reported (goal: at most 1.15).
# Usage: bench/backup.sh [runs] [megabytes]   (default 7, 200)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-7}"
megabytes="${2:-200}"
bash scripts/build.sh >/dev/null
drive="$(mktemp -d /tmp/tarvelon-bench-backup-XXXXXX)"
trap 'rm -rf "$drive"' EXIT
export QT_QPA_PLATFORM=offscreen TARVELON_ONLINE_HOST=
mkdir -p "$drive/TARVELON/empresas" "$drive/TARVELON/sysdir/spanish"
cp /usr/share/mysql/spanish/errmsg.sys "$drive/TARVELON/sysdir/spanish/"
./build/bench/bench_backup make "$drive" "$megabytes" >/dev/null 2>&1
db="$drive/TARVELON/empresas"
size=$(cat "$db"/*.MYD "$db"/*.MYI "$db"/*.frm | wc -c)
tables=$(ls "$db"/*.frm | wc -l)

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
cpfiles() { s=$(date +%s%N); cp "$db"/*.frm "$db"/*.MYD "$db"/*.MYI "$drive/cp/"; e=$(date +%s%N); echo $(( (e - s) / 1000 )); }
: > "$drive/be.txt"; : > "$drive/ce.txt"; : > "$drive/bo.txt"; : > "$drive/co.txt"
for _ in $(seq "$runs"); do
  # Into an empty folder.
  rm -rf "$db/COPIA_DE_SEGURIDAD"; sync
  ./build/bench/bench_backup run "$drive" 2>/dev/null | tail -n 1 >> "$drive/be.txt"
  rm -rf "$drive/cp"; mkdir "$drive/cp"; sync
  cpfiles >> "$drive/ce.txt"
  # Over the copies just made.
  sync
  ./build/bench/bench_backup run "$drive" 2>/dev/null | tail -n 1 >> "$drive/bo.txt"
  sync
  cpfiles >> "$drive/co.txt"
done
be=$(median < "$drive/be.txt"); ce=$(median < "$drive/ce.txt")
bo=$(median < "$drive/bo.txt"); co=$(median < "$drive/co.txt")
awk -v be="$be" -v ce="$ce" -v bo="$bo" -v co="$co" -v size="$size" -v tables="$tables" -v runs="$runs" 'BEGIN {
  printf "database: %.1f MB in %d tables; %d interleaved runs each\n", size / 1048576, tables, runs
  printf "into an empty folder: backup %.1f ms (median), cp %.1f ms, ratio %.2f (goal: at most 1.15)\n", be / 1000, ce / 1000, be / ce
  printf "over the last copies: backup %.1f ms (median), cp %.1f ms, ratio %.2f\n", bo / 1000, co / 1000, bo / co }'
