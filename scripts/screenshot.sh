#!/usr/bin/env bash
# Takes the README's picture of the main window: the explorer under Xvfb,
# rooted at a sample folder "Игры", captured once its drawing has settled.
#   scripts/screenshot.sh [EXPLORER] [OUTPUT.png]
# EXPLORER defaults to build-release/app/zavel-explorer (./scripts/run.sh builds it),
# OUTPUT to docs/images/main-window.png.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
explorer="$(realpath "${1:-$here/build-release/app/zavel-explorer}")"
output="$(realpath -m "${2:-$here/docs/images/main-window.png}")"

work="$(mktemp -d)"
xvfb=""
explorer_pid=""
cleanup() {
  [ -n "$explorer_pid" ] && kill "$explorer_pid" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

games="$work/Игры"
mkdir -p "$games/Counter-Strike/cstrike" "$games/Quake/id1" "$games/Сохранения/quake"
echo "Добро пожаловать в клуб." >"$games/readme.txt"
echo "Не удаляйте чужие сохранения." >"$games/правила клуба.txt"
printf '[Security]\nShowFiles=1\nShowHiddenObjects=1\nAccesedPath=%s\n[Personalization]\nClubName=Клуб\n' \
  "$games" >"$work/config.ini"

display=":$((90 + RANDOM % 400))"
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
export DISPLAY="$display"
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

HOME="$work" QT_QPA_PLATFORM=xcb ZAVEL_AUTO_DISMISS_DIALOGS=1 ASAN_OPTIONS=detect_leaks=0 \
  "$explorer" --config "$work/config.ini" >"$work/explorer.log" 2>&1 &
explorer_pid=$!

title="Zavel Explorer - Клуб"
window=""
for _ in $(seq 300); do
  window="$(xwininfo -root -tree 2>/dev/null | grep -F "\"$title\"" | awk '{print $1}' | head -n1 || true)"
  [ -n "$window" ] && break
  kill -0 "$explorer_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$window" ]; then
  echo "no window titled '$title' appeared"; cat "$work/explorer.log"; exit 1
fi

# Capture until two captures in a row agree: the window has finished drawing.
previous=""
for n in $(seq 50); do
  sleep 0.2
  import -window "$window" "$work/shot-$n.png"
  if [ -n "$previous" ] && cmp -s <(convert "$previous" rgb:-) <(convert "$work/shot-$n.png" rgb:-); then
    mkdir -p "$(dirname "$output")"
    cp "$work/shot-$n.png" "$output"
    echo "screenshot in $output"
    exit 0
  fi
  previous="$work/shot-$n.png"
done
echo "the window kept changing; no screenshot taken"; exit 1
