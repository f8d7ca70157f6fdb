#!/usr/bin/env bash
# Builds the fuzz target of the batch runner's reader (a dry run) with clang's
# libFuzzer (address and undefined-behaviour sanitizers) and runs it for the
# given seconds.
# Usage: scripts/fuzz-batch.sh [seconds]   (default 60)
# Crashing inputs are left in build-fuzz/batch/artifacts/.
set -euo pipefail
seconds="${1:-60}"
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/build-fuzz/batch"
mkdir -p "$out/seeds" "$out/corpus" "$out/artifacts"
bin="$(bash "$root/scripts/fuzz-build.sh" batch_fuzz)"

# The batches the system writes, with their arguments.
seed() { printf "$2" > "$out/seeds/$1"; }
seed mdp '\001C:\\TARVELON\\TEMPORAL\\REPOEMPR.TXT\000COPY %%1 LPT2\r\n\032'
seed txt '\001C:\\TARVELON\\TEMPORAL\\REPOEMPR.TXT\000NOTEPAD %%1\r\n\032'
seed lnk '\002\\TARVELON\\INSTALAR\\Tarvelon.lnk\000/home/u/Escritorio/Tarvelon.desktop\000COPY %%1 %%2\032'
seed mixed '\003a b\000"c"\000$(x);y\000@copy "%%1" com1:\nREM x\r\nnotepad.exe %%3\r\nCOPY %%%%1 %%9 lpt3\r\n'

cd "$out"
exec "$bin/batch_fuzz" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 \
  -artifact_prefix="$out/artifacts/" "$out/corpus" "$out/seeds"
