# What the scripts that drive the real explorer through the accessibility
# interface share. Sourced after the script has set `explorer`, `work`,
# `outside` and `log`; it keeps the explorer's process id in `pid`.
#
#   atspi_session "$0" "$@"     first thing: re-runs the script on a
#                               session bus of its own (the accessibility
#                               bus the program joins) and checks the tools
#   start_explorer CONFIG TITLE starts the explorer on CONFIG and waits for
#                               its window (stopping the one before)
#   stop_explorer               ends it (also on exit)
#   outside_state               the outside folder: names, kinds, sizes,
#                               times, link targets and checksums
#   centre ROLE NAME [SECONDS]  the centre of an object found through AT-SPI
#   click_on / double_click_on ROLE NAME   clicks there with xdotool
atspi_here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=explorer_window.sh
source "$atspi_here/explorer_window.sh"
atspi_locate=(/usr/bin/python3 "$atspi_here/atspi_locate.py")
pid=""

atspi_session() {
  local script="$1"
  shift
  if [ -z "${ZAVEL_ATSPI_BUS:-}" ]; then
    exec env ZAVEL_ATSPI_BUS=1 dbus-run-session -- "$script" "$@"
  fi
  xdpyinfo >/dev/null 2>&1 || { echo "no X server: run under under_xvfb.sh" >&2; exit 1; }
  /usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "python3-pyatspi is missing" >&2; exit 1; }
}

outside_state() {
  (cd "$outside" && find . -printf '%p %y %s %T@ %l\n' | sort && find . -type f -exec md5sum {} + | sort)
}

stop_explorer() {
  if [ -n "$pid" ]; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  pid=""
}
trap stop_explorer EXIT

start_explorer() { # CONFIG TITLE
  stop_explorer
  XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb \
    "$explorer" --config "$1" >"$log" 2>&1 &
  pid=$!
  explorer_window "$2" "$pid" >/dev/null || { echo "no explorer window"; cat "$log"; exit 1; }
}

centre() { "${atspi_locate[@]}" "$pid" "$1" "$2" "${3:-15}"; }
click_on() { # ROLE NAME
  local place
  place=$(centre "$1" "$2") || return 1
  # shellcheck disable=SC2086
  xdotool mousemove $place sleep 0.2 click 1 sleep 0.3
}
double_click_on() { # ROLE NAME
  local place
  place=$(centre "$1" "$2") || return 1
  # shellcheck disable=SC2086
  xdotool mousemove $place sleep 0.2 click --repeat 2 --delay 80 1 sleep 0.5
}
