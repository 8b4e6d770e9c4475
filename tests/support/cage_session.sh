# What the scripts that start the real explorer under the Wayland kiosk
# compositor cage share (headless output, no keyboard or mouse). Sourced
# after the script has set `explorer`, `work` and `outside`.
#
#   cage_skip WHY                  says why and exits 77 (the test skips)
#   cage_requirements TOOL...      skips unless the tools and Qt's Wayland
#                                  plugin are there; cage refuses root, so
#                                  as root every start runs as nobody
#                                  (`as_user`), who must reach the fixture
#   cage_first_frame RUN PID       inside cage: waits (generously, nothing
#                                  is timed) until a screenshot of the
#                                  output holds more than its black, in
#                                  RUN/screen.png; true when it does
#   cage_run RUN FLAGS SECONDS ENV... -- COMMAND...
#                                  one start: RUN/runtime and RUN/home made
#                                  for it, COMMAND under `cage FLAGS` with
#                                  the headless backend and ENV, its output
#                                  in RUN/cage.log; skips when cage did not
#                                  start (COMMAND touches RUN/inside)
#   outside_state                  the outside folder: names, kinds, sizes,
#                                  times, link targets and checksums
#   fail WHY                       counts a failure in `failures`
as_user=()
failures=0

cage_skip() {
  echo "SKIPPED: $*"
  exit 77
}

cage_requirements() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 \
      || cage_skip "$tool is not installed (the Debian packages cage, xwayland, grim, imagemagick, dbus-daemon)"
  done
  compgen -G "/usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so" >/dev/null \
    || cage_skip "Qt's Wayland plugin is not installed (the Debian package qt6-wayland)"
  if [ "$(id -u)" -eq 0 ]; then
    command -v setpriv >/dev/null 2>&1 || cage_skip "cage refuses root and setpriv is missing"
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    "${as_user[@]}" test -x "$explorer" || cage_skip "the user nobody cannot run $explorer"
    chmod -R a+rX "$work"
  fi
}

cage_first_frame() {
  local run="$1" pid="$2"
  for _ in $(seq 1 300); do
    if grim "$run/screen.png" 2>>"$run/grim.log" \
      && [ "$(identify -format '%k' "$run/screen.png" 2>/dev/null || echo 0)" -gt 16 ]; then
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

cage_run() {
  local run="$1" flags="$2" seconds="$3"
  shift 3
  local environment=()
  while [ "$#" -gt 0 ] && [ "$1" != "--" ]; do
    environment+=("$1")
    shift
  done
  shift
  mkdir -p "$run/runtime" "$run/home"
  chmod 0700 "$run/runtime"
  if [ ${#as_user[@]} -gt 0 ]; then
    chown -R 65534:65534 "$run"
    [ ! -e "$run/config.ini" ] || chmod a+r "$run/config.ini"
  fi
  # shellcheck disable=SC2086 # the flags are words
  "${as_user[@]}" env HOME="$run/home" XDG_RUNTIME_DIR="$run/runtime" \
    WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    QT_QPA_PLATFORM=wayland ZAVEL_AUTO_DISMISS_DIALOGS=1 "${environment[@]}" \
    timeout "$seconds" cage $flags -- "$@" >"$run/cage.log" 2>&1 || true
  if [ ! -e "$run/inside" ]; then
    echo "cage did not start:"
    cat "$run/cage.log"
    cage_skip "cage cannot run here"
  fi
}

outside_state() {
  (cd "$outside" && find . -printf '%p %y %s %T@ %l\n' | sort && find . -type f -exec md5sum {} + | sort)
}

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
