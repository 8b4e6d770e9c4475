#!/usr/bin/env bash
# The Wayland kiosk as a visitor sees it: the real explorer with --kiosk
# under the compositor cage (headless output, no keyboard or mouse), its
# screen taken with grim and its window read through AT-SPI. The window
# must fill the output and carry no title bar of Qt's own — no minimise or
# close for the visitor: the window is as large as the screenshot, the
# menu bar stands in the top rows with "Файл" at their left, the club's
# title line below it, the status bar in the bottom rows, and nothing of
# the output's black shows anywhere at the edges. Run as the session runs
# cage (-d, decorations left to the compositor) and without -d (the
# explorer's own --kiosk turns Qt's decorations off). A control start
# with --fullscreen, where Qt draws its title bar under cage, shows that
# the checks see one. One fixture:
#   WORK/club     the administrator's root
#   WORK/outside  a folder beside it, which must stay as it was
#
# The headless output is turned (cage -r), so the compositor composes
# every frame. Unturned, a window that covers the whole output exactly —
# the kiosk's, with no decoration — is handed to the output as it is
# (direct scan-out), and the screenshot protocol of this wlroots then reads
# only black: the kiosk seemed to have no frame at all, now and then or
# every time. The turned output is 720 × 1280, the window the same.
# Needs cage, Xwayland, grim, ImageMagick, Qt's Wayland plugin, dbus and
# python3-pyatspi; skips (exit 77) where they are missing or cage cannot
# run. cage refuses to run as root, so as root every start runs as nobody.
#   hostile_kiosk_frame_check.sh EXPLORER WORK-DIR
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
inspect=(/usr/bin/python3 "$here/../support/atspi_inspect.py")
# shellcheck source=../support/cage_session.sh
source "$here/../support/cage_session.sh"

# ---- Inside cage, on a session bus of its own: start the explorer, wait
# until its window is on the screen and known to AT-SPI, then take both.
if [ "${1:-}" = "--inside" ]; then
  shift
  run="$1"
  shift
  : >"$run/inside"
  QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$@" >"$run/explorer.log" 2>&1 &
  pid=$!
  title="$(sed -n 's/^ClubName=//p' "$run/config.ini")"
  # The frame is drawn once the screenshot holds more than the output's black.
  cage_first_frame "$run" "$pid" || true
  parts=("frame:Zavel Explorer - $title" "menu bar:" "status bar:")
  # Only the kiosk has the title line.
  case " $* " in *" --kiosk "*) parts+=("label:Zavel Explorer - $title") ;; esac
  for part in "${parts[@]}"; do
    "${inspect[@]}" extents "$pid" "${part%%:*}" "${part#*:}" 60 >"$run/${part%%:*}.box" 2>>"$run/atspi.log" || true
  done
  # The screen again, now that the window has surely drawn what AT-SPI read.
  grim "$run/screen.png" 2>>"$run/grim.log" || true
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
ln -s "$outside" "$club/to-outside"

cage_requirements cage Xwayland grim identify convert dbus-run-session
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || cage_skip "python3-pyatspi is not installed"
outside_before="$(outside_state)"

# start NAME CAGE-FLAGS ARGS...: one start under cage; its files in WORK/NAME.
start() {
  local name="$1" flags="$2"
  shift 2
  local run="$work/$name"
  mkdir -p "$run"
  printf '[Security]\nShowFiles=1\nAccesedPath=%s\n[Personalization]\nClubName=Рамка\n' "$club" >"$run/config.ini"
  cage_run "$run" "$flags" 180 -- dbus-run-session -- bash "$0" --inside "$run" "$explorer" --config "$run/config.ini" "$@"
}

# How many pixels of the region WxH+X+Y of the screenshot are dark (text,
# icons: under a quarter of full brightness).
dark_pixels() { # IMAGE GEOMETRY
  convert "$1" -crop "$2" +repage -colorspace Gray -threshold 25% -negate -format '%[fx:int(mean*w*h+0.5)]' info:
}
# How many pixels of the region are the output's black, which shows where
# no window covers it.
black_pixels() { # IMAGE GEOMETRY
  convert "$1" -crop "$2" +repage -colorspace Gray -threshold 1% -negate -format '%[fx:int(mean*w*h+0.5)]' info:
}
box_of() { cat "$1/$2.box" 2>/dev/null; } # RUN PART -> "X Y W H"

# judge NAME: the window of start NAME fills the output and has no title
# bar of Qt's; prints what it found to WORK/NAME/judged, returns 1 on the
# first thing that is not so.
judge() {
  local run="$work/$1" why=""
  local screen="$run/screen.png"
  [ -s "$screen" ] || { echo "no screenshot" >"$run/judged"; return 1; }
  local size width height
  size="$(identify -format '%w %h' "$screen")"
  read -r width height <<<"$size"
  [ "$(identify -format '%k' "$screen")" -gt 16 ] || why="no frame of the window reached the screen"
  local frame menu status title
  frame="$(box_of "$run" frame)"
  menu="$(box_of "$run" "menu bar")"
  status="$(box_of "$run" "status bar")"
  title="$(box_of "$run" label)"
  if [ -z "$why" ] && { [ -z "$frame" ] || [ -z "$menu" ] || [ -z "$status" ]; }; then
    why="AT-SPI did not report the window, its menu bar and its status bar: $(cat "$run/atspi.log" 2>/dev/null)"
  fi
  if [ -z "$why" ]; then
    local fx fy fw fh mx my mw mh sx sy sw sh
    read -r fx fy fw fh <<<"$frame"
    read -r mx my mw mh <<<"$menu"
    read -r sx sy sw sh <<<"$status"
    if [ "$fw $fh" != "$width $height" ]; then
      why="the window is ${fw}x${fh}, the output ${width}x${height}"
    elif [ "$my" -ne 0 ] || [ $((sy + sh)) -ne "$height" ]; then
      why="the menu bar starts at row $my, the status bar ends at row $((sy + sh)) of $height"
    # "Файл" at the menu bar's left: dark text where the window says its
    # menu bar is. A title bar of Qt's own would stand there instead, the
    # window's content below it, its buttons at the right.
    elif [ "$(dark_pixels "$screen" "60x${mh}+0+0")" -lt 20 ]; then
      why="no menu text at the top left of the screen (a title bar above the window?)"
    elif [ "$(dark_pixels "$screen" "80x${mh}+$((width - 80))+0")" -gt 0 ]; then
      why="something dark at the top right of the screen, where a title bar's buttons stand"
    elif [ -n "$title" ] && read -r _ ty _ th <<<"$title" \
      && [ "$(dark_pixels "$screen" "$((width / 2))x${th}+$((width / 4))+${ty}")" -lt 20 ]; then
      why="no club title in the line below the menu bar"
    else
      local edge
      for edge in "${width}x1+0+0" "${width}x1+0+$((height - 1))" "1x${height}+0+0" "1x${height}+$((width - 1))+0"; do
        if [ "$(black_pixels "$screen" "$edge")" -gt 0 ]; then
          why="the output's black shows at the edge $edge"
          break
        fi
      done
    fi
  fi
  echo "screen ${width}x${height}; window $frame; menu bar $menu; status bar $status; club title $title; ${why:-fills the output, no title bar}" \
    >"$run/judged"
  echo "$why" >"$run/why"
  [ -z "$why" ]
}

# The kiosk as the session starts it (cage -d), and with cage drawing
# nothing of its own either way (no -d): no title bar, the whole output.
start kiosk-session "-d -r" --kiosk
start kiosk-plain "-r" --kiosk
# The control: an ordinary full-screen window, whose title bar Qt draws.
start control-fullscreen "-r" --fullscreen

for name in kiosk-session kiosk-plain; do
  judge "$name" || fail "$name: $(cat "$work/$name/judged")"
  echo "$name: $(cat "$work/$name/judged")"
  if grep -qE '^\[(information|warning|error|question)\] ' "$work/$name/explorer.log"; then
    fail "$name: a message was shown: $(grep -E '^\[' "$work/$name/explorer.log")"
  fi
done
# It must fail for what a title bar does (the window shorter than the
# output, moved down, something in the top rows), not for want of a frame.
if judge control-fullscreen; then
  fail "control-fullscreen: the checks saw no title bar where Qt draws one: $(cat "$work/control-fullscreen/judged")"
elif grep -qE '^(no screenshot|no frame|AT-SPI did not)' "$work/control-fullscreen/why"; then
  fail "control-fullscreen: not judged: $(cat "$work/control-fullscreen/judged")"
fi
echo "control-fullscreen: $(cat "$work/control-fullscreen/judged")"

[ "$(outside_state)" = "$outside_before" ] || fail "the outside folder changed"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s); the files are in $work"
  exit 1
fi
echo "the Wayland kiosk fills the output, without a title bar of Qt's"
