#!/usr/bin/env bash
# Builds fuzz targets and seed programs of tests/fuzz with clang into
# build-fuzz/cmake (the project configured with TARVELON_FUZZ on, without the
# tests and the benchmarks); prints the folder that holds them.
# Usage: scripts/fuzz-build.sh TARGET...
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-fuzz/cmake"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DTARVELON_FUZZ=ON -DBUILD_TESTING=OFF -DTARVELON_BENCH=OFF >/dev/null
cmake --build "$build" -j"${JOBS:-$(nproc)}" --target "$@" >/dev/null
echo "$build/tests/fuzz"
