#!/usr/bin/env bash
# Builds the DBF table reader fuzz target with clang's libFuzzer (address and
# undefined-behaviour sanitizers) and runs it for the given seconds.
# Usage: scripts/fuzz-dbf.sh [seconds]   (default 60)
# Crashing inputs are left in build-fuzz/dbf-artifacts/.
set -euo pipefail
seconds="${1:-60}"
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/build-fuzz"
mkdir -p "$out/dbf-seeds" "$out/dbf-corpus" "$out/dbf-artifacts"
bin="$(bash "$root/scripts/fuzz-build.sh" dbf_seeds dbf_fuzz)"

"$bin/dbf_seeds" "$out/dbf-seeds"

cd "$out"
exec "$bin/dbf_fuzz" -max_total_time="$seconds" -max_len=16384 -print_final_stats=1 \
  -artifact_prefix="$out/dbf-artifacts/" "$out/dbf-corpus" "$out/dbf-seeds"
