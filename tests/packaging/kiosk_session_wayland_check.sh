#!/usr/bin/env bash
# The Wayland kiosk session's script as a display manager runs it, with a
# stand-in for cage on PATH that reports what it was given: cage starts
# the explorer beside the script's ../../bin with --kiosk and the display
# manager's arguments, on Qt's Wayland plugin, in the desktop "Zavel"; the
# machine's keyboard layouts (/etc/default/keyboard, as an X server reads
# them) reach cage as xkbcommon's XKB_DEFAULT_* variables, and those the
# environment already sets are kept. Without cage the script says so.
#   kiosk_session_wayland_check.sh SESSION-SCRIPT WORK-DIR
set -euo pipefail
script="$1"
work="$2"
rm -rf "$work"
mkdir -p "$work/libexec/zavel-explorer" "$work/fake"
session="$work/libexec/zavel-explorer/zavel-kiosk-session-wayland"
cp "$script" "$session"
chmod +x "$session"
cat >"$work/fake/cage" <<'FAKE'
#!/bin/sh
printf '%s\n' "$@" >"$ZAVEL_TEST_REPORT.args"
env | grep -E '^(XKB_DEFAULT_|QT_QPA_PLATFORM=|XDG_CURRENT_DESKTOP=)' | sort >"$ZAVEL_TEST_REPORT.env"
FAKE
chmod +x "$work/fake/cage"
# The commands the script and the stand-in use, and no real cage.
mkdir -p "$work/tools"
for tool in sh dirname readlink sed tail env grep sort printf; do
  ln -s "$(command -v "$tool")" "$work/tools/$tool"
done
cat >"$work/keyboard" <<'KEYBOARD'
# KEYBOARD CONFIGURATION FILE
XKBMODEL="pc105"
XKBLAYOUT="us,ru"
XKBVARIANT=","
XKBOPTIONS="grp:alt_shift_toggle,grp_led:scroll"
BACKSPACE="guess"
KEYBOARD
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

run() { # NAME KEYBOARD-FILE [VAR=VALUE...] -- ARGS...
  local name="$1" keyboard="$2"
  shift 2
  local assignments=()
  while [ "$1" != "--" ]; do
    assignments+=("$1")
    shift
  done
  shift
  env -i PATH="$work/fake:$work/tools" ZAVEL_TEST_REPORT="$work/$name" ZAVEL_KEYBOARD_DEFAULTS="$keyboard" \
    "${assignments[@]}" "$session" "$@"
}

run layouts "$work/keyboard" XKB_DEFAULT_MODEL=kept -- --config "/srv/клуб/config.ini"
expected_args=$'-d\n--\n'"$work/libexec/zavel-explorer/../../bin/zavel-explorer"$'\n--kiosk\n--config\n/srv/клуб/config.ini'
[ "$(cat "$work/layouts.args")" = "$expected_args" ] || fail "cage's arguments: $(cat "$work/layouts.args")"
expected_env=$'QT_QPA_PLATFORM=wayland\nXDG_CURRENT_DESKTOP=Zavel\nXKB_DEFAULT_LAYOUT=us,ru\nXKB_DEFAULT_MODEL=kept\nXKB_DEFAULT_OPTIONS=grp:alt_shift_toggle,grp_led:scroll\nXKB_DEFAULT_VARIANT=,'
[ "$(cat "$work/layouts.env")" = "$expected_env" ] || fail "the environment cage got: $(cat "$work/layouts.env")"

# No keyboard file: xkbcommon's own defaults, nothing set.
run plain "$work/no-such-file" --
[ "$(cat "$work/plain.env")" = $'QT_QPA_PLATFORM=wayland\nXDG_CURRENT_DESKTOP=Zavel' ] \
  || fail "without a keyboard file: $(cat "$work/plain.env")"

# No cage: the script says what to install and fails.
rm "$work/fake/cage"
status=0
message="$(run missing "$work/keyboard" -- 2>&1)" || status=$?
[ "$status" -ne 0 ] || fail "without cage the script succeeded"
grep -q 'apt install cage' <<<"$message" || fail "without cage: $message"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "the Wayland session script starts cage with the explorer and the keyboard layouts"
