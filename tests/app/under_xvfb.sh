#!/usr/bin/env bash
# Runs a command in a fresh Xvfb server of its own and gives its exit status.
set -euo pipefail
display=":$((500 + RANDOM % 400))"
log="$(mktemp)"
Xvfb "$display" -screen 0 1280x900x24 -nolisten tcp >"$log" 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; rm -f "$log"' EXIT
export DISPLAY="$display"
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
"$@"
