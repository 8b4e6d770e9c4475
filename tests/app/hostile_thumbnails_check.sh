#!/usr/bin/env bash
# The real explorer's thumbnail view against a visitor who tries to see a
# picture from outside the root, or to hang the program: shortcuts to a
# picture outside (absolute, and relative ones that climb out), an SVG whose
# <image> names that picture, and 16 SVGs whose <image> names a fifo. The
# thumbnail button is clicked through the X server (xdotool); results are
# read from the window (a screenshot), from the thumbnail cache the program
# writes (a private XDG_CACHE_HOME) and from the process table.
#   WORK/club, WORK/pipes  the administrator's root of each run
#   WORK/outside           beside them, which must stay as it was
#   under_xvfb.sh hostile_thumbnails_check.sh EXPLORER WORK-DIR
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/explorer_window.sh"
explorer="$1"
work="$2"
rm -rf "$work"
club="$work/club"
pipes="$work/pipes"
outside="$work/outside"
mkdir -p "$club/common" "$pipes" "$outside" "$work/home"
export HOME="$work/home" XDG_CACHE_HOME="$work/cache"

# The outside picture is magenta, which nothing else on the screen is; the
# pictures inside are blue.
convert -size 120x90 xc:'#ff00ff' "$outside/secret.png"
convert -size 120x90 xc:'#0000ff' "$club/own.png"
convert -size 120x90 xc:'#0000ff' "$club/common/tex.png"
convert -size 120x90 xc:'#0000ff' "$pipes/own.png"
mkdir -p "$work/common"
convert -size 120x90 xc:'#ff00ff' "$work/common/tex.png"
mkfifo "$outside/pipe.png"
ln -s "$outside/secret.png" "$club/stick.png"     # brought on a stick
ln -s ../outside/secret.png "$club/climb.png"     # relative, one level out
ln -s ../common/tex.png "$club/moved.png"         # was a/b/tex.png -> ../../common/tex.png before its folder moved up
ln -s common/tex.png "$club/mine.png"             # stays inside: still shown
svg() { # HREF: a 120 x 90 document whose <image> covers it
  printf '<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="120" height="90">'
  printf '<image x="0" y="0" width="120" height="90" xlink:href="%s"/></svg>\n' "$1"
}
svg "$outside/secret.png" >"$club/drawing.svg"
svg "../outside/secret.png" >"$club/relative.svg"
for i in $(seq -w 1 16); do
  svg "$outside/pipe.png" >"$pipes/pipe$i.svg"
done
config() { # ROOT NAME
  printf '[Security]\nShowFiles=1\nShowHiddenObjects=0\nAccesedPath=%s\n[Personalization]\nClubName=%s\n' "$1" "$2" \
    >"$work/config.ini"
}

# What the outside folder holds, with sizes, times and contents (the fifo
# is listed, never read).
outside_state() {
  (cd "$outside" && find . -printf '%p %y %s %T@ %l\n' | sort && find . -type f -exec md5sum {} + | sort)
}
outside_before="$(outside_state)"

pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  # A reader stuck on the fifo is let go.
  [ -p "$outside/pipe.png" ] && timeout 1 sh -c ": >'$outside/pipe.png'" 2>/dev/null || true
}
trap cleanup EXIT
xdpyinfo >/dev/null 2>&1 || { echo "no X server: run under under_xvfb.sh" >&2; exit 1; }

failures=0
fail() { echo "FAIL [$1]: $2" >&2; failures=$((failures + 1)); }
log="$work/explorer.log"

# The cache entry of a file (its URI's MD5; the names need no escaping).
entry_of() { echo "$XDG_CACHE_HOME/thumbnails/normal/$(printf 'file://%s' "$1" | md5sum | cut -d' ' -f1).png"; }
wait_for_entry() { # PATH
  for _ in $(seq 300); do
    [ -s "$(entry_of "$1")" ] && return 0
    sleep 0.1
  done
  return 1
}
start() { # ROOT NAME
  config "$1" "$2"
  QT_QPA_PLATFORM=xcb ZAVEL_AUTO_DISMISS_DIALOGS=1 "$explorer" --config "$work/config.ini" >>"$log" 2>&1 &
  pid=$!
  explorer_window "Zavel Explorer - $2" "$pid" >/dev/null || { echo "no explorer window"; cat "$log"; exit 1; }
  # The thumbnail button in a window of 790 x 600 at the screen's corner.
  xdotool mousemove 118 34 sleep 0.2 click 1
}
# Файл → Выход with the mouse and the keyboard.
quit_by_menu() {
  xdotool mousemove 20 10 sleep 0.2 click 1 sleep 0.5 key Down sleep 0.2 key Return
}
gone_within() { # SECONDS
  for _ in $(seq $(($1 * 10))); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  return 1
}

# ---- Shortcuts and an SVG leading outside: never drawn, never cached.
start "$club" "Эскизы"
wait_for_entry "$club/own.png" || fail "own.png" "the picture inside was never shown"
wait_for_entry "$club/mine.png" || fail "mine.png" "a shortcut that stays inside was never shown"
sleep 1 # the remaining requests come back with the same batch or just after
import -window root "$work/screen.png"
convert "$work/screen.png" -crop 560x520+225+55 +repage "$work/list.png"
magenta="$(convert "$work/list.png" -fx 'r>0.8&&g<0.2&&b>0.8 ? 1 : 0' -format '%[fx:int(mean*w*h)]' info:)"
[ "$magenta" -eq 0 ] || fail "window" "$magenta pixels of the outside picture in the list (see $work/screen.png)"
blue="$(convert "$work/list.png" -fx 'b>0.8&&r<0.2&&g<0.2 ? 1 : 0' -format '%[fx:int(mean*w*h)]' info:)"
[ "$blue" -gt 2000 ] || fail "window" "only $blue pixels of the pictures inside in the list (see $work/screen.png)"
for name in stick.png climb.png moved.png drawing.svg relative.svg; do
  [ ! -e "$(entry_of "$club/$name")" ] || fail "$name" "a cache entry was written for it"
done
# (Failure entries, which name what gave no picture, are not counted.)
entries="$(find "$XDG_CACHE_HOME" -path '*/thumbnails/fail' -prune -o -type f -name '*.png' -print | wc -l)"
[ "$entries" -eq 2 ] || fail "cache" "$entries entries, not those of own.png and mine.png"
quit_by_menu
gone_within 10 || fail "exit" "the program was still running 10 s after Файл → Выход"
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true

# ---- 16 SVGs naming a fifo: the other pictures still come, and the
# program ends within seconds of its window closing.
start "$pipes" "Трубы"
wait_for_entry "$pipes/own.png" || fail "pipes" "the picture beside the SVGs was never shown"
quit_by_menu
if ! gone_within 10; then
  fail "pipes" "the program was still running 10 s after Файл → Выход"
fi
cleanup
pid=""
window="$(xdotool search --name "Zavel Explorer - Трубы" 2>/dev/null | head -1 || true)"
[ -z "$window" ] || fail "pipes" "the window is still there"

[ "$(outside_state)" = "$outside_before" ] || fail "outside" "the folder outside the root changed"

if [ "$failures" -gt 0 ]; then
  sed 's/^/    /' "$log" >&2
  exit 1
fi
echo "hostile thumbnails: all cases passed"
