#!/usr/bin/env bash
# What a visitor meets with the keyboard and a screen reader in the real
# window: keys pressed by xdotool from this process, what the program shows
# read through the accessibility interface (AT-SPI) as a screen reader reads
# it. One fixture:
#   WORK/club     the administrator's root, five entries
#   WORK/outside  a folder beside it, which must stay as it was
#   under_xvfb.sh real_keyboard_check.sh EXPLORER WORK-DIR
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# A session bus of its own, for the accessibility bus the program joins.
if [ -z "${ZAVEL_KEYBOARD_BUS:-}" ]; then
  exec env ZAVEL_KEYBOARD_BUS=1 dbus-run-session -- "$0" "$@"
fi
source "$here/../support/explorer_window.sh"
explorer="$1"
work="$2"
locate=(/usr/bin/python3 "$here/../support/atspi_locate.py")
inspect=(/usr/bin/python3 "$here/../support/atspi_inspect.py")
xdpyinfo >/dev/null 2>&1 || { echo "no X server: run under under_xvfb.sh" >&2; exit 1; }
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "python3-pyatspi is missing" >&2; exit 1; }
command -v setxkbmap >/dev/null || { echo "setxkbmap (x11-xkb-utils) is missing" >&2; exit 1; }

club="$work/club"
outside="$work/outside"
log="$work/explorer.log"
tree_pane=(tree "Папки")
list_pane=(list "Содержимое папки")
report_pane=(tree "Содержимое папки")
failures=0

rm -rf "$work"
mkdir -p "$club/Игры" "$club/Музыка" "$club/Документы" "$outside"
echo "pdf" >"$club/Инструкция.pdf"
echo "report" >"$club/Очень длинное имя файла с отчётом за прошлый месяц.txt"
echo "outside" >"$outside/secret.txt"
outside_state() { (cd "$outside" && find . -printf '%p %y %s %T@\n' | sort && md5sum secret.txt); }
outside_before="$(outside_state)"
printf '[Security]\nShowFiles=1\nShowHiddenObjects=1\nAccesedPath=%s\n[Personalization]\nClubName=Клавиши\n' \
  "$club" >"$work/config.ini"

XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb \
  "$explorer" --config "$work/config.ini" >"$log" 2>&1 &
pid=$!
stop_explorer() {
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}
trap stop_explorer EXIT
window=$(explorer_window "Zavel Explorer - Клавиши" "$pid") || { echo "no explorer window"; cat "$log"; exit 1; }

fail() {
  echo "FAIL [$1]: $2" >&2
  import -window root "$work/../$1.png" 2>/dev/null || true
  "${inspect[@]}" dump "$pid" 2>/dev/null | grep -F "(focused)" | sed 's/^ */    has the focus: /' >&2 || true
  failures=$((failures + 1))
}
centre() { "${locate[@]}" "$pid" "$1" "$2" "${3:-15}"; }
click_on() { # ROLE NAME
  local place
  place=$(centre "$1" "$2") || return 1
  # shellcheck disable=SC2086
  xdotool mousemove $place sleep 0.2 click 1 sleep 0.3
}
click_in_tree() { # NAME: the tree's node, not the list's item of that name
  local place
  place=$("${inspect[@]}" centre-in "$pid" "${tree_pane[@]}" "table cell" "$1") || return 1
  # shellcheck disable=SC2086
  xdotool mousemove $place sleep 0.2 click 1 sleep 0.3
}
focused() { "${inspect[@]}" focused "$pid" "$1" "$2" "${3:-10}"; }
# An in-place editor takes the keyboard focus from its pane (item views
# offer their editors to screen readers as the focus, not as children):
# whether the pane keeps the focus all SECONDS long. The editor of a click on
# a selected item would open after the double-click interval (0.4 s).
keeps_focus() { "${inspect[@]}" keeps-focus "$pid" "$1" "$2" "$3"; }

# --- Tab and Shift+Tab: one press from pane to pane, both ways ---
click_in_tree "club" || fail tab-order "the tree's top-level node was not found"
focused "${tree_pane[@]}" || fail tab-order "a click on the tree left it without the focus"
xdotool key Tab
focused "${list_pane[@]}" || fail tab-order "one Tab from the tree did not reach the list"
xdotool key Tab
focused "${tree_pane[@]}" || fail tab-order "one Tab from the list did not reach the tree"
xdotool key shift+Tab
focused "${list_pane[@]}" || fail tab-order "one Shift+Tab from the tree did not reach the list"
xdotool key shift+Tab
focused "${tree_pane[@]}" || fail tab-order "one Shift+Tab from the list did not reach the tree"
# The same with the list in the details table.
click_on "check box" "Таблица" || fail tab-order "no details button"
click_in_tree "club" || fail tab-order "the tree's top-level node was not found again"
xdotool key Tab
focused "${report_pane[@]}" || fail tab-order "one Tab from the tree did not reach the details table"
xdotool key shift+Tab
focused "${tree_pane[@]}" || fail tab-order "one Shift+Tab from the details table did not reach the tree"
click_on "check box" "Значки" || fail tab-order "no icons button"

# --- F10 opens "Файл"; the arrows go on to "Информация" and its "О программе" ---
# The menus are read by their captions without the blank "Файл " ends in.
centre "menu item" "Файл" 10 >/dev/null || fail menus "the menu Файл is not read as Файл"
xdotool key F10
centre "menu item" "Выход" 10 >/dev/null || fail menus "F10 did not open the menu Файл"
xdotool key Right
centre "menu item" "О программе" 10 >/dev/null || fail menus "Right from Файл did not open Информация"
xdotool key Return
centre "push button" "OK" 10 >/dev/null || fail menus "Enter on О программе showed no about box"
xdotool key Return sleep 0.5
centre "push button" "OK" 1 >/dev/null 2>&1 && fail menus "Enter did not close the about box"
# Without a window manager nobody gives the window the X focus back.
xdotool windowfocus --sync "$window"
focused "${tree_pane[@]}" || fail menus "the focus did not come back to the tree after the about box"

# --- the menus' letters with the Russian layout: Alt+Ф, Alt+И ---
centre "menu item" "Выход" 0 >/dev/null 2>&1 && fail mnemonics "the menu Файл was still open"
setxkbmap -layout ru
xdotool key alt+Cyrillic_ef
centre "menu item" "Выход" 10 >/dev/null || fail mnemonics "Alt+Ф did not open the menu Файл"
xdotool key Escape Escape
xdotool key alt+Cyrillic_i
centre "menu item" "О программе" 10 >/dev/null || fail mnemonics "Alt+И did not open the menu Информация"
xdotool key Escape Escape
setxkbmap -layout us

# --- the icon view: one accessible object per entry, named by it ---
items=$("${inspect[@]}" children "$pid" "${list_pane[@]}") || fail icon-items "the list was not found"
expected=$(cd "$club" && ls -1 | sort)
got=$(printf '%s\n' "$items" | awk -F'\t' '$1 == "list item" { print $2 }' | sort)
[ "$got" = "$expected" ] || fail icon-items "the list's objects are not its entries:
$items"
[ "$(printf '%s\n' "$items" | grep -c .)" -eq "$(printf '%s\n' "$expected" | grep -c .)" ] \
  || fail icon-items "the list has objects besides its entries:
$items"
printf '%s\n' "$items" | grep -q "^list item	Инструкция.pdf	.*Изменён" \
  || fail icon-items "a file's details are not its description:
$items"
# Nothing anywhere holds the root's path (the hidden text box did), and the
# folder tree's hidden header reads nothing.
everything=$("${inspect[@]}" dump "$pid")
printf '%s\n' "$everything" | grep -F "$club" && fail stray-texts "the root's path is offered to screen readers"
printf '%s\n' "$everything" | grep -qx "[[:space:]]*table column header	1.*" \
  && fail stray-texts "a header reads \"1\""

# --- a slow second click on the selected tree node opens no editor; F2 does ---
click_in_tree "Игры" || fail slow-click "Игры not found in the tree"
focused "${tree_pane[@]}" || fail slow-click "a click on the tree left it without the focus"
sleep 1 # a pause longer than a double click, as a visitor clicking again
click_in_tree "Игры"
keeps_focus "${tree_pane[@]}" 2 || fail slow-click "a second click on the selected node opened an editor"
xdotool key F2
keeps_focus "${tree_pane[@]}" 5 && fail slow-click "F2 opened no editor on the selected node"
xdotool key Escape
focused "${tree_pane[@]}" || fail slow-click "Escape did not close the editor"
[ -d "$club/Игры" ] || fail slow-click "the folder was renamed"

[ "$(outside_state)" = "$outside_before" ] || fail outside "the outside folder changed"
stop_explorer
if [ "$failures" -ne 0 ]; then
  echo "$failures case(s) failed" >&2
  sed 's/^/    /' "$log" >&2
  exit 1
fi
echo "Tab moves between the panes, F10 and Alt+Ф open the menu, the list reads one object per entry, no click renames in the tree"
