#!/usr/bin/env bash
# Companies catalog benchmark: 10,000 companies with 200-character names on an
# installed drive. Interleaved run by run: "&Capturas" > "&Empresas" until the
# list is shown, and "&Guardar" on a new company until the list is rebuilt
# with 10,001 rows and painted, each timed inside the launcher against the
# floor: the same statements, as the screens sent them, run by a program on
# the embedded server library alone (bench_companies_floor, same data folder
# and server arguments) that keeps the rows as the list keeps them; the End
# key in the list until its last row is current and painted; resident memory
# after each run. Medians and the ratios are reported (goals: the list at most
# 1.1, the save at most 1.2).
# Usage: bench/companies.sh [runs]   (default 9)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-9}"
bash scripts/build.sh >/dev/null
drive="$(mktemp -d /tmp/tarvelon-bench-companies-XXXXXX)"
trap 'rm -rf "$drive"' EXIT
export TARVELON_DRIVE="$drive" QT_QPA_PLATFORM=offscreen TARVELON_WEB_HOST=127.0.0.1:9 TARVELON_ONLINE_HOST=
TARVELON_INSTALL_WAIT_MS=0 TARVELON_SOUND_PLAYER=true TARVELON_DESKTOP_DIR="$drive/Desktop" ./build/installer/instalar >/dev/null 2>&1 || [ $? -eq 3 ]

./build/bench/bench_companies "$runs" > "$drive/runs.txt" 2> "$drive/err.txt" || { cat "$drive/err.txt" >&2; exit 1; }
median() { cut -d' ' -f"$1" "$drive/runs.txt" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
rss1=$(head -n 1 "$drive/runs.txt" | cut -d' ' -f7); rssn=$(tail -n 1 "$drive/runs.txt" | cut -d' ' -f7)
awk -v o="$(median 1)" -v fo="$(median 2)" -v s="$(median 3)" -v fs="$(median 4)" -v eo="$(median 5)" \
    -v es="$(median 6)" -v r1="$rss1" -v rn="$rssn" -v n="$runs" 'BEGIN {
  printf "10,000 companies, 200-character names; %d interleaved runs\n", n
  printf "open the list:  screen %7.1f ms (median), floor %7.1f ms, ratio %.2f (goal: at most 1.1)\n", o / 1000, fo / 1000, o / fo
  printf "save a company: screen %7.1f ms (median), floor %7.1f ms, ratio %.2f (goal: at most 1.2)\n", s / 1000, fs / 1000, s / fs
  printf "End in the list: %.2f ms to row 10,000 (as opened), %.2f ms to row 10,001 (after the save)\n", eo / 1000, es / 1000
  printf "resident memory: %.1f MiB after run 1, %.1f MiB after run %d\n", r1 / 1024, rn / 1024, n }'
