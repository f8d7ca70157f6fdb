#!/usr/bin/env bash
# Builds the page-file fuzz target (reader and player) with clang's libFuzzer
# (address and undefined-behaviour sanitizers on our code; Qt is the
# system's) and runs it for the given seconds.
# Usage: scripts/fuzz-pagefile.sh [seconds] [reader|player]   (default 60 reader)
#   reader: any bytes as a page file (the checks must refuse what is not one)
#   player: any bytes as the recorded drawing of a page file this program
#           wrote; runs in fork mode and goes on after a crash or an
#           out-of-memory, to list what Qt's picture reader does with them
# Crashing inputs are left in build-fuzz/pagefile-artifacts/.
set -euo pipefail
seconds="${1:-60}"
mode="${2:-reader}"
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/build-fuzz"
mkdir -p "$out/pagefile-seeds/reader" "$out/pagefile-seeds/player" "$out/pagefile-corpus-$mode" \
  "$out/pagefile-artifacts"
bin="$(bash "$root/scripts/fuzz-build.sh" pagefile_seeds pagefile_fuzz)"

"$bin/pagefile_seeds" "$out/pagefile-seeds"

cd "$out"
export QT_QPA_PLATFORM=offscreen
# The font library keeps its caches until the process ends.
printf 'leak:libfontconfig\n' > "$out/pagefile-lsan.supp"
export LSAN_OPTIONS="suppressions=$out/pagefile-lsan.supp"
export TV_FUZZ_MODE="$mode"
extra=()
if [ "$mode" = player ]; then extra=(-fork=1 -ignore_crashes=1 -ignore_ooms=1 -ignore_timeouts=1 -timeout=10 -malloc_limit_mb=2048); fi
exec "$bin/pagefile_fuzz" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=4096 -print_final_stats=1 \
  "${extra[@]}" -artifact_prefix="$out/pagefile-artifacts/$mode-" "$out/pagefile-corpus-$mode" \
  "$out/pagefile-seeds/$mode"
