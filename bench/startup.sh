#!/usr/bin/env bash
# Start-up benchmark: median wall time from process start to the main window
# shown (second and later starts on an installed drive), against the floor: a
# program linking only the embedded server library that starts the server on
# the same data folder with the launcher's arguments and connects as it does.
# Runs alternate between the two; peak memory (max RSS) is reported beside.
# Goals: time at most 1.3 times the floor's, peak memory at most 1.4 times.
# Usage: bench/startup.sh [pairs]   (default 15)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-15}"
bash scripts/build.sh >/dev/null
drive="$(mktemp -d /tmp/tarvelon-bench-XXXXXX)"
trap 'rm -rf "$drive"' EXIT
export TARVELON_DRIVE="$drive" QT_QPA_PLATFORM=offscreen TARVELON_WEB_HOST=127.0.0.1:9
TARVELON_INSTALL_WAIT_MS=0 TARVELON_SOUND_PLAYER=true TARVELON_DESKTOP_DIR="$drive/Desktop" ./build/installer/instalar >/dev/null 2>&1 || [ $? -eq 3 ]
data="$drive/Tarvelon"
launcher=(./build/bench/bench_launcher_start)
floor=(./build/bench/bench_bare_server "$data")
measure=./build/bench/bench_measure

"${launcher[@]}" >/dev/null 2>&1   # first start: creates the tables
"${floor[@]}" >/dev/null 2>&1      # both programs' files in the page cache

: > "$drive/l.txt"; : > "$drive/b.txt"
for _ in $(seq "$runs"); do
  "$measure" "${floor[@]}" >> "$drive/b.txt"
  "$measure" "${launcher[@]}" >> "$drive/l.txt"
done
median() { cut -d' ' -f"$1" "$2" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
l=$(median 1 "$drive/l.txt"); b=$(median 1 "$drive/b.txt")
lm=$(median 2 "$drive/l.txt"); bm=$(median 2 "$drive/b.txt")
awk -v l="$l" -v b="$b" -v lm="$lm" -v bm="$bm" -v n="$runs" 'BEGIN {
  printf "pairs: %d\n", n
  printf "launcher to main window:   %6.1f ms (median), peak memory %5.1f MiB\n", l / 1000, lm / 1024
  printf "floor (server + connect):  %6.1f ms (median), peak memory %5.1f MiB\n", b / 1000, bm / 1024
  printf "ratio: %.2f (goal: at most 1.3), peak memory ratio: %.2f (goal: at most 1.4)\n", l / b, lm / bm }'
