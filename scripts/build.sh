#!/usr/bin/env bash
# Configures and builds the project into build/.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVELON_WERROR=ON >/dev/null
cmake --build build -j"${JOBS:-$(nproc)}"
