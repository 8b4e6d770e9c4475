#!/usr/bin/env bash
# Starts the explorer in a real X server (under_xvfb.sh's) with no configuration file,
# checks that it writes the default file and opens a window titled
# "Zavel Explorer - Клуб", and saves a screenshot of the screen.
set -euo pipefail
explorer="$1"
work="$2"
rm -rf "$work"; mkdir -p "$work"

explorer_pid=""
cleanup() {
  [ -n "$explorer_pid" ] && kill "$explorer_pid" 2>/dev/null || true
}
trap cleanup EXIT
xdpyinfo >/dev/null 2>&1 || { echo "no X server: run under under_xvfb.sh"; exit 1; }

QT_QPA_PLATFORM=xcb "$explorer" --config "$work/config.ini" >"$work/explorer.log" 2>&1 &
explorer_pid=$!

title="Zavel Explorer - Клуб"
found=""
for _ in $(seq 300); do
  if xwininfo -root -tree 2>/dev/null | grep -F "\"$title\"" >/dev/null; then found=1; break; fi
  kill -0 "$explorer_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$found" ]; then
  echo "no window titled '$title' appeared"; cat "$work/explorer.log"; exit 1
fi

expected=$'[Security]\nShowFiles=1\nShowHiddenObjects=1\nAccesedPath=\n[Personalization]\nClubName=Клуб'
if [ "$(cat "$work/config.ini")" != "$expected" ]; then
  echo "config.ini differs from the default:"; cat "$work/config.ini"; exit 1
fi
if command -v import >/dev/null 2>&1; then
  import -window root "$work/screenshot.png" 2>/dev/null || true
fi
echo "window '$title' shown; screenshot in $work/screenshot.png"
