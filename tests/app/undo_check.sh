#!/usr/bin/env bash
# The real explorer taking a visitor's mistakes back with Ctrl+Z: a file
# moved to the Trash comes back with its content, a rename and a move go
# back, and an undo after someone else changed the disk refuses with a
# message and changes nothing. Items and buttons are found through the
# accessibility interface (AT-SPI), clicked at the centre of their
# rectangles by xdotool from this process; results are read from the disk
# and the window. One fixture:
#   WORK/club     the administrator's root (a.txt, the folder sub)
#   WORK/outside  a folder beside it, which must stay byte for byte as it was
#   under_xvfb.sh undo_check.sh EXPLORER WORK-DIR
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
explorer="$1"
work="$2"
club="$work/club"
outside="$work/outside"
log="$work/explorer.log"
source "$here/../support/atspi_session.sh"
atspi_session "$0" "$@"
failures=0


start_case() {
  stop_explorer
  rm -rf "$work"
  mkdir -p "$club/sub" "$outside" "$work/data"
  echo "a's own words" >"$club/a.txt"
  echo o >"$outside/o.txt"
  printf '[Security]\nShowFiles=0\nShowHiddenObjects=1\nAccesedPath=%s\n[Personalization]\nClubName=Отмена\n' \
    "$club" >"$work/config.ini"
  outside_before="$(outside_state)"
  start_explorer "$work/config.ini" "Zavel Explorer - Отмена"
}

fail() {
  echo "FAIL [$1]: $2" >&2
  import -window root "$work/../undo-$1.png" 2>/dev/null || true
  sed 's/^/    /' "$log" >&2
  failures=$((failures + 1))
}
# Every step waits for its effect for up to 30 s: a loaded machine makes
# the check slower, never wrong.
settle() { for _ in $(seq 300); do "$@" && return 0; sleep 0.1; done; return 1; }
# A click on the list's item NAME, once the item has the keyboard focus:
# the keys that follow go to the list.
focus_list_item() { # NAME
  click_on "list item" "$1" \
    && /usr/bin/python3 "$here/../support/atspi_inspect.py" focused "$pid" "list item" "$1" 30
}
check_outside() {
  [ "$(outside_state)" = "$outside_before" ] || fail "$1" "the outside folder changed"
}
content_is() { [ -f "$1" ] && [ "$(cat "$1")" = "$2" ]; }

# --- a file moved to the Trash comes back with its content ---
start_case
click_on "*" "a.txt" || fail trash "a.txt not found in the list"
xdotool key Delete
click_on "push button" "Да" || fail trash "no question before the trash"
settle test ! -e "$club/a.txt" || fail trash "a.txt was not trashed"
focus_list_item sub || fail trash "sub in the list did not take the focus"
xdotool key ctrl+z
settle content_is "$club/a.txt" "a's own words" || fail trash "a.txt did not come back with its content"
[ -z "$(ls -A "$work/data/Trash/files" 2>/dev/null)" ] || fail trash "the Trash still holds it"
check_outside trash

# --- a rename goes back ---
start_case
click_on "*" "a.txt" || fail rename "a.txt not found in the list"
xdotool key F2 sleep 0.5 key ctrl+a type --delay 60 "renamed.txt"
xdotool key Return
settle test -e "$club/renamed.txt" || fail rename "the rename did not happen"
xdotool key ctrl+z
settle content_is "$club/a.txt" "a's own words" || fail rename "a.txt did not get its name back"
[ ! -e "$club/renamed.txt" ] || fail rename "renamed.txt is still there"

# --- a cut and paste goes back ---
start_case
click_on "*" "a.txt" || fail move "a.txt not found in the list"
xdotool key ctrl+x sleep 0.3
double_click_on "*" "sub" || fail move "sub not found in the list"
settle test -d "$club/sub" && sleep 0.5
xdotool key ctrl+v
settle test -e "$club/sub/a.txt" || fail move "the paste did not move a.txt into sub"
xdotool key ctrl+z
settle content_is "$club/a.txt" "a's own words" || fail move "a.txt did not go back"
[ ! -e "$club/sub/a.txt" ] || fail move "a.txt is still in sub"

# --- the disk changed since: the undo refuses and says why ---
start_case
click_on "*" "a.txt" || fail changed "a.txt not found in the list"
xdotool key Delete
click_on "push button" "Да" || fail changed "no question before the trash"
settle test ! -e "$club/a.txt" || fail changed "a.txt was not trashed"
echo "someone else's" >"$club/a.txt" # another program takes the place
sleep 0.8
focus_list_item sub || fail changed "sub in the list did not take the focus"
xdotool key ctrl+z
centre "*" "~Отменить нельзя" >/dev/null || fail changed "no message saying why nothing was taken back"
xdotool key Escape sleep 0.3
content_is "$club/a.txt" "someone else's" || fail changed "the new a.txt was touched"
[ -n "$(ls -A "$work/data/Trash/files" 2>/dev/null)" ] || fail changed "the trashed a.txt left the Trash"
check_outside changed

stop_explorer
if [ "$failures" -ne 0 ]; then
  echo "$failures case(s) failed" >&2
  exit 1
fi
echo "every mistake was taken back; the changed disk was left alone"
