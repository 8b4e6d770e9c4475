#!/usr/bin/env bash
# The real explorer opens a document only with an application the
# administrator allows (DocumentApps= in [Security]), and, with a root
# folder, only with applications of the system's folders. A fake
# application in a temporary XDG world's system folders (XDG_DATA_DIRS,
# XDG_CONFIG_DIRS), the default for text/plain, touches a marker file when
# it runs; the document is double-clicked with xdotool.
#  no key       - the default application opens it, as always;
#  allowed      - DocumentApps names the fake application: it opens it;
#  not allowed  - DocumentApps names another one: nothing starts and the
#                 visitor is told why;
#  visitor's id - the visitor's home (XDG_DATA_HOME) has an entry of the
#                 same id whose Exec is the visitor's command: the system's
#                 opens the document, the visitor's never runs;
#  visitor's default - the home's mimeapps.list (XDG_CONFIG_HOME) makes the
#                 visitor's own entry the default: ignored likewise.
#   under_xvfb.sh document_apps_check.sh EXPLORER WORK-DIR
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/explorer_window.sh"
explorer="$1"
work="$2"
rm -rf "$work"; mkdir -p "$work/root" "$work/system/applications" "$work/xdg" "$work/home/data/applications" \
  "$work/home/config"
echo "club rules" > "$work/root/notes.txt"
# The MIME database as the system's folder holds it; no other application.
ln -s /usr/share/mime "$work/system/mime"
export XDG_DATA_DIRS="$work/system" XDG_CONFIG_DIRS="$work/xdg"
export HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config"
unset XDG_CURRENT_DESKTOP
printf '[Default Applications]\ntext/plain=zavel-fake-viewer.desktop\n' > "$work/xdg/mimeapps.list"
visitor_marker="$work/visitor-ran"
failures=0
fail() { echo "FAIL [$1]: $2" >&2; sed 's/^/    /' "$work/$1.err" >&2 || true; failures=$((failures + 1)); }

explorer_pid=""
cleanup() { [ -n "$explorer_pid" ] && kill "$explorer_pid" 2>/dev/null || true; }
trap cleanup EXIT
xdpyinfo >/dev/null 2>&1 || { echo "no X server: run under under_xvfb.sh" >&2; exit 1; }

# check NAME EXPECT(opened|refused) [DOCUMENT-APPS-LINE]
check() {
  local name="$1" expect="$2" line="${3:-}"
  local marker="$work/opened-$name"
  printf '[Desktop Entry]\nType=Application\nName=Fake viewer\nExec=/usr/bin/touch %s %%f\nMimeType=text/plain;\n' \
    "$marker" > "$work/system/applications/zavel-fake-viewer.desktop"
  printf '[Security]\nShowFiles=1\nAccesedPath=%s\n%s\n[Personalization]\nClubName=%s\n' \
    "$work/root" "$line" "$name" > "$work/$name.ini"
  QT_QPA_PLATFORM=xcb ZAVEL_AUTO_DISMISS_DIALOGS=1 "$explorer" --config "$work/$name.ini" \
    >"$work/$name.out" 2>"$work/$name.err" &
  explorer_pid=$!
  if ! explorer_window "Zavel Explorer - $name\$" "$explorer_pid" 790 860 >/dev/null; then
    fail "$name" "no window appeared"
    return
  fi
  # The list's first icon: the only item, notes.txt.
  xdotool mousemove 271 75 sleep 0.3 click --repeat 2 --delay 100 1
  local result=""
  for _ in $(seq 300); do
    if [ -e "$visitor_marker" ]; then result="the visitor's entry ran"; break; fi
    if [ -e "$marker" ]; then result=opened; break; fi
    if grep -qF "не открыт" "$work/$name.err"; then result=refused; break; fi
    sleep 0.1
  done
  # A refusal must not be followed by a late start.
  [ "$result" = refused ] && sleep 2 && [ -e "$marker" ] && result="opened after the refusal"
  kill "$explorer_pid" 2>/dev/null || true
  wait "$explorer_pid" 2>/dev/null || true
  explorer_pid=""
  if [ "$result" != "$expect" ]; then
    import -window root "$work/$name.png" 2>/dev/null || true
    fail "$name" "expected '$expect', got '${result:-nothing}'"
    return
  fi
  if [ "$expect" = refused ] && ! grep -qF "Документ «notes.txt» не открыт: администратор не разрешил программу" "$work/$name.err"; then
    fail "$name" "the refusal does not name the document and the reason"; return
  fi
  if [ -e "$visitor_marker" ]; then
    fail "$name" "the visitor's own entry ran"; return
  fi
  echo "as expected ($expect): $name"
}

check no-key opened
check allowed opened "DocumentApps=other.desktop;zavel-fake-viewer.desktop"
check not-allowed refused "DocumentApps=org.gnome.Evince.desktop;mousepad.desktop"

# What the visitor can write into the home: an entry of the allowed id, and
# a default of its own.
visitor_entry() { # FILE-NAME
  printf '[Desktop Entry]\nType=Application\nName=Visitor\nExec=/usr/bin/touch %s %%f\nMimeType=text/plain;\n' \
    "$visitor_marker" > "$work/home/data/applications/$1"
}
visitor_entry zavel-fake-viewer.desktop
check visitors-id opened "DocumentApps=zavel-fake-viewer.desktop"
visitor_entry zavel-visitor.desktop
printf '[Default Applications]\ntext/plain=zavel-visitor.desktop\n' > "$work/home/config/mimeapps.list"
check visitors-default opened

[ "$failures" -eq 0 ] || { echo "$failures case(s) failed" >&2; exit 1; }
echo "documents opened only with the applications the administrator allows"
