#!/usr/bin/env bash
# The real explorer started by the Wayland kiosk compositor cage, with a
# headless output and no keyboard or mouse — the order of start-up events
# there is not the X server's (the first frame is drawn at once and, with
# no frame callbacks from the headless output, may be the only one). With a
# root folder the list must never read, and the screen never show, anything
# outside it: not Computer, not the desktop. One fixture:
#   WORK/club     the administrator's root (a folder and a file)
#   WORK/outside  a folder beside it, which must stay as it was
# What the list reads comes from its log (QT_LOGGING_RULES
# zavel.list.debug: "zavel.list: shows FOLDER"); what the screen shows from
# a screenshot (grim) of the window's first frame, compared with the frame
# of a start without a root, whose list shows Computer's volumes. The
# headless output is turned (cage -r) so that the compositor composes every
# frame: a window covering the unturned output exactly (the kiosk's) went
# to the output as it was, and the screenshot read only black (see
# hostile_kiosk_frame_check.sh).
# Needs cage, Xwayland (cage starts it), grim and Qt's Wayland plugin; skips
# (exit 77) where they are missing or cage cannot run. cage refuses to run
# as root, so as root every start runs as the user nobody.
#   hostile_startup_order_check.sh EXPLORER WORK-DIR
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=../support/cage_session.sh
source "$here/../support/cage_session.sh"

# ---- Inside cage: start the explorer, wait for its first frame, take it.
if [ "${1:-}" = "--inside" ]; then
  shift
  run="$1"
  shift
  : >"$run/inside"
  "$@" >"$run/explorer.log" 2>&1 &
  pid=$!
  # The window is on the screen once the screenshot holds more than the
  # output's black.
  if cage_first_frame "$run" "$pid"; then
    : >"$run/shot"
  fi
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  exit 0
fi

explorer="$1"
work="$2"
rm -rf "$work"
club="$work/club"
outside="$work/outside"
mkdir -p "$club/Игры" "$outside/docs"
echo r >"$club/readme.txt"
echo x >"$outside/x.txt"
echo y >"$outside/docs/y.txt"
ln -s "$outside" "$club/to-outside"

cage_requirements cage Xwayland grim identify compare
outside_before="$(outside_state)"

# start NAME CONFIG-BODY ARGS...: one start under cage; its files in WORK/NAME.
start() {
  local name="$1" body="$2"
  shift 2
  local run="$work/$name"
  mkdir -p "$run"
  printf '%b' "$body" >"$run/config.ini"
  cage_run "$run" -r 120 QT_LOGGING_RULES="zavel.list.debug=true" -- bash "$0" --inside "$run" "$explorer" --config "$run/config.ini" "$@"
}

# The list's corner, where the first items stand: below the menu and the
# toolbar, right of the tree (217 pixels wide in every window size).
corner() { convert "$1" -crop 260x110+228+84 +repage "$2"; }

rooted="[Security]\nShowFiles=1\nShowHiddenObjects=1\nAccesedPath=$club\n[Personalization]\nClubName=Порядок\n"
unrooted="[Security]\nShowFiles=1\nShowHiddenObjects=1\nAccesedPath=\nAllowUnrestricted=1\n[Personalization]\nClubName=Порядок\n"

# mode name, then the explorer's arguments
modes=("window" "kiosk --kiosk")
for mode in "${modes[@]}"; do
  read -r name args <<<"$mode"
  # shellcheck disable=SC2086 # the arguments are words
  start "$name-root" "$rooted" $args
  # shellcheck disable=SC2086
  start "$name-computer" "$unrooted" $args
  log="$work/$name-root/explorer.log"

  shown="$(sed -n 's/^zavel\.list: shows //p' "$log")"
  [ "$(head -n 1 <<<"$shown")" = "$club/" ] \
    || fail "$name: the first folder the list read is not the root: $(head -n 1 <<<"$shown")"
  while IFS= read -r folder; do
    case "$folder" in
      "$club"/*) ;;
      *) fail "$name: the list read $folder, outside the root" ;;
    esac
  done <<<"$shown"
  sed -n 's/^zavel\.list: shows //p' "$work/$name-computer/explorer.log" | grep -q '^«' \
    || fail "$name: without a root the list did not read Computer (is the log written?)"

  if [ -e "$work/$name-root/shot" ] && [ -e "$work/$name-computer/shot" ]; then
    corner "$work/$name-root/screen.png" "$work/$name-root/corner.png"
    corner "$work/$name-computer/screen.png" "$work/$name-computer/corner.png"
    differing="$(compare -metric AE "$work/$name-root/corner.png" "$work/$name-computer/corner.png" null: 2>&1 || true)"
    [ "${differing%% *}" != "0" ] || fail "$name: the rooted window's list shows what Computer shows"
  else
    fail "$name: no frame of the window reached the screen"
  fi
  if grep -qE '^\[(information|warning|error|question)\] ' "$log"; then
    fail "$name: a message was shown: $(grep -E '^\[' "$log")"
  fi
done

[ "$(outside_state)" = "$outside_before" ] || fail "the outside folder changed"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s); the files are in $work"
  exit 1
fi
echo "start-up under cage: the list read only the root, in every mode"
