#!/usr/bin/env bash
# Installs, upgrades, removes and purges the package with dpkg in a
# temporary root (its own dpkg database, dependencies not checked, since the
# root holds no other package), as an administrator's machine would:
#   package_install_purge.sh PACKAGE.deb WORK-DIR
set -euo pipefail
deb="$1"
work="$2"
rm -rf "$work"; mkdir -p "$work"
root="$work/root"
config="$root/etc/zavel-explorer/config.ini"
log="$work/dpkg.log"
fail() { echo "FAIL: $*" >&2; cat "$log" >&2; exit 1; }

admin="$root/var/lib/dpkg"
mkdir -p "$admin/info" "$admin/updates" "$admin/triggers"
touch "$admin/status" "$admin/available"
# No standard input: a question about the configuration file would fail.
# The complaints about missing dependencies go to the log.
in_root() {
  dpkg --root="$root" --force-depends --force-not-root --force-bad-path "$@" </dev/null >>"$log" 2>&1 \
    || fail "dpkg $* failed"
}

# The same package one version later, for the upgrade.
newer="$work/newer.deb"
dpkg-deb -R "$deb" "$work/unpacked"
version="$(dpkg-deb -f "$deb" Version)"
sed -i "s/^Version: .*/Version: $version+1/" "$work/unpacked/DEBIAN/control"
dpkg-deb --root-owner-group -b "$work/unpacked" "$newer" >/dev/null

in_root -i "$deb"
[ -x "$root/usr/bin/zavel-explorer" ] || fail "not installed"
[ "$(stat -c '%U:%G %a' "$config")" = "root:root 644" ] || fail "config.ini is $(stat -c '%U:%G %a' "$config")"
dpkg --root="$root" -s zavel-explorer | grep -q '^ /etc/zavel-explorer/config.ini ' || fail "config.ini is not a conffile"

# The administrator's settings survive an upgrade and a removal.
sed -i 's/^ClubName=.*/ClubName=Клуб «Пиксель»/' "$config"
in_root -i "$newer"
[ "$(dpkg --root="$root" -s zavel-explorer | sed -n 's/^Version: //p')" = "$version+1" ] || fail "not upgraded"
grep -qx 'ClubName=Клуб «Пиксель»' "$config" || fail "the upgrade replaced the administrator's config.ini"

in_root -r zavel-explorer
[ ! -e "$root/usr/bin/zavel-explorer" ] || fail "removal left the program"
grep -qx 'ClubName=Клуб «Пиксель»' "$config" || fail "removal took the configuration"
left="$(cd "$root" && find . -path ./var -prune -o ! -type d -print | grep -v '^./etc/zavel-explorer/config.ini$' || true)"
[ -z "$left" ] || fail "removal left: $left"

in_root -P zavel-explorer
[ ! -e "$root/etc/zavel-explorer" ] || fail "purge left $(ls -A "$root/etc/zavel-explorer")"
echo "installed, upgraded, removed and purged cleanly"
