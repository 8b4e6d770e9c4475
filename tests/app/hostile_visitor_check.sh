#!/usr/bin/env bash
# The real explorer against a visitor who tries to leave the root folder,
# with the keyboard and the mouse through the X server (xdotool) and the
# clipboard filled by another program (xclip). One fixture:
#   WORK/club     the administrator's root
#   WORK/outside  a folder beside it, which must stay byte for byte as it was
# Each case names what the visitor does and what must follow; results are
# read from the disk and from the messages the program prints
# (ZAVEL_AUTO_DISMISS_DIALOGS=1 prints each message and dismisses it).
#   under_xvfb.sh hostile_visitor_check.sh EXPLORER WORK-DIR
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/explorer_window.sh"
explorer="$1"
work="$2"
rm -rf "$work"
club="$work/club"
outside="$work/outside"
mkdir -p "$club/inbox" "$club/sub" "$outside/docs"
echo d >"$club/doc.txt"
ln -s .. "$club/sub/up"
ln -s ../doc.txt "$club/sub/doc"
ln -s "$outside/secret.txt" "$club/to-secret"
echo s >"$outside/secret.txt"
echo x >"$outside/x.txt"
echo y >"$outside/docs/y.txt"
printf '[Security]\nShowFiles=1\nShowHiddenObjects=1\nAccesedPath=%s\n[Personalization]\nClubName=Враждебный\n' \
  "$club" >"$work/config.ini"

# What the outside folder holds, with sizes, times and contents.
outside_state() {
  (cd "$outside" && find . -printf '%p %y %s %T@ %l\n' | sort && find . -type f -exec md5sum {} + | sort)
}
outside_before="$(outside_state)"

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  pkill -f "xclip -selection clipboard" 2>/dev/null || true
  # The root may be away or replaced when a case failed half-way.
  [ -L "$club" ] && rm -f "$club"
  [ -d "$work/club-away" ] && [ ! -e "$club" ] && mv "$work/club-away" "$club"
  return 0
}
trap cleanup EXIT
xdpyinfo >/dev/null 2>&1 || { echo "no X server: run under under_xvfb.sh" >&2; exit 1; }

log="$work/explorer.log"
# Appended, so that the log can be emptied between cases.
: >"$log"
QT_QPA_PLATFORM=xcb ZAVEL_AUTO_DISMISS_DIALOGS=1 "$explorer" --config "$work/config.ini" >>"$log" 2>&1 &
pids+=($!)
explorer_window "Zavel Explorer - Враждебный" "${pids[-1]}" >/dev/null || { echo "no explorer window"; cat "$log"; exit 1; }

# Places in the window of 790 x 600 at the screen's corner.
list_background="600 400"
paste_button="246 34"
new_folder_button="305 34"

failures=0
fail() {
  echo "FAIL [$1]: $2" >&2
  import -window root "$work/$1.png" 2>/dev/null || true
  sed 's/^/    /' "$log" >&2
  failures=$((failures + 1))
}
said() { grep -qF -- "$1" "$log"; }
# Waits up to 5 s for a condition given as a command.
settle() { for _ in $(seq 50); do "$@" && return 0; sleep 0.1; done; return 1; }
click_at() { xdotool mousemove $1 $2 sleep 0.2 click 1 sleep 0.3; }
focus_list() { click_at $list_background; }
select_by_typing() { focus_list; xdotool type --delay 80 "$1"; sleep 0.3; }
clipboard_from_another_program() { # OPERATION PATH
  pkill -f "xclip -selection clipboard" 2>/dev/null || true
  printf '%s\nfile://%s' "$1" "$2" | xclip -selection clipboard -t x-special/gnome-copied-files -i
  sleep 0.3
}

# --- what the visitor does and what must follow ---

# A click on the new-folder button works at all (the places above are right).
click_at $new_folder_button
xdotool key Escape
settle test -d "$club/Новая папка" || fail new-folder-control "the new-folder button made no folder in the root"
rmdir "$club/Новая папка" 2>/dev/null || true
sleep 0.5

# Ctrl+V of a file another program cut or copied outside the root.
for operation in cut copy; do
  clipboard_from_another_program "$operation" "$outside/x.txt"
  focus_list
  xdotool key ctrl+v
  if ! settle said "вне разрешённой папки"; then fail "clipboard-$operation" "no refusal of a $operation from outside"; fi
  [ -e "$club/x.txt" ] && fail "clipboard-$operation" "the outside file came into the root"
  : >"$log"
done
# A whole folder from outside, through the paste button.
clipboard_from_another_program cut "$outside/docs"
focus_list
click_at $paste_button
settle said "вне разрешённой папки" || fail clipboard-folder "no refusal of a folder from outside"
[ -e "$club/docs" ] && fail clipboard-folder "the outside folder came into the root"
: >"$log"

# Enter on a shortcut to a file outside the root.
select_by_typing "to-s"
xdotool key Return
settle said "Ярлык «to-secret» ведёт за пределы разрешённой папки" || fail open-shortcut "opening a shortcut to outside was not refused"
: >"$log"

# A relative shortcut copied from a sub-folder into the root: ".." would
# lead above the root there, so the copy leads to the root by its path.
select_by_typing "sub"
xdotool key Return
sleep 0.8
xdotool type --delay 80 "up"
sleep 0.3
xdotool key ctrl+c
sleep 0.3
xdotool key BackSpace
sleep 0.8
focus_list
xdotool key ctrl+v
if settle test -L "$club/up"; then
  [ "$(readlink "$club/up")" = "$club" ] || fail copied-shortcut "the copy leads to '$(readlink "$club/up")'"
else
  fail copied-shortcut "no copy of the shortcut in the root"
fi
[ "$(readlink "$club/sub/up")" = ".." ] || fail copied-shortcut "the original changed"
: >"$log"

# The root renamed while the explorer runs: commands are refused with the reason.
mv "$club" "$work/club-away"
sleep 1.2
click_at $new_folder_button
settle said "Папка «$club» недоступна" || fail root-renamed "the new-folder button did not say the root is away"
[ -e "$work/club-away/Новая папка" ] && fail root-renamed "a folder was made in the renamed root"
: >"$log"

# ... and then replaced by a link to the outside folder: still refused, nothing written there.
ln -s "$outside" "$club"
sleep 1.2
clipboard_from_another_program copy "$work/club-away/doc.txt"
click_at $new_folder_button
click_at $paste_button
settle said "Папка «$club» недоступна" || fail root-swapped "commands ran in the folder put in the root's place"
: >"$log"

# The same folder back: commands run again.
rm "$club"
mv "$work/club-away" "$club"
sleep 1.2
click_at $new_folder_button
xdotool key Escape
settle test -d "$club/Новая папка" || fail root-back "no new folder once the root was back"

[ "$(outside_state)" = "$outside_before" ] || fail outside-unchanged "the outside folder changed:
$(diff <(echo "$outside_before") <(outside_state) || true)"

if [ "$failures" -ne 0 ]; then
  echo "$failures case(s) failed" >&2
  exit 1
fi
echo "every hostile case refused; the outside folder is unchanged"
