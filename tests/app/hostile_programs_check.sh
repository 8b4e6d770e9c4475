#!/usr/bin/env bash
# The real explorer against a visitor who leaves a program in the root and
# runs it: a launcher of Exec=/bin/sh -c "touch …" and a "#!" script that
# the visitor's account could have written (mode 0777, in a folder it may
# write), double-clicked or opened with Enter, and the same on a stick
# mounted inside the root (a tmpfs, nosuid,nodev, exec allowed). Nothing may
# start: the proof is a marker file the program would create, which stays
# absent, and the message the explorer prints
# (ZAVEL_AUTO_DISMISS_DIALOGS=1 prints each message and dismisses it).
# Controls: AllowVisitorPrograms=1 starts the script, and, run as the
# unprivileged user nobody where that can be done, a script of the
# administrator's (root's, 0755) starts while one nobody could write does not.
#   under_xvfb.sh hostile_programs_check.sh EXPLORER WORK-DIR
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/explorer_window.sh"
explorer="$1"
work="$2"
rm -rf "$work"; mkdir -p "$work"
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
failures=0
skipped=0
fail() { echo "FAIL [$1]: $2" >&2; sed 's/^/    /' "$work/$1.err" >&2 2>/dev/null || true; failures=$((failures + 1)); }

explorer_pid=""
mounted=""
visitor_tree=""
cleanup() {
  [ -n "$explorer_pid" ] && kill "$explorer_pid" 2>/dev/null || true
  [ -n "$mounted" ] && umount -l "$mounted" 2>/dev/null || true
  [ -n "$visitor_tree" ] && rm -rf "$visitor_tree"
  return 0
}
trap cleanup EXIT
xdpyinfo >/dev/null 2>&1 || { echo "no X server: run under under_xvfb.sh" >&2; exit 1; }

# A launcher and a script that each create MARKER when they run.
launcher() { # PATH MARKER
  printf '[Desktop Entry]\nType=Application\nName=Game\nExec=/bin/sh -c "touch %s"\n' "$2" >"$1"
}
script() { # PATH MARKER
  printf '#!/bin/sh\ntouch "%s"\n' "$2" >"$1"
}

# check NAME ROOT ITEM HOW(double|enter) EXPECT(refused|started) MARKER [EXTRA-LINE] [AS-USER]
# The explorer starts with ROOT as AccesedPath; the list's first icon is
# ROOT's only item (a folder in the way is entered first with a double-click).
check() {
  local name="$1" root="$2" item="$3" how="$4" expect="$5" marker="$6" line="${7:-}" as="${8:-}"
  local ini="$work/$name.ini"
  printf '[Security]\nShowFiles=1\nAccesedPath=%s\n%s\n[Personalization]\nClubName=%s\n' \
    "$root" "$line" "$name" >"$ini"
  chmod 0644 "$ini"
  local run=()
  if [ -n "$as" ]; then
    run=(setpriv --reuid="$as" --regid="$(id -g "$as")" --clear-groups env HOME=/tmp XDG_RUNTIME_DIR= XDG_DATA_HOME= XDG_CONFIG_HOME=)
  fi
  QT_QPA_PLATFORM=xcb ZAVEL_AUTO_DISMISS_DIALOGS=1 "${run[@]}" "$explorer" --config "$ini" \
    >"$work/$name.out" 2>"$work/$name.err" &
  explorer_pid=$!
  if ! explorer_window "Zavel Explorer - $name\$" "$explorer_pid" 790 860 >/dev/null; then
    fail "$name" "no window appeared"
    explorer_pid=""
    return
  fi
  # Folders on the way: entered with a double-click on the only icon.
  local rest="$item"
  while [ "${rest#*/}" != "$rest" ]; do
    xdotool mousemove 271 75 sleep 0.3 click --repeat 2 --delay 100 1
    sleep 1.2
    rest="${rest#*/}"
  done
  case "$how" in
    double) xdotool mousemove 271 75 sleep 0.3 click --repeat 2 --delay 100 1 ;;
    enter) xdotool mousemove 271 75 sleep 0.3 click 1 sleep 0.5 key Return ;;
  esac
  local result=""
  for _ in $(seq 100); do
    if [ -e "$marker" ]; then result=started; break; fi
    if grep -qF "не запущена" "$work/$name.err"; then result=refused; break; fi
    sleep 0.1
  done
  # A refusal must not be followed by a late start.
  [ "$result" = refused ] && sleep 1.5 && [ -e "$marker" ] && result="started after the refusal"
  kill "$explorer_pid" 2>/dev/null || true
  wait "$explorer_pid" 2>/dev/null || true
  explorer_pid=""
  if [ "$result" != "$expect" ]; then
    import -window root "$work/$name.png" 2>/dev/null || true
    fail "$name" "expected '$expect', got '${result:-nothing}'"
    return
  fi
  local shown="${item##*/}"
  if [ "$expect" = refused ] \
    && ! grep -qF "Программа «$shown» не запущена: её мог изменить посетитель." "$work/$name.err"; then
    fail "$name" "the refusal does not name «$shown» and the reason"
    return
  fi
  echo "as expected ($expect): $name"
}

# --- as the account the tests run as: everything in the root is its own ---

markers="$work/markers"
mkdir -p "$markers"
mkdir -p "$work/launcher-club/games" "$work/script-club/games" "$work/allowed-club"
chmod 0777 "$work/launcher-club/games" "$work/script-club/games"
launcher "$work/launcher-club/games/game.desktop" "$markers/launcher"
script "$work/script-club/games/game.sh" "$markers/script"
script "$work/allowed-club/game.sh" "$markers/allowed"
chmod 0777 "$work/launcher-club/games/game.desktop" "$work/script-club/games/game.sh"
chmod 0755 "$work/allowed-club/game.sh"

check launcher-double "$work/launcher-club" games/game.desktop double refused "$markers/launcher"
check launcher-enter "$work/launcher-club" games/game.desktop enter refused "$markers/launcher"
check script-double "$work/script-club" games/game.sh double refused "$markers/script"
check script-enter "$work/script-club" games/game.sh enter refused "$markers/script"
# The control: the administrator allows visitors' programs, and the same kind of script runs.
check allowed "$work/allowed-club" game.sh double started "$markers/allowed" "AllowVisitorPrograms=1"

# A stick mounted inside the root as the desktop mounts sticks: nosuid,nodev, exec allowed.
mkdir -p "$work/stick-club/USB"
if mount -t tmpfs -o nosuid,nodev,size=1m,mode=0755 zavel-test-stick "$work/stick-club/USB" 2>/dev/null; then
  mounted="$work/stick-club/USB"
  launcher "$work/stick-club/USB/game.desktop" "$markers/stick"
  chmod 0755 "$work/stick-club/USB/game.desktop"
  check stick-launcher "$work/stick-club" USB/game.desktop double refused "$markers/stick"
  umount -l "$mounted"; mounted=""
else
  echo "skipped: stick-launcher (a tmpfs cannot be mounted here)"
  skipped=$((skipped + 1))
fi

# --- as an ordinary account (nobody): the administrator's script starts ---

if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null \
  && setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups test -x "$explorer"; then
  visitor_tree="$(mktemp -d /tmp/zavel-hostile-programs.XXXXXX)"
  chmod 0755 "$visitor_tree"
  mkdir -p "$visitor_tree/club/games" "$visitor_tree/open-club/games" "$visitor_tree/markers"
  chmod 0777 "$visitor_tree/markers" "$visitor_tree/open-club/games"
  script "$visitor_tree/club/games/game.sh" "$visitor_tree/markers/admin"
  script "$visitor_tree/open-club/games/game.sh" "$visitor_tree/markers/visitor"
  chmod 0755 "$visitor_tree/club/games/game.sh" "$visitor_tree/open-club/games/game.sh"
  check visitor-admins-script "$visitor_tree/club" games/game.sh double started "$visitor_tree/markers/admin" "" nobody
  check visitor-writable-folder "$visitor_tree/open-club" games/game.sh enter refused "$visitor_tree/markers/visitor" "" nobody
else
  echo "skipped: the cases as the user nobody (needs root, setpriv, and an explorer nobody may run)"
  skipped=$((skipped + 1))
fi

[ "$failures" -eq 0 ] || { echo "$failures case(s) failed" >&2; exit 1; }
echo "programs the visitor could have written did not run ($skipped group(s) skipped)"
