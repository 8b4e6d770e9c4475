#!/usr/bin/env bash
# The real explorer against names a hostile visitor tries, with the keyboard
# and the mouse through the X server (xdotool) and a clipboard filled by
# another program (xclip). One fixture: WORK/club, the administrator's root,
# holding a file whose name is not UTF-8 (Latin-1 "caf\351.txt").
# Results are read from the disk and from the messages the program prints
# (ZAVEL_AUTO_DISMISS_DIALOGS=1 prints each message and dismisses it).
#   under_xvfb.sh hostile_names_check.sh EXPLORER WORK-DIR
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/explorer_window.sh"
explorer="$1"
work="$2"
rm -rf "$work"
club="$work/club"
mkdir -p "$club"
latin="$(printf 'caf\351.txt')"
decoded="$(printf 'caf\357\277\275.txt')" # what the decoded name would write back
echo l >"$club/$latin"
printf '[Security]\nShowFiles=1\nShowHiddenObjects=1\nAccesedPath=%s\n[Personalization]\nClubName=Имена\n' \
  "$club" >"$work/config.ini"

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  [ -n "${xclip_pid:-}" ] && kill "$xclip_pid" 2>/dev/null || true
  return 0
}
trap cleanup EXIT
xdpyinfo >/dev/null 2>&1 || { echo "no X server: run under under_xvfb.sh" >&2; exit 1; }

log="$work/explorer.log"
: >"$log"
QT_QPA_PLATFORM=xcb ZAVEL_AUTO_DISMISS_DIALOGS=1 "$explorer" --config "$work/config.ini" >>"$log" 2>&1 &
pids+=($!)
explorer_window "Zavel Explorer - Имена" "${pids[-1]}" >/dev/null || { echo "no explorer window"; cat "$log"; exit 1; }

# Places in the window of 790 x 600 at the screen's corner.
list_background="600 400"
new_folder_button="305 34"

failures=0
fail() {
  echo "FAIL [$1]: $2" >&2
  import -window root "$work/$1.png" 2>/dev/null || true
  sed 's/^/    /' "$log" >&2
  ls -b "$club" | sed 's/^/    club: /' >&2
  failures=$((failures + 1))
}
said() { grep -qF -- "$1" "$log"; }
messages() { grep -c '^\[\(warning\|error\|question\|information\)\]' "$log" || true; }
settle() { for _ in $(seq 50); do "$@" && return 0; sleep 0.1; done; return 1; }
click_at() { xdotool mousemove $1 $2 sleep 0.2 click 1 sleep 0.3; }
focus_list() { click_at $list_background; }
text_from_another_program() { # TEXT
  [ -n "${xclip_pid:-}" ] && kill "$xclip_pid" 2>/dev/null || true
  printf '%s' "$1" | xclip -selection clipboard -i &
  xclip_pid=$!
  sleep 0.3
}

# --- what the visitor does and what must follow ---

# F2 then Enter on the Latin-1 name, nothing changed: nothing is renamed.
focus_list
xdotool type --delay 80 "caf"
sleep 0.8 # the list's type-ahead selects the file
xdotool key F2
sleep 0.8 # the editor opens
xdotool key Return
sleep 1
[ -e "$club/$latin" ] || fail unchanged-rename "the file with the Latin-1 name is gone"
[ -e "$club/$decoded" ] && fail unchanged-rename "the name was written back decoded (its byte \\351 lost)"
[ "$(messages)" -eq 0 ] && [ -z "$(grep -F 'переименовать' "$log" || true)" ] || fail unchanged-rename "a message was shown"
: >"$log"

# Only the extension edited: the unchanged part keeps its byte.
focus_list
xdotool type --delay 80 "caf"
sleep 0.8 # the list's type-ahead selects the file
xdotool key F2
sleep 0.8 # the editor opens
xdotool key End BackSpace BackSpace BackSpace
xdotool type --delay 80 "doc"
xdotool key Return
sleep 1
settle test -e "$club/$(printf 'caf\351.doc')" || fail extension-rename "no caf\\351.doc after editing the extension"
[ -e "$club/$(printf 'caf\357\277\275.doc')" ] && fail extension-rename "the unchanged part lost its byte"
: >"$log"

# A new folder whose name gets a pasted line break: refused with the reason,
# and no folder of two lines.
text_from_another_program $'nl1\nnl2'
click_at $new_folder_button
sleep 0.5
xdotool key ctrl+a ctrl+v
sleep 0.3
xdotool key Return
settle said "Имя не может содержать управляющие символы (здесь: перевод строки)" \
  || fail new-folder-line-break "no refusal of a name with a line break"
[ -n "$(find "$club" -mindepth 1 -name '*
*')" ] && fail new-folder-line-break "a folder with a line break in its name was made"
[ -d "$club/Новая папка" ] || fail new-folder-line-break "the new folder lost its name"
: >"$log"

if [ "$failures" -ne 0 ]; then
  echo "$failures case(s) failed" >&2
  exit 1
fi
echo "every hostile name was kept or refused as it should be"
