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
sources=("$root"/platform/runtime/*.cpp)
for i in "${!sources[@]}"; do if [[ ${sources[$i]} == */zip.cpp ]]; then unset "sources[$i]"; fi; done
flags=(-std=c++20 -g -O1 -fno-omit-frame-pointer -I"$root")

clang++ "${flags[@]}" "$root/tests/fuzz/reporest_seeds.cpp" "${sources[@]}" -o "$out/reporest_seeds"
"$out/reporest_seeds" "$out/seeds"

clang++ "${flags[@]}" -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  "$root/tests/fuzz/reporest_fuzz.cpp" "$root/reports/reporest.cpp" "${sources[@]}" -o "$out/reporest_fuzz"

cd "$out"
exec ./reporest_fuzz -max_total_time="$seconds" -max_len=8192 -print_final_stats=1 \
  -artifact_prefix="$out/artifacts/" "$out/corpus" "$out/seeds"
