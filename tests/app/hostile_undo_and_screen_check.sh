#!/usr/bin/env bash
# The real explorer when the disk or the screen is not what the visitor
# expects:
#   locked    run as the unprivileged user nobody, Delete on a file in a
#             folder that account cannot write says why in a message and
#             deletes nothing (CI runs as root, which may write anywhere)
#   vanished  the folder the list shows is removed by another program: the
#             list goes to the nearest folder that still exists and the
#             status bar says «Папка «…» больше не существует»
#   screen    at QT_SCALE_FACTOR=2 on a 1920 x 1080 screen the window, as
#             it places itself, lies wholly on the screen, its status bar too
# Items are found through the accessibility interface (AT-SPI) and clicked
# at their centres by xdotool from this process; the case as nobody, whose
# program cannot join this process's session bus, aims at the list's
# background instead. Results are read from the disk and the window.
# Fixture:
#   WORK/club     the administrator's root (a.txt, sub/inner/deep.txt)
#   WORK/outside  a folder beside it, which must stay byte for byte as it was
#   ZAVEL_XVFB_SCREEN=1920x1080x24 under_xvfb.sh hostile_undo_and_screen_check.sh EXPLORER WORK-DIR
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
explorer="$1"
work="$2"
club="$work/club"
outside="$work/outside"
log="$work/explorer.log"
source "$here/../support/atspi_session.sh"
atspi_session "$0" "$@"
failures=0
skipped=0
visitor_tree=""
nobody_pid=""
cleanup() {
  stop_explorer
  if [ -n "$nobody_pid" ]; then
    kill "$nobody_pid" 2>/dev/null || true
    wait "$nobody_pid" 2>/dev/null || true
  fi
  [ -n "$visitor_tree" ] && rm -rf "$visitor_tree"
  return 0
}
trap cleanup EXIT

start_case() { # NAME [ENV...]
  local name="$1"
  shift
  stop_explorer
  rm -rf "$work"
  mkdir -p "$club/sub/inner" "$outside" "$work/data"
  echo a >"$club/a.txt"
  echo deep >"$club/sub/inner/deep.txt"
  echo o >"$outside/o.txt"
  printf '[Security]\nShowFiles=0\nAccesedPath=%s\n[Personalization]\nClubName=%s\n' "$club" "$name" >"$work/config.ini"
  outside_before="$(outside_state)"
}

fail() {
  echo "FAIL [$1]: $2" >&2
  import -window root "$work/../hostile-undo-screen-$1.png" 2>/dev/null || true
  sed 's/^/    /' "$log" >&2 2>/dev/null || true
  failures=$((failures + 1))
}
settle() { for _ in $(seq 100); do "$@" && return 0; sleep 0.1; done; return 1; }
check_outside() {
  [ "$(outside_state)" = "$outside_before" ] || fail "$1" "the outside folder changed"
}
# What a screen reader reads of the window: every object, its texts too.
window_reads() { /usr/bin/python3 "$here/../support/atspi_inspect.py" dump "$pid"; }
reads_text() { window_reads 2>/dev/null | grep -F -- "$1" >/dev/null; }

# --- vanished: the shown folder removed from outside ---
start_case vanished
start_explorer "$work/config.ini" "Zavel Explorer - vanished"
double_click_on "*" "sub" || fail vanished "sub not found in the list"
double_click_on "*" "inner" || fail vanished "inner not found in the list"
centre "*" "deep.txt" >/dev/null || fail vanished "the list did not open inner"
rm -rf "$club/sub/inner" # another program
settle reads_text "Папка «inner» больше не существует" \
  || fail vanished "the status bar does not say that inner no longer exists"
# The list shows sub, the nearest folder still there: inner is gone from
# it, and sub's own items are what it holds (none, here).
centre "*" "deep.txt" 1 >/dev/null && fail vanished "the list still shows the removed folder's files"
centre "*" "a.txt" 1 >/dev/null && fail vanished "the list went up to the root, not to the nearest folder"
settle test -d "$club/sub" || fail vanished "sub itself went"
echo fresh >"$club/sub/fresh.txt" # sub is what the list shows: a new file there appears
centre "*" "fresh.txt" 15 >/dev/null || fail vanished "the list does not show sub"
check_outside vanished

# --- screen: a large scale factor on a full-HD screen ---
start_case screen
read -r screen_w screen_h < <(xdpyinfo | awk '/dimensions:/ { split($2, d, "x"); print d[1], d[2] }')
if [ "$screen_w" != 1920 ] || [ "$screen_h" != 1080 ]; then
  fail screen "the X server's screen is ${screen_w}x${screen_h}, not 1920x1080 (ZAVEL_XVFB_SCREEN)"
else
  XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb \
    QT_SCALE_FACTOR=2 "$explorer" --config "$work/config.ini" >"$log" 2>&1 &
  pid=$!
  window=""
  for _ in $(seq 600); do
    window=$(xdotool search --name "Zavel Explorer - screen" 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    sleep 0.1
  done
  if [ -z "$window" ]; then
    fail screen "no window appeared"
  else
    sleep 1.5 # placed and laid out; no window manager moves it
    eval "$(xdotool getwindowgeometry --shell "$window")" # X Y WIDTH HEIGHT
    echo "the window at QT_SCALE_FACTOR=2: ${WIDTH}x${HEIGHT} at $X,$Y"
    if [ "$X" -lt 0 ] || [ "$Y" -lt 0 ] || [ $((X + WIDTH)) -gt 1920 ] || [ $((Y + HEIGHT)) -gt 1080 ]; then
      fail screen "the window (${WIDTH}x${HEIGHT} at $X,$Y) does not lie inside the 1920x1080 screen"
    fi
    # Its bottom line, where the drag and folder hints appear, is on the screen.
    # Qt 6.4 reports AT-SPI rectangles in its logical pixels (half the
    # screen's here); either way the bar's middle is in the window's lower
    # half, on the screen.
    if place=$(centre "status bar" ""); then
      read -r px py <<<"$place"
      on_screen=""
      for scale in 1 2; do
        sy=$((py * scale))
        [ $((px * scale)) -lt 1920 ] && [ "$sy" -lt 1080 ] && [ "$sy" -gt $((Y + HEIGHT / 2)) ] \
          && [ "$sy" -lt $((Y + HEIGHT)) ] && on_screen=yes
      done
      [ -n "$on_screen" ] || fail screen "the status bar is not at the bottom of the window on the screen ($place)"
    else
      fail screen "no status bar showing"
    fi
    centre "*" "a.txt" >/dev/null || fail screen "the list's a.txt is not showing"
  fi
  stop_explorer
  check_outside screen
fi

# --- locked: Delete in a folder the account cannot write, as nobody ---
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null \
  && setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups test -x "$explorer"; then
  visitor_tree="$(mktemp -d /tmp/zavel-hostile-undo.XXXXXX)"
  chmod 0755 "$visitor_tree"
  mkdir -p "$visitor_tree/club" "$visitor_tree/home"
  echo "the administrator's" >"$visitor_tree/club/rules.txt"
  chmod 0755 "$visitor_tree/club"
  chmod 0644 "$visitor_tree/club/rules.txt"
  chown nobody "$visitor_tree/home"
  printf '[Security]\nShowFiles=0\nAccesedPath=%s\n[Personalization]\nClubName=locked\n' "$visitor_tree/club" \
    >"$visitor_tree/config.ini"
  chmod 0644 "$visitor_tree/config.ini"
  QT_QPA_PLATFORM=xcb ZAVEL_AUTO_DISMISS_DIALOGS=1 \
    setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups \
    env HOME="$visitor_tree/home" XDG_RUNTIME_DIR= XDG_DATA_HOME= XDG_CONFIG_HOME= XDG_CACHE_HOME= \
    "$explorer" --config "$visitor_tree/config.ini" >"$visitor_tree/out" 2>"$visitor_tree/err" &
  nobody_pid=$!
  if ! explorer_window "Zavel Explorer - locked\$" "$nobody_pid" 790 600 >/dev/null; then
    fail locked "no window appeared"
  else
    # The list's background (the root holds one file), then every item and Delete.
    xdotool mousemove 620 420 sleep 0.3 click 1 sleep 0.5 key ctrl+a sleep 0.3 key Delete
    settle grep -q "rules.txt" "$visitor_tree/err" \
      || { sed 's/^/    /' "$visitor_tree/err" >&2; fail locked "no message named rules.txt"; }
    sleep 1 # whatever the program would still do
    [ "$(cat "$visitor_tree/club/rules.txt" 2>/dev/null)" = "the administrator's" ] \
      || fail locked "rules.txt was deleted or changed"
    [ -z "$(find "$visitor_tree/home" -name 'rules.txt*' 2>/dev/null)" ] || fail locked "rules.txt reached the Trash"
    echo "as nobody, the message was:"
    sed 's/^/    /' "$visitor_tree/err"
  fi
  kill "$nobody_pid" 2>/dev/null || true
  wait "$nobody_pid" 2>/dev/null || true
  nobody_pid=""
else
  echo "skipped: locked (needs root, setpriv, and an explorer nobody may run)"
  skipped=$((skipped + 1))
fi

stop_explorer
if [ "$failures" -ne 0 ]; then
  echo "$failures case(s) failed" >&2
  exit 1
fi
echo "the locked file stayed, the list followed its vanished folder, the window fits the screen ($skipped skipped)"
