#!/usr/bin/env bash
# The installed program as a visitor meets it: the real zavel-explorer in
# its own X server, the mouse moved by xdotool (XTest). The first icon of
# the list's default view is pressed and dragged into another program's
# window, which must receive the folder's path.
#   under_xvfb.sh real_explorer_drag.sh EXPLORER DROP_PROBE WORK_DIR
set -euo pipefail
explorer="$1"
probe="$2"
work="$3"
rm -rf "$work"; mkdir -p "$work/root/inbox"
echo x > "$work/root/plain.txt"
printf '[Security]\nShowFiles=1\nShowHiddenObjects=1\nAccesedPath=%s\n' "$work/root" > "$work/config.ini"

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT
xdpyinfo >/dev/null 2>&1 || { echo "no X server: run under under_xvfb.sh"; exit 1; }

QT_QPA_PLATFORM=xcb "$explorer" --config "$work/config.ini" >"$work/explorer.log" 2>&1 &
pids+=($!)
QT_QPA_PLATFORM=xcb "$probe" "$work/probe.out" 900 100 370 400 >"$work/probe.log" 2>&1 &
pids+=($!)

window=""
for _ in $(seq 300); do
  window=$(xdotool search --name "Zavel Explorer - " 2>/dev/null | head -1 || true)
  [ -n "$window" ] && xdotool search --name "drop-probe" >/dev/null 2>&1 && break
  sleep 0.1
done
[ -n "$window" ] || { echo "no explorer window"; cat "$work/explorer.log"; exit 1; }
xdotool windowmove "$window" 0 0 windowsize "$window" 790 860
sleep 1.5

# The list's first icon ("inbox": folders come first) in the icon style,
# pressed, moved past the drag distance and over the probe's window.
xdotool mousemove 271 75 sleep 0.3 mousedown 1 sleep 0.3 \
  mousemove 281 85 sleep 0.3 mousemove 296 100 sleep 0.3 \
  mousemove 700 300 sleep 0.3 mousemove 1000 300 sleep 0.3 mousemove 1100 300 sleep 0.5 \
  mouseup 1
for _ in $(seq 50); do [ -s "$work/probe.out" ] && break; sleep 0.1; done
if ! grep -q "inbox" "$work/probe.out" 2>/dev/null; then
  echo "no drag reached the other program"
  import -window root "$work/screen.png" 2>/dev/null || true
  cat "$work/explorer.log"
  exit 1
fi
[ -d "$work/root/inbox" ] || { echo "the folder left the root"; exit 1; }
# Under a root the other program is offered a copy only (1), never a move.
if ! head -1 "$work/probe.out" | grep -qx "drop 1 offered 1"; then
  echo "the other program was offered more than a copy: $(head -1 "$work/probe.out")"
  exit 1
fi
echo "a drag of the list's first icon reached another program: $(head -2 "$work/probe.out" | tr '\n' ' ')"
