#!/usr/bin/env bash
# What the package declares and carries, and its two programs run from an
# unpacked copy (dpkg-deb -x) as they are installed:
#   package_contents.sh PACKAGE.deb WORK-DIR
set -euo pipefail
deb="$1"
work="$2"
rm -rf "$work"; mkdir -p "$work"
root="$work/root"
fail() { echo "FAIL: $*" >&2; exit 1; }

# Control data: the real dependencies, the configuration as a conffile.
[ "$(dpkg-deb -f "$deb" Package)" = zavel-explorer ] || fail "wrong package name"
depends="$(dpkg-deb -f "$deb" Depends)"
for dependency in libqt6core6 libqt6gui6 libqt6widgets6 libqt6svg6 adwaita-icon-theme fonts-dejavu-core; do
  grep -Eq "(^|, )$dependency( |,|$)" <<<"$depends" || fail "Depends lacks $dependency: $depends"
done
conffiles="$(dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles)"
[ "$conffiles" = /etc/zavel-explorer/config.ini ] || fail "conffiles is '$conffiles'"

# Everything belongs to root; the configuration is readable by all and
# writable by root only.
listing="$(dpkg-deb -c "$deb")"
if grep -v ' root/root ' <<<"$listing"; then fail "entries not owned by root"; fi
grep -Eq '^-rw-r--r-- root/root .* \./etc/zavel-explorer/config\.ini$' <<<"$listing" \
  || fail "config.ini is not root:root 0644: $(grep config.ini <<<"$listing")"

dpkg-deb -x "$deb" "$root"
for file in usr/bin/zavel-explorer usr/bin/zavel-ns usr/libexec/zavel-explorer/zavel-kiosk-session; do
  [ -x "$root/$file" ] || fail "$file is missing or not executable"
done
for file in etc/zavel-explorer/config.ini \
    usr/share/applications/zavel-explorer.desktop \
    usr/share/xsessions/zavel-explorer-kiosk.desktop \
    usr/share/icons/hicolor/scalable/apps/zavel-explorer.svg \
    usr/share/metainfo/ru.zavel.explorer.metainfo.xml \
    usr/share/man/man1/zavel-explorer.1.gz usr/share/man/man1/zavel-ns.1.gz \
    usr/share/doc/zavel-explorer/copyright usr/share/doc/zavel-explorer/changelog.gz; do
  [ -f "$root/$file" ] || fail "$file is missing"
done

# The installed configuration is what the explorer writes when it finds
# none, after comment lines that tell the administrator the kiosk
# session's rule.
expected=$'[Security]\nShowFiles=1\nShowHiddenObjects=1\nAccesedPath=\n[Personalization]\nClubName=Клуб'
installed_config="$root/etc/zavel-explorer/config.ini"
[ "$(sed '/^;/d' "$installed_config")" = "$expected" ] || fail "config.ini differs from the defaults"
grep -q '^;.*AllowUnrestricted=1' "$installed_config" || fail "config.ini does not explain AllowUnrestricted=1"

session="$root/usr/share/xsessions/zavel-explorer-kiosk.desktop"
grep -qx 'Name=Zavel Explorer (клуб)' "$session" || fail "the session's name"
grep -qx 'Exec=/usr/libexec/zavel-explorer/zavel-kiosk-session' "$session" || fail "the session's command"

wayland_session="$root/usr/share/wayland-sessions/zavel-explorer-kiosk-wayland.desktop"
grep -qx 'Exec=/usr/libexec/zavel-explorer/zavel-kiosk-session-wayland' "$wayland_session" \
  || fail "the Wayland session's command"
[ -x "$root/usr/libexec/zavel-explorer/zavel-kiosk-session-wayland" ] || fail "the Wayland session's script"

# The desktop entries as the format's own validator reads them.
desktop-file-validate "$session" "$wayland_session" "$root/usr/share/applications/"*.desktop \
  || fail "desktop-file-validate"

if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$root/usr/share/metainfo/ru.zavel.explorer.metainfo.xml"
fi
for page in zavel-explorer zavel-ns; do
  warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$root/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)"
  [ -z "$warnings" ] || fail "man $page: $warnings"
done

# The unpacked programs run on the system's Qt.
export HOME="$work/home"; mkdir -p "$HOME"
listing="$("$root/usr/bin/zavel-ns" ls /)" || fail "zavel-ns ls / failed"
grep -Eq $'^etc\tetc\tfolder\t' <<<"$listing" || fail "zavel-ns ls / shows no etc folder: $listing"

# A configured root that does not exist: the message names it, and the
# explorer ends with a non-zero status before showing its window. The file
# beside the unpacked executable is the one it reads.
missing="$work/Игры/нет такой папки"
printf '[Security]\nAccesedPath=%s\n' "$missing" >"$root/usr/bin/config.ini"
status=0
QT_QPA_PLATFORM=offscreen ZAVEL_AUTO_DISMISS_DIALOGS=1 timeout 300 "$root/usr/bin/zavel-explorer" \
  >"$work/explorer.out" 2>"$work/explorer.err" || status=$?
[ "$status" -ne 124 ] || fail "the explorer did not end"
[ "$status" -ne 0 ] || fail "the explorer ended with status 0"
grep -qF "$missing" "$work/explorer.err" || fail "the message does not name the path: $(cat "$work/explorer.err")"
echo "package contents and unpacked programs are as expected"
