#!/usr/bin/env bash
# Starts a virtual X server on a free display, runs bench_startup on two builds, stops the server.
# Usage: bench/startup/run.sh BENCH_STARTUP BEFORE_QUINDLE AFTER_QUINDLE [ROUNDS [SHOT_DIR]]
set -euo pipefail
bench="$1"; shift
display=""
for n in $(seq 90 140); do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || { display=":$n"; break; }
done
[ -n "$display" ] || { echo "no free X display" >&2; exit 1; }
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
DISPLAY="$display" "$bench" "$@"
