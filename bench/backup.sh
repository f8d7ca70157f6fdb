#!/usr/bin/env bash
# Backup benchmark: the weekday backup of a database of about 200 MB of table
# files (timed from inside the program, after the server has started: the
# window, both flushes, the copies and their way to the disk) against two
# floors: cp of the same files, and cp followed by a sync of the copies and
# their folder (the backup puts its set on the disk before the set takes the
# weekday folder's place; cp alone leaves its copies in the page cache).
# Both into an empty folder and over the copies of the run before (where the
# old copies' space is given back). Runs are interleaved, a sync between
# them; medians and the ratios against each floor are reported (goal: at
# most 1.1 against cp and sync).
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
cpfiles() {
  s=$(date +%s%N)
  cp "$db"/*.frm "$db"/*.MYD "$db"/*.MYI "$drive/cp/"
  if [ "${1:-}" = sync ]; then sync "$drive/cp"/* "$drive/cp"; fi
  e=$(date +%s%N); echo $(( (e - s) / 1000 ))
}
for f in be ce cse bo co cso; do : > "$drive/$f.txt"; done
for _ in $(seq "$runs"); do
  # Into an empty folder.
  rm -rf "$db/COPIA_DE_SEGURIDAD"; sync
  ./build/bench/bench_backup run "$drive" 2>/dev/null | tail -n 1 >> "$drive/be.txt"
  rm -rf "$drive/cp"; mkdir "$drive/cp"; sync
  cpfiles >> "$drive/ce.txt"
  rm -rf "$drive/cp"; mkdir "$drive/cp"; sync
  cpfiles sync >> "$drive/cse.txt"
  # Over the copies just made.
  sync
  ./build/bench/bench_backup run "$drive" 2>/dev/null | tail -n 1 >> "$drive/bo.txt"
  sync
  cpfiles >> "$drive/co.txt"
  sync
  cpfiles sync >> "$drive/cso.txt"
done
m() { median < "$drive/$1.txt"; }
awk -v be="$(m be)" -v ce="$(m ce)" -v cse="$(m cse)" -v bo="$(m bo)" -v co="$(m co)" -v cso="$(m cso)" \
    -v size="$size" -v tables="$tables" -v runs="$runs" 'BEGIN {
  printf "database: %.1f MB in %d tables; %d interleaved runs each; medians\n", size / 1048576, tables, runs
  printf "into an empty folder: backup %.1f ms; cp %.1f ms, ratio %.2f; cp and sync %.1f ms, ratio %.2f (goal: at most 1.1)\n",
    be / 1000, ce / 1000, be / ce, cse / 1000, be / cse
  printf "over the last copies: backup %.1f ms; cp %.1f ms, ratio %.2f; cp and sync %.1f ms, ratio %.2f\n",
    bo / 1000, co / 1000, bo / co, cso / 1000, bo / cso }'
