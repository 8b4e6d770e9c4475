# Sourced by the scripts that need an X server of their own.
#
# start_xvfb GEOMETRY LOG: starts Xvfb on a display number that no other
# test of ours holds and no other server uses, waits until it answers,
# exports DISPLAY and sets XVFB_PID; false when none could be started.
#
# Each number is taken under a lock file held for as long as the server
# runs (its file descriptor is inherited by the server), so two tests
# starting at the same moment never try the same number: a server trying
# a number in use would remove the running server's socket on its way.
start_xvfb() {
  local geometry="$1" log="$2" n fd
  for n in $(seq 20 99); do
    exec {fd}>>"/tmp/zavel-test-display-$n.lock" || continue
    if ! flock -n "$fd" || [ -e "/tmp/.X$n-lock" ]; then
      exec {fd}>&-
      continue
    fi
    # -noreset: by default the server resets when its last client leaves,
    # and a program connecting during the reset cannot connect at all (the
    # check below is such a last client, and so is each window a test closes).
    Xvfb ":$n" -screen 0 "$geometry" -nolisten tcp -noreset >"$log" 2>&1 &
    XVFB_PID=$!
    exec {fd}>&- # the server holds the lock from here on
    export DISPLAY=":$n"
    for _ in $(seq 300); do
      xdpyinfo >/dev/null 2>&1 && return 0
      kill -0 "$XVFB_PID" 2>/dev/null || break
      sleep 0.1
    done
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
  done
  return 1
}
