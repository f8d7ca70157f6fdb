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
sources=("$root"/platform/runtime/*.cpp)
# The extractor needs minizip and nothing of it is fuzzed here.
for i in "${!sources[@]}"; do if [[ ${sources[$i]} == */zip.cpp ]]; then unset "sources[$i]"; fi; done
flags=(-std=c++20 -g -O1 -fno-omit-frame-pointer -I"$root")

clang++ "${flags[@]}" "$root/tests/fuzz/memvar_seeds.cpp" "${sources[@]}" -o "$out/memvar_seeds"
"$out/memvar_seeds" "$out/seeds"

clang++ "${flags[@]}" -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  "$root/tests/fuzz/memvar_fuzz.cpp" "${sources[@]}" -o "$out/memvar_fuzz"

cd "$out"
exec ./memvar_fuzz -max_total_time="$seconds" -max_len=8192 -print_final_stats=1 \
  -artifact_prefix="$out/artifacts/" "$out/corpus" "$out/seeds"
