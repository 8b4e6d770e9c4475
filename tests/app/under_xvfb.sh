#!/usr/bin/env bash
# Runs a command in a fresh Xvfb server of its own and gives its exit status.
# The display number is one no other test holds (tests/support/start_xvfb.sh),
# so servers of tests running side by side never touch each other.
set -euo pipefail
# shellcheck source=../support/start_xvfb.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/start_xvfb.sh"
log="$(mktemp)"
XVFB_PID=""
# The server is waited for after the kill, so it is gone when the next test starts.
stop_xvfb() {
  if [ -n "$XVFB_PID" ]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
  fi
  rm -f "$log"
}
trap stop_xvfb EXIT
# ZAVEL_XVFB_SCREEN gives another screen (WIDTHxHEIGHTxDEPTH) to a test that needs one.
start_xvfb "${ZAVEL_XVFB_SCREEN:-1280x900x24}" "$log" || { echo "Xvfb did not start:" >&2; cat "$log" >&2; exit 1; }
"$@"
