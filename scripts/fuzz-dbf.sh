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
sources=("$root"/platform/runtime/*.cpp)
# The extractor needs minizip and nothing of it is fuzzed here.
for i in "${!sources[@]}"; do if [[ ${sources[$i]} == */zip.cpp ]]; then unset "sources[$i]"; fi; done
flags=(-std=c++20 -g -O1 -fno-omit-frame-pointer -I"$root")

clang++ "${flags[@]}" "$root/tests/fuzz/dbf_seeds.cpp" "${sources[@]}" -o "$out/dbf_seeds"
"$out/dbf_seeds" "$out/dbf-seeds"

clang++ "${flags[@]}" -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  "$root/tests/fuzz/dbf_fuzz.cpp" "${sources[@]}" -o "$out/dbf_fuzz"

cd "$out"
exec ./dbf_fuzz -max_total_time="$seconds" -max_len=16384 -print_final_stats=1 \
  -artifact_prefix="$out/dbf-artifacts/" "$out/dbf-corpus" "$out/dbf-seeds"
