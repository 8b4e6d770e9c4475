#!/usr/bin/env bash
# The Trash shared with the desktop's other programs: what GLib (gio trash)
# and trash-cli (trash-put) move to the Trash, zavel-ns restores; what
# zavel-ns moves there, trash-cli lists and restores. A table of names:
# spaces, Cyrillic, bytes that are not UTF-8 (with GLib only: trash-cli
# cannot name them), a folder with a file in it.
#   trash_peers_check.sh ZAVEL-NS WORK-DIR
set -euo pipefail
ns="$1"
work="$2"
for tool in gio trash-put trash-list trash-restore; do
  command -v "$tool" >/dev/null 2>&1 || { echo "SKIPPED: $tool is not installed (libglib2.0-bin, trash-cli)"; exit 77; }
done
rm -rf "$work"
mkdir -p "$work/data" "$work/home"
export XDG_DATA_HOME="$work/data" HOME="$work/home"
trash="$XDG_DATA_HOME/Trash"

failures=0
fail() { echo "FAIL [$1]: $2" >&2; failures=$((failures + 1)); }
# make PATH: a file, or a folder holding one, with known contents.
make() {
  case "$1" in
    */папка) mkdir -p "$1" && echo inner >"$1/внутри.txt" ;;
    *) echo "contents of $(basename "$1")" >"$1" ;;
  esac
}
# same PATH NAME: what make put there.
same() {
  case "$1" in
    */папка) [ "$(cat "$1/внутри.txt" 2>/dev/null)" = inner ] ;;
    *) [ "$(cat "$1" 2>/dev/null)" = "contents of $2" ] ;;
  esac
}
# The name in the Trash of the item trashed last (its record is the newest).
last_trashed() {
  local record
  record="$(ls -t "$trash/info" | head -1)"
  echo "${record%.trashinfo}"
}

names=("с пробелом.txt" "Фото 2026.jpg" "$(printf 'caf\351 one.txt')" "папка")
for i in "${!names[@]}"; do
  name="${names[$i]}"
  shown="$(printf '%s' "$name" | od -An -c | tr -s ' ' | head -c 60)"
  # trash-cli cannot name bytes that are not UTF-8 (it stops with a Python
  # UnicodeEncodeError): such a name goes only between GLib and us.
  peers=(gio trash-put)
  printf '%s' "$name" | iconv -f UTF-8 -t UTF-8 >/dev/null 2>&1 || peers=(gio)
  # Theirs, restored by us.
  for peer in "${peers[@]}"; do
    dir="$work/$peer-$i"
    mkdir -p "$dir"
    make "$dir/$name"
    if [ "$peer" = gio ]; then gio trash "$dir/$name"; else trash-put "$dir/$name"; fi
    [ ! -e "$dir/$name" ] || { fail "$peer $shown" "the peer did not trash it"; continue; }
    in_trash="$(last_trashed)"
    "$ns" ls trash | grep -q . || fail "$peer $shown" "zavel-ns lists nothing in the Trash"
    "$ns" restore "$in_trash" >/dev/null || fail "$peer $shown" "zavel-ns could not restore it"
    same "$dir/$name" "$name" || fail "$peer $shown" "not back where it was, with its contents"
    [ ! -e "$trash/info/$in_trash.trashinfo" ] || fail "$peer $shown" "its record stayed in the Trash"
  done
  # Ours, listed and restored by trash-cli.
  [ ${#peers[@]} -gt 1 ] || continue
  dir="$work/ours-$i"
  mkdir -p "$dir"
  make "$dir/$name"
  "$ns" trash "$dir/$name" >/dev/null || fail "ours $shown" "zavel-ns could not trash it"
  trash-list | grep -qF "$dir/" || fail "ours $shown" "trash-list does not show it"
  echo 0 | trash-restore "$dir" >/dev/null 2>&1 || true
  same "$dir/$name" "$name" || fail "ours $shown" "trash-restore did not bring it back with its contents"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures case(s) failed" >&2
  exit 1
fi
echo "every name went to the Trash and back between zavel-ns, GLib and trash-cli"
