#!/usr/bin/env bash
# Takes the README's pictures of the main window: the explorer under Xvfb,
# rooted at a sample folder, captured once its drawing has settled.
#   scripts/screenshot.sh [--thumbnails] [EXPLORER] [OUTPUT.png]
# Plain: the folder "Игры", OUTPUT defaulting to docs/images/main-window.png.
# --thumbnails: a folder "Фото" of pictures, the thumbnail button clicked,
# OUTPUT defaulting to docs/images/thumbnails.png.
# EXPLORER defaults to build-release/app/zavel-explorer (./scripts/run.sh builds it).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
thumbnails=""
if [ "${1:-}" = "--thumbnails" ]; then
  thumbnails=1
  shift
fi
explorer="$(realpath "${1:-$here/build-release/app/zavel-explorer}")"
default_output="$here/docs/images/main-window.png"
[ -n "$thumbnails" ] && default_output="$here/docs/images/thumbnails.png"
output="$(realpath -m "${2:-$default_output}")"

work="$(mktemp -d)"
xvfb=""
explorer_pid=""
cleanup() {
  [ -n "$explorer_pid" ] && kill "$explorer_pid" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

if [ -n "$thumbnails" ]; then
  root="$work/Фото"
  mkdir -p "$root/Турнир 2024"
  convert -size 640x400 plasma:orange-red "$root/Закат.jpg"
  convert -size 480x640 plasma:green-skyblue "$root/Лес.jpg"
  convert -size 640x360 gradient:skyblue-navy "$root/Море.png"
  convert -size 500x500 pattern:checkerboard -scale 400% "$root/Шахматы.png"
  convert -size 600x400 plasma:fractal "$root/Клуб.jpg"
  convert -size 640x480 radial-gradient:yellow-purple "$root/Неон.jpg"
  echo "Фотографии с турниров клуба." >"$root/readme.txt"
else
  root="$work/Игры"
  mkdir -p "$root/Counter-Strike/cstrike" "$root/Quake/id1" "$root/Сохранения/quake"
  echo "Добро пожаловать в клуб." >"$root/readme.txt"
  echo "Не удаляйте чужие сохранения." >"$root/правила клуба.txt"
fi
printf '[Security]\nShowFiles=1\nShowHiddenObjects=1\nAccesedPath=%s\n[Personalization]\nClubName=Клуб\n' \
  "$root" >"$work/config.ini"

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

if [ -n "$thumbnails" ]; then
  # The thumbnail button: 107 px from the left of the toolbar panel, which
  # lies under the menu bar; y 40 is inside the button for any menu bar of
  # 13 to 37 pixels.
  sleep 1
  xdotool mousemove --window "$window" 119 40 click 1
  xdotool mousemove --window "$window" 600 10 # no hover highlight in the picture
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
