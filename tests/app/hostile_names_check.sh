#!/usr/bin/env bash
# The real explorer against names a hostile visitor tries, with the keyboard
# and the mouse through the X server (xdotool) and a clipboard filled by
# another program (xclip). Every step waits for what the one before it must
# have brought about, read through the accessibility interface (AT-SPI),
# from the disk or from the messages the program prints
# (ZAVEL_AUTO_DISMISS_DIALOGS=1 prints each message and dismisses it), so a
# loaded machine makes the check slower, never wrong. One fixture:
#   WORK/club     the administrator's root, holding a file whose name is
#                 not UTF-8 (Latin-1 "caf\351.txt")
#   WORK/outside  a folder beside it, which must stay byte for byte as it was
#   under_xvfb.sh hostile_names_check.sh EXPLORER WORK-DIR
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
explorer="$1"
work="$2"
club="$work/club"
outside="$work/outside"
log="$work/explorer.log"
source "$here/../support/atspi_session.sh"
atspi_session "$0" "$@"
inspect=(/usr/bin/python3 "$here/../support/atspi_inspect.py")

rm -rf "$work"
mkdir -p "$club" "$outside" "$work/data"
latin="$(printf 'caf\351.txt')"
decoded="$(printf 'caf\357\277\275.txt')" # the name as shown, and what writing it back would make
echo l >"$club/$latin"
echo o >"$outside/o.txt"
printf '[Security]\nShowFiles=1\nShowHiddenObjects=1\nAccesedPath=%s\n[Personalization]\nClubName=Имена\n' \
  "$club" >"$work/config.ini"
outside_before="$(outside_state)"

xclip_pid=""
stop_all() {
  [ -n "$xclip_pid" ] && kill "$xclip_pid" 2>/dev/null || true
  stop_explorer
}
trap stop_all EXIT
export ZAVEL_AUTO_DISMISS_DIALOGS=1
start_explorer "$work/config.ini" "Zavel Explorer - Имена"

list_pane=(list "Содержимое папки")
deadline=30 # seconds any one step may take on a loaded machine

failures=0
fail() {
  echo "FAIL [$1]: $2" >&2
  import -window root "$work/../names-$1.png" 2>/dev/null || true
  new_log | sed 's/^/    /' >&2
  ls -b "$club" | sed 's/^/    club: /' >&2
  failures=$((failures + 1))
}
# The log is read from a mark on, case by case (the program keeps writing
# at its own offset, so the file is not cut).
log_mark=0
mark_log() { log_mark=$(stat -c %s "$log"); }
new_log() { tail -c +"$((log_mark + 1))" "$log"; }
said() { new_log | grep -qF -- "$1"; }
messages() { new_log | grep -c '^\[\(warning\|error\|question\|information\)\]' || true; }
settle() { # COMMAND...: true once COMMAND is, within the deadline
  local until=$((SECONDS + deadline))
  until "$@"; do
    [ "$SECONDS" -lt "$until" ] || return 1
    sleep 0.1
  done
}

focused() { "${inspect[@]}" focused "$pid" "$1" "$2" "$deadline"; }
# The in-place editor takes the keyboard focus from the list (item views
# offer their editors to screen readers as the focus, not as children): it
# is open once the list, which had the focus, loses it.
editor_opened() { ! "${inspect[@]}" keeps-focus "$pid" "${list_pane[@]}" "$deadline"; }
# The status bar counts the list's selected items.
status_text() { "${inspect[@]}" children "$pid" "status bar" "" | awk -F'\t' '$1 == "label" { print $2 }'; }
status_is() { [ "$(status_text)" = "$1" ]; }
status_is_not() { # TEXT: the status bar read, and it says something else
  local text
  text=$(status_text) && [ "$text" != "$1" ]
}
one_selected="1 объект(ов) выделен(о)."

# A click on the list's empty ground (its items sit at its top left), then
# PREFIX typed: the list's type-ahead selects NAME, the list's only item.
select_by_typing() { # PREFIX NAME
  local place
  place=$(centre "${list_pane[@]}") || return 1
  # shellcheck disable=SC2086
  xdotool mousemove $place sleep 0.2 click 1
  focused "${list_pane[@]}" || return 1
  settle status_is_not "$one_selected" || return 1
  xdotool type --delay 80 "$1"
  settle status_is "$one_selected" || return 1
  focused "list item" "$2"
}
# TEXT on the clipboard, owned by another program, once it answers with it.
text_from_another_program() { # TEXT
  [ -n "$xclip_pid" ] && kill "$xclip_pid" 2>/dev/null || true
  # In the foreground (-quiet), so its end can be seen.
  printf '%s' "$1" | xclip -quiet -selection clipboard -i >>"$work/xclip.log" 2>&1 &
  xclip_pid=$!
  settle clipboard_holds "$1"
}
clipboard_holds() { [ "$(xclip -selection clipboard -o 2>/dev/null; echo .)" = "$1." ]; }

# --- what the visitor does and what must follow ---

# F2 then Enter on the Latin-1 name, nothing changed: nothing is renamed.
unchanged_rename() {
  select_by_typing "caf" "$decoded" || { fail unchanged-rename "the list's type-ahead did not select the file"; return; }
  xdotool key F2
  editor_opened || { fail unchanged-rename "F2 opened no editor"; return; }
  xdotool key Return
  # A rename, and any message about it, is done when the editor hands the
  # focus back to the list.
  focused "${list_pane[@]}" || fail unchanged-rename "Enter did not close the editor"
  [ -e "$club/$latin" ] || fail unchanged-rename "the file with the Latin-1 name is gone"
  [ -e "$club/$decoded" ] && fail unchanged-rename "the name was written back decoded (its byte \\351 lost)"
  [ "$(messages)" -eq 0 ] && ! said 'переименовать' || fail unchanged-rename "a message was shown"
}
mark_log
unchanged_rename

# Only the extension edited: the unchanged part keeps its byte.
extension_rename() {
  select_by_typing "caf" "$decoded" || { fail extension-rename "the list's type-ahead did not select the file"; return; }
  xdotool key F2
  editor_opened || { fail extension-rename "F2 opened no editor"; return; }
  xdotool key End BackSpace BackSpace BackSpace
  xdotool type --delay 80 "doc"
  xdotool key Return
  settle test -e "$club/$(printf 'caf\351.doc')" || fail extension-rename "no caf\\351.doc after editing the extension"
  [ -e "$club/$(printf 'caf\357\277\275.doc')" ] && fail extension-rename "the unchanged part lost its byte"
  focused "${list_pane[@]}" || fail extension-rename "Enter did not close the editor"
}
mark_log
extension_rename

# A new folder whose name gets a pasted line break: refused with the reason,
# and no folder of two lines.
line_break=$'nl1\nnl2'
# The pasted text, once more where the editor got none because the other
# program no longer held the clipboard when the editor asked (seen once on a
# machine building packages beside the tests): that is the other program's
# loss, not this program's; a paste of nothing while it still holds the text
# is a failure.
paste_line_break() {
  local attempt
  for attempt in 1 2; do
    mark_log
    xdotool key ctrl+a ctrl+v Return
    settle said_either "Имя не может содержать управляющие символы (здесь: перевод строки)" "Имя не может быть пустым" \
      || return 1
    said "Имя не может содержать управляющие символы" && return 0
    clipboard_holds "$line_break" && return 1
    echo "the other program lost the clipboard (its owner $(owner_state)); pasting once more" >&2
    text_from_another_program "$line_break" || return 1
    click_on "list item" "Новая папка" || return 1
    focused "list item" "Новая папка" || return 1
    xdotool key F2
    editor_opened || return 1
  done
  return 1
}
said_either() { said "$1" || said "$2"; }
owner_state() { kill -0 "$xclip_pid" 2>/dev/null && echo runs || echo "has ended"; }
new_folder_line_break() {
  text_from_another_program "$line_break" \
    || { fail new-folder-line-break "the other program's text did not reach the clipboard"; return; }
  focused "${list_pane[@]}" || { fail new-folder-line-break "the list is without the focus"; return; }
  click_on "push button" "Создать папку" || { fail new-folder-line-break "no new folder button"; return; }
  centre "list item" "Новая папка" "$deadline" >/dev/null \
    || { fail new-folder-line-break "the new folder did not appear in the list"; return; }
  editor_opened || { fail new-folder-line-break "the new folder's name was not opened for editing"; return; }
  paste_line_break \
    || fail new-folder-line-break "no refusal of a name with a line break (the clipboard holds \"$(xclip -selection clipboard -o 2>&1 | od -c | head -3)\", its owner $(owner_state))"
  [ -n "$(find "$club" -mindepth 1 -name '*
*')" ] && fail new-folder-line-break "a folder with a line break in its name was made"
  [ -d "$club/Новая папка" ] || fail new-folder-line-break "the new folder lost its name"
  # Told after the edit has closed: the keys go on to the folder that was
  # being named.
  focused "list item" "Новая папка" || fail new-folder-line-break "the folder lost the keyboard focus after the refusal"
}
mark_log
new_folder_line_break

[ "$(outside_state)" = "$outside_before" ] || fail outside "the outside folder changed"
stop_all
if [ "$failures" -ne 0 ]; then
  echo "$failures case(s) failed" >&2
  exit 1
fi
echo "every hostile name was kept or refused as it should be"
