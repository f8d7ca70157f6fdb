#!/usr/bin/env bash
# A screenshot of the preview window as a person sees it: a virtual X
# server (Xvfb) with a small window manager that maximises windows, the
# preview of a few recorded pages (bench_preview_open), the screen taken by
# ImageMagick's import while the window stands idle.
# Usage: scripts/preview-shot.sh [png] [pages]   (default /tmp/preview_shots/preview.png, 3)
set -euo pipefail
cd "$(dirname "$0")/.."
png="${1:-/tmp/preview_shots/preview.png}"
pages="${2:-3}"
mkdir -p "$(dirname "$png")"
bash scripts/build.sh >/dev/null
work="$(mktemp -d /tmp/tarvelon-shot-XXXXXX)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/TARVELON"
xvfb-run -a -s "-screen 0 1366x768x24" bash -c '
  matchbox-window-manager -use_titlebar no & wm=$!
  sleep 1
  QT_QPA_PLATFORM=xcb ./build/bench/bench_preview_open "$1" "$2" 60 8 3 "$3" >/dev/null
  kill "$wm"' shot "$work" "$pages" "$png"
echo "$png"
