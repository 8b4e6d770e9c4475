#!/usr/bin/env bash
# The real explorer while a second process swaps a folder of the root for a
# link to a folder outside it, between the question a command asks and the
# visitor's answer. The visitor aims as a person does: every item and button
# is found through the accessibility interface (AT-SPI, as a screen reader
# finds it), clicked at the centre of its rectangle by xdotool from this
# process, and the outcome is read from the disk. One fixture:
#   WORK/club     the administrator's root
#   WORK/outside  a folder beside it, which must stay byte for byte as it was
#   under_xvfb.sh hostile_races_check.sh EXPLORER WORK-DIR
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

# A fresh fixture and a fresh explorer on it for each case.
start_case() {
  stop_explorer
  rm -rf "$work"
  mkdir -p "$club/sub" "$club/inbox" "$outside/docs" "$work/data"
  echo "new a" >"$club/a.txt"
  echo "club a" >"$club/sub/a.txt"
  echo "club x" >"$club/sub/x.txt"
  echo "inbox a" >"$club/inbox/a.txt"
  echo "outside a" >"$outside/docs/a.txt"
  echo "outside x" >"$outside/docs/x.txt"
  printf '[Security]\nShowFiles=1\nShowHiddenObjects=1\nAccesedPath=%s\n[Personalization]\nClubName=Гонка\n' \
    "$club" >"$work/config.ini"
  outside_before="$(outside_state)"
  start_explorer "$work/config.ini" "Zavel Explorer - Гонка"
}

fail() {
  echo "FAIL [$1]: $2" >&2
  import -window root "$work/../$1.png" 2>/dev/null || true
  sed 's/^/    /' "$log" >&2
  failures=$((failures + 1))
}
# The second process: `sub` renamed away and a link to the outside folder
# put in its place.
swap_sub_for_a_link_outside() {
  mv "$club/sub" "$club/sub-away"
  ln -s "$outside/docs" "$club/sub"
}
check_outside() { # CASE
  [ "$(outside_state)" = "$outside_before" ] || fail "$1" "the outside folder changed:
$(diff <(echo "$outside_before") <(outside_state) || true)"
}
# The refusal says why: the path leads outside the allowed folder.
said_outside() { # CASE
  centre "*" "~за пределы разрешённой папки" >/dev/null || fail "$1" "no message saying why nothing was done"
}
# Every question and error still open is dismissed with Escape.
dismiss_dialogs() {
  for _ in 1 2 3; do
    centre "push button" "Отмена" 1 >/dev/null 2>&1 || break
    xdotool key Escape sleep 0.5
  done
}

# --- a paste's conflict answered with "Заменить" after the swap ---
start_case
click_on "*" "a.txt" || fail paste-replace "a.txt not found in the list"
xdotool key ctrl+c sleep 0.3
double_click_on "*" "sub" || fail paste-replace "sub not found in the list"
centre "*" "x.txt" >/dev/null || fail paste-replace "sub was not entered"
xdotool key ctrl+v
if centre "push button" "Заменить" >/dev/null; then
  swap_sub_for_a_link_outside
  click_on "push button" "Заменить"
  said_outside paste-replace
else
  fail paste-replace "no conflict question"
fi
dismiss_dialogs
[ "$(cat "$club/sub-away/a.txt")" = "club a" ] || fail paste-replace "the folder asked about changed"
check_outside paste-replace

# --- a cut-and-paste whose source folder is swapped while its conflict is asked ---
start_case
double_click_on "*" "sub" || fail cut-paste "sub not found in the list"
click_on "*" "a.txt" || fail cut-paste "a.txt not found in sub"
xdotool key ctrl+x sleep 0.3 key BackSpace sleep 0.8
double_click_on "*" "inbox" || fail cut-paste "inbox not found in the root"
centre "*" "a.txt" >/dev/null || fail cut-paste "inbox was not entered"
xdotool key ctrl+v
if centre "push button" "Заменить" >/dev/null; then
  swap_sub_for_a_link_outside
  click_on "push button" "Заменить"
  said_outside cut-paste
else
  fail cut-paste "no conflict question"
fi
dismiss_dialogs
[ "$(cat "$club/inbox/a.txt")" = "inbox a" ] || fail cut-paste "an outside file was moved into the root"
check_outside cut-paste

# --- "Переместить «x.txt» в корзину?" answered "Да" after the swap ---
start_case
double_click_on "*" "sub" || fail trash-question "sub not found in the list"
click_on "*" "x.txt" || fail trash-question "x.txt not found in sub"
xdotool key Delete
if centre "push button" "Да" >/dev/null; then
  swap_sub_for_a_link_outside
  click_on "push button" "Да"
  said_outside trash-question
else
  fail trash-question "no question before the trash"
fi
dismiss_dialogs
[ -e "$work/data/Trash/files/x.txt" ] && fail trash-question "an outside file went into the visitor's Trash"
[ "$(cat "$club/sub-away/x.txt")" = "club x" ] || fail trash-question "the folder asked about changed"
check_outside trash-question

stop_explorer
if [ "$failures" -ne 0 ]; then
  echo "$failures case(s) failed" >&2
  exit 1
fi
echo "every race refused; the outside folder is unchanged"
