#!/usr/bin/env bash
# The kiosk session from an unpacked package, in a real X server (Xvfb)
# with no window manager, as a display manager starts it:
#  - the session's command becomes the explorer, which covers the screen
#    with the configured root and club name, and the session ends (status 0)
#    when the explorer's window is closed;
#  - with a root folder that does not exist the session ends with a
#    non-zero status after naming the path, instead of leaving a blank screen;
#  - with no root folder (the packaged file as it is) the session ends the
#    same way, unless AllowUnrestricted=1 says visitors may go anywhere.
#   package_kiosk_session.sh PACKAGE.deb WORK-DIR CLOSE-WINDOW
set -euo pipefail
deb="$1"
work="$2"
close_window="$3"
rm -rf "$work"; mkdir -p "$work/home"
root="$work/root"
dpkg-deb -x "$deb" "$root"
session_command="$root/usr/libexec/zavel-explorer/zavel-kiosk-session"
explorer="$root/usr/bin/zavel-explorer"
fail() { echo "FAIL: $*" >&2; [ -f "$work/session.err" ] && cat "$work/session.err" >&2; exit 1; }

# An X server on a display number no other test holds.
# shellcheck source=../support/start_xvfb.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/start_xvfb.sh"
XVFB_PID=""
session=""
cleanup() {
  [ -n "$session" ] && kill "$session" 2>/dev/null || true
  if [ -n "$XVFB_PID" ]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true # gone before the next test's server starts
  fi
}
trap cleanup EXIT
start_xvfb 1024x768x24 "$work/xvfb.log" || fail "Xvfb did not start"

# A display manager's session knows no test settings.
start_session() {
  env -u QT_QPA_PLATFORM HOME="$work/home" ZAVEL_AUTO_DISMISS_DIALOGS=1 \
    "$session_command" >"$work/session.out" 2>"$work/session.err" &
  session=$!
}
# Waits (generously) for the session to end; its exit status goes to $status.
wait_for_session_end() {
  for _ in $(seq 1200); do
    kill -0 "$session" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$session" 2>/dev/null && fail "the session did not end"
  status=0
  wait "$session" || status=$?
  session=""
}

games="$work/Игры"
mkdir -p "$games/Quake"
title="Zavel Explorer - Киоск"
printf '[Security]\nShowFiles=1\nShowHiddenObjects=1\nAccesedPath=%s\n[Personalization]\nClubName=Киоск\n' \
  "$games" >"$root/usr/bin/config.ini"
start_session

window=""
for _ in $(seq 1200); do
  window="$(xwininfo -root -tree 2>/dev/null | grep -F "\"$title\"" | awk '{print $1}' | head -n1 || true)"
  [ -n "$window" ] && break
  kill -0 "$session" 2>/dev/null || break
  sleep 0.1
done
[ -n "$window" ] || fail "no window titled '$title' appeared"

# The session's command is the explorer itself, its one program.
[ "$(readlink -f "/proc/$session/exe")" = "$(readlink -f "$explorer")" ] \
  || fail "the session's process is $(readlink -f "/proc/$session/exe"), not the explorer"

# The window covers the screen (it may take its size after it appears).
geometry=""
for _ in $(seq 600); do
  geometry="$(xwininfo -id "$window" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF}
    /Width:/{w=$NF} /Height:/{h=$NF} /Map State:/{m=$NF} END{print x","y" "w"x"h" "m}')"
  [ "$geometry" = "0,0 1024x768 IsViewable" ] && break
  sleep 0.1
done
[ "$geometry" = "0,0 1024x768 IsViewable" ] || fail "the window is at $geometry, not over the whole screen"
if command -v import >/dev/null 2>&1; then
  sleep 1 # only for the picture: let the panes draw
  import -window root "$work/kiosk.png" 2>/dev/null || true
fi

"$close_window" "$window"
wait_for_session_end
[ "$status" -eq 0 ] || fail "the session ended with status $status after its window closed"

# A root that does not exist ends the session.
missing="$work/Игры/нет такой папки"
printf '[Security]\nAccesedPath=%s\n[Personalization]\nClubName=Киоск\n' "$missing" >"$root/usr/bin/config.ini"
start_session
wait_for_session_end
[ "$status" -ne 0 ] || fail "the session ended with status 0 although its root is missing"
grep -qF "$missing" "$work/session.err" || fail "the message does not name the path"
if xwininfo -root -tree | grep -qF "\"$title\""; then fail "a window was left on the screen"; fi

# No root folder: the packaged file as installed keeps the session closed.
cp "$root/etc/zavel-explorer/config.ini" "$root/usr/bin/config.ini"
start_session
wait_for_session_end
[ "$status" -ne 0 ] || fail "the session ended with status 0 although no root folder is set"
grep -qF "AllowUnrestricted=1" "$work/session.err" || fail "the message does not tell how to allow it"
if xwininfo -root -tree | grep -qF "\"Zavel Explorer - "; then fail "a window was left on the screen"; fi

echo "the kiosk session shows the explorer over the whole screen and ends with it"
