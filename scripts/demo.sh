#!/usr/bin/env bash
# Sets up the machine, builds, lays down a demonstration installation under a
# drive root (by default demo/c in the project) and starts the launcher on it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
export TARVELON_DRIVE="${TARVELON_DRIVE:-$PWD/demo/c}"
mkdir -p "$TARVELON_DRIVE"
./build/tools/mkdemo "$TARVELON_DRIVE"
exec ./build/launcher/launcher
