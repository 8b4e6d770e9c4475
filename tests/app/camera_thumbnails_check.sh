#!/usr/bin/env bash
# A visitor opens a folder of camera photos and clicks the thumbnail
# button: photos with an embedded thumbnail that still shows them are shown
# from it, the others from the photo itself; what was shown is read from
# the freedesktop cache the program wrote (size and colour of each entry)
# and from the window (the colours on the screen).
#   ZAVEL_CAMERA_PHOTOS=zavel-test-camera-photos under_xvfb.sh camera_thumbnails_check.sh EXPLORER WORK-DIR
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/explorer_window.sh"
explorer="$1"
work="$2"
make_photos="${ZAVEL_CAMERA_PHOTOS:?the photo maker zavel-test-camera-photos}"
rm -rf "$work"
club="$work/club"
mkdir -p "$club" "$work/home"
"$make_photos" "$club"
printf '[Security]\nShowFiles=1\nShowHiddenObjects=0\nAccesedPath=%s\n[Personalization]\nClubName=Фото\n' \
  "$club" >"$work/config.ini"
export HOME="$work/home" XDG_CACHE_HOME="$work/cache"

pid=""
cleanup() { [ -n "$pid" ] && kill "$pid" 2>/dev/null || true; }
trap cleanup EXIT
xdpyinfo >/dev/null 2>&1 || { echo "no X server: run under under_xvfb.sh" >&2; exit 1; }

log="$work/explorer.log"
QT_QPA_PLATFORM=xcb ZAVEL_AUTO_DISMISS_DIALOGS=1 "$explorer" --config "$work/config.ini" >"$log" 2>&1 &
pid=$!
explorer_window "Zavel Explorer - Фото" "$pid" >/dev/null || { echo "no explorer window"; cat "$log"; exit 1; }

# The thumbnail button in a window of 790 x 600 at the screen's corner.
xdotool mousemove 118 34 sleep 0.2 click 1

# The cache entry of a photo: the MD5 of its URI (the names need no escaping).
entry_of() { echo "$XDG_CACHE_HOME/thumbnails/normal/$(printf 'file://%s' "$club/$1" | md5sum | cut -d' ' -f1).png"; }
for _ in $(seq 100); do
  ready=1
  for photo in camera.jpg camera-turned.jpg cropped-later.jpg plain.jpg; do
    [ -s "$(entry_of "$photo")" ] || ready=0
  done
  [ "$ready" = 1 ] && break
  sleep 0.1
done
sleep 0.5
import -window root "$work/screen.png"

failures=0
fail() { echo "FAIL [$1]: $2" >&2; failures=$((failures + 1)); }
# The colour of one pixel as "R G B" (0-255).
pixel() { convert "$1" -format '%[fx:int(255*p{'"$2"','"$3"'}.r)] %[fx:int(255*p{'"$2"','"$3"'}.g)] %[fx:int(255*p{'"$2"','"$3"'}.b)]' info:; }
# Whether "R G B" is near the colour named by a rough test.
is_colour() { # NAME "R G B"
  read -r r g b <<<"$2"
  case "$1" in
    green) [ "$g" -gt 80 ] && [ "$r" -lt 60 ] && [ "$b" -lt 60 ] ;;
    red) [ "$r" -gt 180 ] && [ "$g" -lt 60 ] && [ "$b" -lt 60 ] ;;
    blue) [ "$b" -gt 180 ] && [ "$r" -lt 60 ] && [ "$g" -lt 60 ] ;;
  esac
}

# Each photo: the cache entry's size, and its colour near the top left
# corner and at the middle of its bottom edge (a dark band left there
# would show at either).
while read -r photo size colour; do
  entry="$(entry_of "$photo")"
  if [ ! -s "$entry" ]; then fail "$photo" "no cache entry written"; continue; fi
  got="$(identify -format '%wx%h' "$entry")"
  [ "$got" = "$size" ] || fail "$photo" "cache entry is $got, not $size"
  w="${got%x*}"; h="${got#*x}"
  for at in "3 3" "$((w / 2)) $((h - 3))"; do
    seen="$(pixel "$entry" $at)"
    is_colour "$colour" "$seen" || fail "$photo" "cache entry at ($at) is ($seen), not $colour"
  done
done <<'TABLE'
camera.jpg 128x85 green
camera-turned.jpg 85x128 green
cropped-later.jpg 128x128 red
plain.jpg 128x85 blue
TABLE

# The window shows them: the list's area holds all three colours.
convert "$work/screen.png" -crop 560x520+225+55 +repage "$work/list.png"
count_colour() { # NAME
  case "$1" in
    green) expr='g>0.3&&r<0.25&&b<0.25' ;;
    red) expr='r>0.7&&g<0.25&&b<0.25' ;;
    blue) expr='b>0.7&&r<0.25&&g<0.25' ;;
  esac
  convert "$work/list.png" -fx "$expr ? 1 : 0" -format '%[fx:int(mean*w*h)]' info:
}
for colour in green red blue; do
  n="$(count_colour "$colour")"
  [ "$n" -gt 2000 ] || fail "window" "only $n $colour pixels in the list (see $work/screen.png)"
done

if [ "$failures" -gt 0 ]; then
  sed 's/^/    /' "$log" >&2
  exit 1
fi
echo "camera thumbnails: all cases passed"
