#!/usr/bin/env bash
# Builds the fuzz target of a report's masked settings restore with clang's
# libFuzzer (address and undefined-behaviour sanitizers) and runs it for the
# given seconds.
# Usage: scripts/fuzz-reporest.sh [seconds]   (default 60)
# Crashing inputs are left in build-fuzz/reporest/artifacts/.
set -euo pipefail
seconds="${1:-60}"
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/build-fuzz/reporest"
mkdir -p "$out/seeds" "$out/corpus" "$out/artifacts"
bin="$(bash "$root/scripts/fuzz-build.sh" reporest_seeds reporest_fuzz)"

"$bin/reporest_seeds" "$out/seeds"

cd "$out"
exec "$bin/reporest_fuzz" -max_total_time="$seconds" -max_len=8192 -print_final_stats=1 \
  -artifact_prefix="$out/artifacts/" "$out/corpus" "$out/seeds"
