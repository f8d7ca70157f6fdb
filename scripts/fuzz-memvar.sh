#!/usr/bin/env bash
# Builds the memory-variable file fuzz target with clang's libFuzzer (address
# and undefined-behaviour sanitizers) and runs it for the given seconds.
# Usage: scripts/fuzz-memvar.sh [seconds]   (default 60)
# Crashing inputs are left in build-fuzz/artifacts/.
set -euo pipefail
seconds="${1:-60}"
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/build-fuzz"
mkdir -p "$out/seeds" "$out/corpus" "$out/artifacts"
bin="$(bash "$root/scripts/fuzz-build.sh" memvar_seeds memvar_fuzz)"

"$bin/memvar_seeds" "$out/seeds"

cd "$out"
exec "$bin/memvar_fuzz" -max_total_time="$seconds" -max_len=8192 -print_final_stats=1 \
  -artifact_prefix="$out/artifacts/" "$out/corpus" "$out/seeds"
