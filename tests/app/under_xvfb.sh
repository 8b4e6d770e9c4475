#!/usr/bin/env bash
# Runs a command in a fresh Xvfb server of its own and gives its exit status.
# Xvfb picks a free display number itself (-displayfd), so servers of tests
# running side by side never share one, and a stale lock is no trap.
set -euo pipefail
log="$(mktemp)"
number="$(mktemp)"
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$number" >"$log" 2>&1 &
xvfb=$!
# The server is waited for after the kill: a server still shutting down
# when the next test starts would hold its display number's sockets while
# no longer holding its lock, and the next server could take that number.
trap 'kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; rm -f "$log" "$number"' EXIT
for _ in $(seq 300); do
  [ -s "$number" ] && break
  kill -0 "$xvfb" 2>/dev/null || { echo "Xvfb did not start:" >&2; cat "$log" >&2; exit 1; }
  sleep 0.1
done
[ -s "$number" ] || { echo "Xvfb gave no display number" >&2; cat "$log" >&2; exit 1; }
export DISPLAY=":$(head -1 "$number")"
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
"$@"
