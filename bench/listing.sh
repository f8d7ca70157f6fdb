#!/usr/bin/env bash
# Companies listing benchmark: 1,000 and 10,000 generated companies on an
# installed drive, headless, the text viewer and the spreadsheet's handler
# faked. In one process per size, interleaved run by run: "&Generar reporte"
# to the text file and to the spreadsheet, each against its floor (the same
# query through the client library alone and the same output written
# directly: the produced text in one write, the same cells through
# libxlsxwriter). Medians, time per company, the ratios against the floors
# (goals: 2 for the text, 1.3 for the spreadsheet) and between the sizes
# (goal: at most 1.25), resident memory after the last run. Then the text
# listing's peak memory at 2,500, 10,000 and 40,000 companies against the
# memory floor (the query's rows streamed through the client library, each
# dropped once taken), each run in a process of its own: how far each takes
# the process's peak above the resident memory it starts from (medians), and
# how that grows with the rows.
# Usage: bench/listing.sh [runs]   (default 7; the memory runs: 3 a size)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-7}"
bash scripts/build.sh >/dev/null
work="$(mktemp -d /tmp/tarvelon-bench-listing-XXXXXX)"
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen TARVELON_WEB_HOST=127.0.0.1:9 TARVELON_ONLINE_HOST= \
  TARVELON_FILE_OPENER=/bin/true TARVELON_TEXT_VIEWER=/bin/true
install() {
  mkdir -p "$1"
  TARVELON_DRIVE="$1" TARVELON_INSTALL_WAIT_MS=0 TARVELON_SOUND_PLAYER=true \
    TARVELON_DESKTOP_DIR="$1/Desktop" ./build/installer/instalar >/dev/null 2>&1 || [ $? -eq 3 ]
}
# run NAME DRIVE COMPANIES RUNS [MODE]
run() {
  TARVELON_DRIVE="$2" ./build/bench/bench_listing "$3" "$4" ${5:-} > "$work/runs$1.txt" 2> "$work/err$1.txt" \
    || { cat "$work/err$1.txt" >&2; exit 1; }
}
for n in 1000 10000; do
  install "$work/drive$n"
  run "$n" "$work/drive$n" "$n" "$runs"
done
median() { cut -d' ' -f"$2" "$work/runs$1.txt" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
echo "$runs interleaved runs per size; medians in ms, per company in microseconds"
for n in 1000 10000; do
  awk -v n="$n" -v t="$(median $n 1)" -v ft="$(median $n 2)" -v x="$(median $n 3)" -v fx="$(median $n 4)" \
      -v rss="$(tail -n 1 "$work/runs$n.txt" | cut -d' ' -f5)" 'BEGIN {
    printf "%6d companies: text %7.1f ms (%5.1f us/company), floor %6.1f ms, ratio %.2f (goal 2)\n", n, t / 1000, t / n, ft / 1000, t / ft
    printf "                  sheet %7.1f ms (%5.1f us/company), floor %6.1f ms, ratio %.2f (goal 1.3); resident %.1f MiB\n", x / 1000, x / n, fx / 1000, x / fx, rss / 1024 }'
done
awk -v t1="$(median 1000 1)" -v t2="$(median 10000 1)" -v x1="$(median 1000 3)" -v x2="$(median 10000 3)" 'BEGIN {
  a = (t1 / 1000) / (t2 / 10000); b = (x1 / 1000) / (x2 / 10000)
  printf "per company, 1,000 against 10,000: text %.2f, sheet %.2f (goal: within 1.25 either way)\n", a, b }'
# The memory runs: each run a process of its own (see bench/listing.cpp), the
# listing's before the floor's, whose text it writes.
install "$work/drivemem"
for n in 2500 10000 40000; do
  : > "$work/runsm$n.txt"
  for _ in 1 2 3; do
    run mem "$work/drivemem" "$n" 1 memory; cat "$work/runsmem.txt" > "$work/l.txt"
    run mem "$work/drivemem" "$n" 1 floor-memory
    echo "$(cat "$work/l.txt") $(cat "$work/runsmem.txt")" >> "$work/runsm$n.txt"
  done
done
echo "the text listing's peak memory above the resident memory it starts from (medians of 3, MiB)"
for n in 2500 10000 40000; do
  awk -v n="$n" -v l="$(median m$n 1)" -v f="$(median m$n 2)" 'BEGIN {
    printf "%6d companies: listing %6.1f, floor %6.1f\n", n, l / 1024, f / 1024 }'
done
awk -v l1="$(median m2500 1)" -v l2="$(median m40000 1)" -v f1="$(median m2500 2)" -v f2="$(median m40000 2)" 'BEGIN {
  printf "from 2,500 to 40,000 companies: listing %+.1f MiB, floor %+.1f MiB (goal: flat)\n", (l2 - l1) / 1024, (f2 - f1) / 1024 }'
