#!/usr/bin/env bash
# Start-up benchmark: median wall time from process start to the main window
# shown (second and later starts on the same drive), against a program that
# only starts the embedded server on the same data folder and connects.
# Usage: bench/startup.sh [runs]   (default 15)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-15}"
bash scripts/build.sh >/dev/null
drive="$(mktemp -d /tmp/tarvelon-bench-XXXXXX)"
trap 'rm -rf "$drive"' EXIT
export TARVELON_DRIVE="$drive" QT_QPA_PLATFORM=offscreen TARVELON_WEB_HOST=127.0.0.1:9
TARVELON_INSTALL_WAIT_MS=0 TARVELON_SOUND_PLAYER=true TARVELON_DESKTOP_DIR="$drive/Desktop" ./build/installer/instalar >/dev/null 2>&1 || [ $? -eq 3 ]
./build/bench/bench_launcher_start >/dev/null 2>&1   # first start: creates the tables

time_one() {
  local s e
  s=$(date +%s%N); "$@" >/dev/null 2>&1; e=$(date +%s%N)
  echo $(( (e - s) / 1000 ))
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

: > "$drive/l.txt"; : > "$drive/b.txt"
for _ in $(seq "$runs"); do
  time_one ./build/bench/bench_launcher_start >> "$drive/l.txt"
  time_one ./build/bench/bench_bare_server >> "$drive/b.txt"
done
l=$(median < "$drive/l.txt"); b=$(median < "$drive/b.txt")
awk -v l="$l" -v b="$b" 'BEGIN {
  printf "launcher to main window: %.1f ms (median)\n", l / 1000
  printf "bare server start+connect: %.1f ms (median)\n", b / 1000
  printf "ratio: %.2f (goal: at most 1.5)\n", l / b }'
