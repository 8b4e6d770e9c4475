# The explorer's window in a test's X server, found and placed with xdotool.
# Sourced by the scripts that drive the real program.
#
#   window=$(explorer_window TITLE-PATTERN PID [WIDTH HEIGHT])
# waits up to 60 s, while PID runs, for a window whose name matches
# TITLE-PATTERN (a regular expression, as xdotool's --name takes), moves it
# to the screen's corner at WIDTH x HEIGHT (790 x 600 unless given), lets it
# settle and prints its id; fails when none appears.
explorer_window() {
  local pattern="$1" pid="$2" width="${3:-790}" height="${4:-600}" id=""
  for _ in $(seq 600); do
    id=$(xdotool search --name "$pattern" 2>/dev/null | head -1 || true)
    [ -n "$id" ] && break
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  [ -n "$id" ] || return 1
  xdotool windowmove "$id" 0 0 windowsize "$id" "$width" "$height"
  sleep 1.5
  echo "$id"
}
