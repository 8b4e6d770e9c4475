#!/usr/bin/env bash
# The real explorer's file commands when they cannot apply: each says why
# in a message box instead of doing nothing. Delete with nothing selected
# in the list, F2 on the tree's top-level node (the root); then the same
# toolbar button with a file selected still asks before it deletes.
# Items and buttons are found through the accessibility interface
# (AT-SPI), clicked at the centres of their rectangles by xdotool from this
# process; results are read from the disk and the window. One fixture:
#   WORK/club     the administrator's root (a.txt, the folder sub)
#   WORK/outside  a folder beside it, which must stay byte for byte as it was
#   under_xvfb.sh real_commands_check.sh EXPLORER WORK-DIR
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
  echo a >"$club/a.txt"
  echo o >"$outside/o.txt"
  printf '[Security]\nShowFiles=0\nAccesedPath=%s\n[Personalization]\nClubName=Команды\n' "$club" >"$work/config.ini"
  outside_before="$(outside_state)"
  start_explorer "$work/config.ini" "Zavel Explorer - Команды"
}

fail() {
  echo "FAIL [$1]: $2" >&2
  import -window root "$work/../commands-$1.png" 2>/dev/null || true
  sed 's/^/    /' "$log" >&2
  failures=$((failures + 1))
}
settle() { for _ in $(seq 100); do "$@" && return 0; sleep 0.1; done; return 1; }
check_outside() {
  [ "$(outside_state)" = "$outside_before" ] || fail "$1" "the outside folder changed"
}

start_case

# --- Delete with nothing selected in the list says so ---
place=$(centre "*" "a.txt") || fail nothing "a.txt not found in the list"
read -r x y <<<"$place"
# a.txt selected, then a click on the list's empty ground below it: the
# list has the focus and nothing selected.
xdotool mousemove "$x" "$y" sleep 0.2 click 1 sleep 0.3 mousemove "$((x + 250))" "$((y + 300))" sleep 0.2 click 1 sleep 0.3
xdotool key Delete
centre "*" "~Нечего удалять: ничего не выбрано." >/dev/null || fail nothing "no message saying nothing is selected"
xdotool key Return sleep 0.3
[ -e "$club/a.txt" ] || fail nothing "a.txt went"

# --- F2 on the tree's top-level node says why it is not renamed ---
click_on "*" "club" || fail top "the tree's top-level node not found"
xdotool key F2
centre "*" "~Нельзя переименовать «club»: это верхняя папка дерева." >/dev/null \
  || fail top "no message saying the root is not renamed"
xdotool key Return sleep 0.3
[ -d "$club" ] || fail top "the root went"

# --- a file selected: the toolbar's delete runs and asks first ---
click_on "*" "a.txt" || fail runs "a.txt not found in the list"
click_on "push button" "Удалить" || fail runs "no delete button"
click_on "push button" "Нет" || fail runs "no question before the trash"
settle test -e "$club/a.txt" || fail runs "a.txt went though the question was answered No"
check_outside commands

stop_explorer
if [ "$failures" -ne 0 ]; then
  echo "$failures case(s) failed" >&2
  exit 1
fi
echo "every command that could not apply said why"
