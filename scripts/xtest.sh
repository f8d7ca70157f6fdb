#!/usr/bin/env bash
# Runs a test program's cases on a virtual X server (Xvfb) with a small window
# manager, on the xcb platform, one process per case, so that its screens get
# real mouse and key events (xdotool). Screenshots go to $XTEST_SHOTS.
# Usage: scripts/xtest.sh <test program> [gtest filter]
set -euo pipefail
program="$1"
filter="${2:-*}"
export XTEST_SHOTS="${XTEST_SHOTS:-/tmp/xtest_shots}"
mkdir -p "$XTEST_SHOTS"
xvfb-run -a -s "-screen 0 1366x768x24" bash -c '
  matchbox-window-manager -use_titlebar no & wm=$!
  sleep 1
  status=0
  for t in $("$1" --gtest_list_tests --gtest_filter="$2" | awk "/^[^ ]/ {suite=\$1} /^  / {print suite \$1}"); do
    QT_QPA_PLATFORM=xcb "$1" --gtest_filter="$t" || status=1
  done
  kill "$wm"
  exit $status' xtest "$program" "$filter"
