#!/usr/bin/env bash
# The real explorer's progress window while a large file is pasted onto a
# slow stick, read through the accessibility interface (AT-SPI) as a screen
# reader reads it:
#   - the window names the file and where it goes from the root's own name
#     on ("Игры › GTA V › gta5_part1.rpf → Игры › Флешка KINGSTON"), and no
#     object of the program holds the root's place on the disk (neither the
#     configured path, which passes through a link, nor the resolved one);
#   - while the device is flushed ("Завершение записи…") no speed or time
#     left is shown (checked whenever the script catches that phase: on a
#     synchronously written stick it is short);
#   - the panes never show the copy's temporary name (.zavel-<hex>.part),
#     although the stick's folder holds it meanwhile and hidden objects are
#     shown;
#   - afterwards the file is on the stick whole, and nothing temporary is
#     left there.
# The stick is an ext4 image mounted inside the root with "sync", so every
# write waits for the device, as on a stick mounted for safe removal: a
# real slow copy, no hook in the program. Where no loop device can be
# mounted (it needs CAP_SYS_ADMIN) the script skips (77).
# The file is copied with Ctrl+C in the list and Ctrl+V on the stick's
# node in the tree, pressed by xdotool from this process at the centres of
# the rectangles AT-SPI reports. Fixture:
#   WORK/srv/club/Игры          the administrator's root, configured as
#                               WORK/srv/club-link/Игры (club-link -> club)
#     GTA V/gta5_part1.rpf      the large file
#     Флешка KINGSTON/          the stick's mount point (readme.txt on it)
#   WORK/outside                a folder beside it, which must stay as it was
#   under_xvfb.sh real_progress_check.sh EXPLORER WORK-DIR
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
explorer="$1"
work="$2"
root="$work/srv/club/Игры"
root_link="$work/srv/club-link/Игры"
stick="$root/Флешка KINGSTON"
image="$work/stick.img"
outside="$work/outside"
log="$work/explorer.log"
source "$here/../support/atspi_session.sh"
atspi_session "$0" "$@"
inspect=(/usr/bin/python3 "$here/../support/atspi_inspect.py")
failures=0
mounted=""

unmount_stick() {
  if [ -n "$mounted" ]; then
    umount "$mounted" 2>/dev/null || umount -l "$mounted" 2>/dev/null || true
  fi
  mounted=""
}
cleanup() {
  stop_explorer
  unmount_stick
  # Several hundred megabytes: not left in the build tree.
  rm -f "$image" "$root/GTA V/gta5_part1.rpf" 2>/dev/null || true
  return 0
}
trap cleanup EXIT

fail() {
  echo "FAIL [$1]: $2" >&2
  import -window root "$work/../progress-$1.png" 2>/dev/null || true
  sed 's/^/    /' "$log" >&2 2>/dev/null || true
  failures=$((failures + 1))
}
# In the loop over the window's readings a fault is told once.
declare -A told=()
fail_once() {
  [ -n "${told[$1]:-}" ] && return 0
  told[$1]=yes
  fail "$@"
}
settle() { for _ in $(seq 100); do "$@" && return 0; sleep 0.1; done; return 1; }
now_ms() { date +%s%3N; }
# The tree's node NAME, not the list's item of that name.
click_in_tree() {
  local place
  place=$("${inspect[@]}" centre-in "$pid" tree "Папки" "table cell" "$1") || return 1
  # shellcheck disable=SC2086
  xdotool mousemove $place sleep 0.2 click 1 sleep 0.3
}
partial_name='\.zavel-[0-9a-f]+\.part'

# --- the fixture ---
# A stick a broken run left mounted goes first.
mountpoint -q "$stick" 2>/dev/null && umount -l "$stick"
rm -rf "$work"
mkdir -p "$root/GTA V" "$stick" "$outside" "$work/data"
ln -s club "$work/srv/club-link"
echo "outside" >"$outside/secret.txt"
outside_before="$(outside_state)"

# The stick: as large as the copy needs (sparse until written).
truncate -s 2G "$image"
mkfs.ext4 -q -F -E lazy_itable_init=0,lazy_journal_init=0 -L KINGSTON "$image" >/dev/null 2>&1 \
  || { echo "skipped: mkfs.ext4 cannot make the stick's image"; exit 77; }
if ! mount -o loop,sync,nosuid,nodev "$image" "$stick" 2>/dev/null; then
  echo "skipped: no loop device can be mounted here (needs CAP_SYS_ADMIN and /dev/loop*)"
  exit 77
fi
mounted="$stick"
rmdir "$stick/lost+found" 2>/dev/null || true
echo "read me" >"$stick/readme.txt"
# How fast the stick takes data, written as a copy onto another file
# system is written (1 MiB at a time, each waited for).
start=$(now_ms)
dd if=/dev/zero of="$stick/probe" bs=1M count=32 status=none
elapsed=$(($(now_ms) - start))
rm -f "$stick/probe"

# ShowHiddenObjects=1 (the default, written out): hidden objects are shown,
# so only the program's own rule keeps the temporary name out of the panes.
printf '[Security]\nShowFiles=1\nShowHiddenObjects=1\nAccesedPath=%s\n[Personalization]\nClubName=Прогресс\n' \
  "$root_link" >"$work/config.ini"
start_explorer "$work/config.ini" "Zavel Explorer - Прогресс"

# The file is made to take about eight seconds to copy, or four readings of
# the window where one reading takes longer on a loaded machine (256 MB to
# 1 GB): long enough to be read several times while it runs.
start=$(now_ms)
"${inspect[@]}" dump "$pid" >/dev/null 2>&1 || true
reading=$(($(now_ms) - start))
copy_ms=$((reading * 4 > 8000 ? reading * 4 : 8000))
megabytes=$((32 * copy_ms / (elapsed > 0 ? elapsed : 1)))
[ "$megabytes" -lt 256 ] && megabytes=256
[ "$megabytes" -gt 1024 ] && megabytes=1024
echo "the stick took 32 MB in $elapsed ms, a reading of the window $reading ms: copying ${megabytes} MB"
head -c "${megabytes}M" /dev/urandom >"$root/GTA V/gta5_part1.rpf"
size=$(stat -c %s "$root/GTA V/gta5_part1.rpf")
source_sum=$(md5sum <"$root/GTA V/gta5_part1.rpf")

# --- Ctrl+C on the file in the list, Ctrl+V on the stick in the tree ---
double_click_on "*" "GTA V" || fail copy "GTA V not found in the list"
click_on "list item" "gta5_part1.rpf" || fail copy "gta5_part1.rpf not found in the list"
xdotool key ctrl+c sleep 0.3
click_in_tree "Флешка KINGSTON" || fail copy "the stick not found in the tree"
# The stick's node opened, so that the tree shows what the stick holds.
xdotool key Right sleep 0.3
"${inspect[@]}" centre-in "$pid" tree "Папки" "table cell" "readme.txt" >/dev/null \
  || fail copy "the tree does not show the stick's readme.txt"
centre "list item" "readme.txt" >/dev/null || fail copy "the list does not show the stick"
xdotool key ctrl+v
pasted=$(now_ms)

# --- while it runs: what the window says, what the panes show ---
expected_item="Игры › GTA V › gta5_part1.rpf → Игры › Флешка KINGSTON"
centre dialog "Копирование" 20 >/dev/null || fail progress "no progress window appeared"
seen_item=no
seen_speed=no
seen_partial_on_disk=no
seen_flushing=no
samples=0
deadline=$(($(now_ms) + 180000))
while [ ! -e "$stick/gta5_part1.rpf" ] && [ "$(now_ms)" -lt "$deadline" ]; do
  # What the stick's folder holds now, then what the window shows.
  on_disk=$(ls -A "$stick")
  # A window too busy to answer the accessibility bus in time is asked
  # again: one unanswered read proves nothing.
  everything=$("${inspect[@]}" dump "$pid" 2>/dev/null) || { sleep 0.2; continue; }
  dialog_texts=$("${inspect[@]}" children "$pid" dialog "Копирование" 2>/dev/null | awk -F'\t' '$1 == "label" { print $2 }' || true)
  list_items=$("${inspect[@]}" children "$pid" list "Содержимое папки" 2>/dev/null || true)
  [ -e "$stick/gta5_part1.rpf" ] && break # ended meanwhile: what was read may be from after the end
  samples=$((samples + 1))
  [ "$samples" -eq 1 ] && printf 'the progress window reads:\n%s\n' "$dialog_texts" | sed 's/^/  /'
  printf '%s\n' "$on_disk" | grep -Eqx "$partial_name" && seen_partial_on_disk=yes

  # No object of the program holds the root's place on the disk.
  for path in "$root_link" "$root" "$work"; do
    if printf '%s\n' "$everything" | grep -F -- "$path" >/dev/null; then
      fail_once absolute-path "the window shows the root's place on the disk ($path):
$(printf '%s\n' "$everything" | grep -F -- "$path")"
      break
    fi
  done
  # The panes (and everything else) never name the temporary file.
  if printf '%s\n' "$everything" | grep -E -- "$partial_name" >/dev/null; then
    fail_once partial-name "the window shows the copy's temporary name:
$(printf '%s\n' "$everything" | grep -E -- "$partial_name")"
  fi
  # The list shows the stick's objects: what the folder holds, less the
  # temporary file.
  shown=$(printf '%s\n' "$list_items" | awk -F'\t' '$1 == "list item" { print $2 }' | sort)
  if [ "$shown" != "readme.txt" ]; then
    fail_once list-items "while the copy runs the list shows other than readme.txt (the folder holds: $(printf '%s\n' "$on_disk" | tr '\n' ' ')):
$list_items"
  fi

  if printf '%s\n' "$dialog_texts" | grep -Fx -- "$expected_item" >/dev/null; then
    seen_item=yes
  fi
  printf '%s\n' "$dialog_texts" | grep -E -- '/с|осталось' >/dev/null && seen_speed=yes
  printf '%s\n' "$dialog_texts" | grep -Fx "Завершение записи…" >/dev/null && seen_flushing=yes
  if printf '%s\n' "$dialog_texts" | grep -Fx "Завершение записи…" >/dev/null \
    && printf '%s\n' "$dialog_texts" | grep -E -- '/с|осталось' >/dev/null; then
    fail_once flushing "while the stick is flushed the window shows a speed or time left:
$dialog_texts"
  fi
  if [ "$seen_item" = no ] && printf '%s\n' "$dialog_texts" | grep -F "gta5_part1.rpf" >/dev/null; then
    fail_once item-text "the window names the file otherwise than \"$expected_item\":
$dialog_texts"
    seen_item=wrong
  fi
done
echo "read the window $samples time(s) while the copy ran ($(($(now_ms) - pasted)) ms; flushing seen: $seen_flushing)"
[ "$samples" -gt 0 ] || fail progress "the copy ended before the window could be read once"
[ "$seen_item" = no ] && [ "$samples" -gt 0 ] && fail item-text "the window never named the file and where it goes"
[ "$seen_speed" = yes ] || [ "$samples" -eq 0 ] || fail speed "the window never showed a speed while copying"
[ "$seen_partial_on_disk" = yes ] || [ "$samples" -eq 0 ] \
  || fail partial-name "the stick never held a temporary file while the window was read (nothing was proven)"

# --- afterwards: the file on the stick whole, nothing temporary left ---
while "${atspi_locate[@]}" "$pid" dialog "Копирование" 1 >/dev/null 2>&1; do
  [ "$(now_ms)" -lt "$deadline" ] || { fail copy "the progress window did not close"; break; }
  sleep 0.5
done
[ "$(stat -c %s "$stick/gta5_part1.rpf" 2>/dev/null)" = "$size" ] \
  || fail copy "gta5_part1.rpf is not on the stick with its $size bytes"
[ "$(md5sum <"$stick/gta5_part1.rpf")" = "$source_sum" ] || fail copy "the copy's content differs"
[ "$(stat -c %s "$root/GTA V/gta5_part1.rpf")" = "$size" ] || fail copy "the source changed"
leftovers=$(ls -A "$stick" | grep -Ev '^(readme\.txt|gta5_part1\.rpf)$' || true)
[ -z "$leftovers" ] || fail copy "the stick holds more than it should: $leftovers"
centre "list item" "gta5_part1.rpf" >/dev/null || fail copy "the list does not show the copy"
[ "$(outside_state)" = "$outside_before" ] || fail outside "the outside folder changed"

stop_explorer
if [ "$failures" -ne 0 ]; then
  echo "$failures case(s) failed" >&2
  exit 1
fi
echo "the progress window spoke from the root's name on; the panes never showed the temporary file"
