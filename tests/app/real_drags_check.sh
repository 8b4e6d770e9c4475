#!/usr/bin/env bash
# Drags inside the real explorer's window, aimed as a person aims: each
# item is found through the accessibility interface (AT-SPI, as a screen
# reader finds it) and pressed and released at the centre of the rectangle
# it reports (a tree node's rectangle is its whole row, an icon's its whole
# cell). The mouse is moved by xdotool from this process and the outcome is
# read from the disk. A fresh fixture and a fresh explorer for each drag:
#   WORK/club     the administrator's root: inbox/letter.txt, target/, plain.txt
#   WORK/outside  a folder beside it, which must stay byte for byte as it was
#   under_xvfb.sh real_drags_check.sh EXPLORER WORK-DIR
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# A session bus of its own, for the accessibility bus the program joins.
if [ -z "${ZAVEL_DRAGS_BUS:-}" ]; then
  exec env ZAVEL_DRAGS_BUS=1 dbus-run-session -- "$0" "$@"
fi
source "$here/../support/explorer_window.sh"
explorer="$1"
work="$2"
support="$here/../support"
xdpyinfo >/dev/null 2>&1 || { echo "no X server: run under under_xvfb.sh" >&2; exit 1; }
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "python3-pyatspi is missing" >&2; exit 1; }

club="$work/club"
outside="$work/outside"
log="$work/explorer.log"
pid=""
mounted=""
failures=0

outside_state() {
  (cd "$outside" && find . -printf '%p %y %s %T@ %l\n' | sort && find . -type f -exec md5sum {} + | sort)
}
stop_explorer() {
  if [ -n "$pid" ]; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  pid=""
}
unmount_usb() {
  if [ -n "$mounted" ]; then
    umount "$mounted" 2>/dev/null || umount -l "$mounted" 2>/dev/null || true
  fi
  mounted=""
}
finish() {
  stop_explorer
  unmount_usb
}
trap finish EXIT

# A fresh fixture; the explorer is started on it by start_explorer.
make_fixture() {
  stop_explorer
  unmount_usb
  rm -rf "$work"
  mkdir -p "$club/inbox" "$club/target" "$outside/docs" "$work/data"
  echo "letter" >"$club/inbox/letter.txt"
  echo "plain" >"$club/plain.txt"
  echo "outside a" >"$outside/docs/a.txt"
  printf '[Security]\nShowFiles=1\nAccesedPath=%s\n[Personalization]\nClubName=Перетаскивание\n' \
    "$club" >"$work/config.ini"
  outside_before="$(outside_state)"
}
start_explorer() {
  XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb \
    QT_LOGGING_RULES=qt.qpa.xdnd=true "$explorer" --config "$work/config.ini" >"$log" 2>&1 &
  pid=$!
  explorer_window "Zavel Explorer - Перетаскивание" "$pid" >/dev/null || { echo "no explorer window"; cat "$log"; exit 1; }
}
start_case() {
  make_fixture
  start_explorer
}

fail() {
  echo "FAIL [$1]: $2" >&2
  import -window root "$work/../real-drags-$1.png" 2>/dev/null || true
  echo "  the root holds:" >&2
  (cd "$club" && find . | sort | sed 's/^/    /') >&2
  grep -E "canceled|XdndDrop|XdndFinished" "$log" | sed 's/^/    /' >&2 || true
  grep -v "qt.qpa.xdnd" "$log" | sed 's/^/    /' >&2 || true
  failures=$((failures + 1))
}

# The centre "X Y" of the object ROLE NAME in PANE ("list": the right-hand
# pane, "tree": the left-hand one), as AT-SPI reports it, waiting up to 15 s.
# Only objects shown on the screen with every ancestor shown count (a view
# style not in use keeps its items); a name both panes show (a file, with
# ShowFiles=1) is told apart by the side of the window it is on.
centre() { # PANE ROLE NAME
  /usr/bin/python3 - "$pid" "$1" "$2" "$3" "$support" <<'PY'
import sys, time
sys.path.insert(0, sys.argv[5])
import pyatspi
from atspi_locate import walk

pid, pane, role, name = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]

def shown(node):
    while node is not None:
        try:
            if node.getRoleName() == "application":
                return True
            if not node.getState().contains(pyatspi.STATE_SHOWING):
                return False
            node = node.parent
        except Exception:
            return False
    return False

def places():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        try:
            if app is None or app.get_process_id() != pid:
                continue
        except Exception:
            continue
        for node in walk(app):
            try:
                if node.name != name or (role != "*" and node.getRoleName() != role) or not shown(node):
                    continue
                box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                if box.width > 0 and box.height > 0:
                    yield box.x + box.width // 2, box.y + box.height // 2
            except Exception:
                continue

deadline = time.monotonic() + 15
while True:
    found = sorted(places())
    if found:
        print(*(found[0] if pane == "tree" else found[-1]))
        sys.exit(0)
    if time.monotonic() > deadline:
        sys.exit(1)
    time.sleep(0.2)
PY
}

# Presses at S, moves past the drag distance, through the middle to T and
# releases there, as a hand does.
drag() { # SX SY TX TY
  local sx=$1 sy=$2 tx=$3 ty=$4
  local mx=$(((sx + tx) / 2)) my=$(((sy + ty) / 2))
  xdotool mousemove "$sx" "$sy" sleep 0.3 mousedown 1 sleep 0.3 \
    mousemove $((sx + 10)) $((sy + 10)) sleep 0.3 mousemove $((sx + 25)) $((sy + 25)) sleep 0.3 \
    mousemove "$mx" "$my" sleep 0.3 mousemove "$tx" "$ty" sleep 0.5 mouseup 1
}
# Drags the object SOURCE-ROLE SOURCE-NAME of SOURCE-PANE onto TARGET-ROLE
# TARGET-NAME of TARGET-PANE.
drag_onto() { # CASE SOURCE-PANE SOURCE-ROLE SOURCE-NAME TARGET-PANE TARGET-ROLE TARGET-NAME
  local from to
  from=$(centre "$2" "$3" "$4") || { fail "$1" "$4 not found in the $2"; return 1; }
  to=$(centre "$5" "$6" "$7") || { fail "$1" "$7 not found in the $5"; return 1; }
  # shellcheck disable=SC2086
  drag $from $to
}
# Waits up to 15 s for a test expression to hold.
await() { # EXPRESSION...
  for _ in $(seq 150); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
has_size() { # FILE BYTES
  [ "$(stat -c %s "$1" 2>/dev/null)" = "$2" ]
}
check_outside() { # CASE
  [ "$(outside_state)" = "$outside_before" ] || fail "$1" "the outside folder changed"
}
moved() { # CASE FROM TO (in the root)
  if await test -e "$club/$3"; then
    [ ! -e "$club/$2" ] || fail "$1" "$2 was copied, not moved"
  else
    fail "$1" "$2 did not arrive as $3"
  fi
}

# --- a file of the icon view dropped on the middle of a tree row, beside its label ---
start_case
drag_onto icon-to-tree-row list "list item" plain.txt tree "table cell" target &&
  moved icon-to-tree-row plain.txt target/plain.txt
check_outside icon-to-tree-row

# --- a folder of the icon view dropped on another folder of the list ---
start_case
drag_onto folder-to-folder list "list item" inbox list "list item" target &&
  moved folder-to-folder inbox target/inbox/letter.txt
check_outside folder-to-folder

# --- a tree folder dropped on a folder of the list ---
start_case
drag_onto tree-to-list tree "table cell" inbox list "list item" target &&
  moved tree-to-list inbox target/inbox/letter.txt
check_outside tree-to-list

# --- a file of the details view dropped on a tree row ---
start_case
if place=$(centre list "check box" "Таблица"); then
  # shellcheck disable=SC2086
  xdotool mousemove $place sleep 0.2 click 1 sleep 0.3
  drag_onto details-to-tree-row list "table cell" plain.txt tree "table cell" inbox &&
    moved details-to-tree-row plain.txt inbox/plain.txt
else
  fail details-to-tree-row "no Таблица button"
fi
check_outside details-to-tree-row

# --- a file dropped on a folder of another file system: copied whole ---
make_fixture
mkdir -p "$club/usb"
if mount -t tmpfs -o size=16m zavel-test "$club/usb" 2>/dev/null; then
  mounted="$club/usb"
  head -c $((3 * 1024 * 1024)) /dev/urandom >"$club/photo.raw"
  sum="$(md5sum <"$club/photo.raw")"
  start_explorer
  if drag_onto other-file-system list "list item" photo.raw tree "table cell" usb; then
    if await has_size "$club/usb/photo.raw" $((3 * 1024 * 1024)); then
      [ "$(md5sum <"$club/usb/photo.raw")" = "$sum" ] || fail other-file-system "the copy differs from the file"
      [ -e "$club/photo.raw" ] || fail other-file-system "across file systems a drag moved the file instead of copying it"
    else
      fail other-file-system "photo.raw was not copied onto the other file system"
    fi
  fi
  check_outside other-file-system
  stop_explorer
  unmount_usb
else
  echo "skipped other-file-system: no tmpfs can be mounted here (needs CAP_SYS_ADMIN)"
fi

stop_explorer
if [ "$failures" -ne 0 ]; then
  echo "$failures drag(s) failed" >&2
  exit 1
fi
echo "every drag, aimed at the centres AT-SPI reports, did what it should; the outside folder is unchanged"
