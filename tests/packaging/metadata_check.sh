#!/usr/bin/env bash
# The package's desktop entries and AppStream data as the desktop's own
# validators read them, straight from the source and the configured build
# (no package needed): desktop-file-validate on every desktop entry — the
# application's and both kiosk sessions' — and appstreamcli on the
# metainfo, alone and in an installed tree, where it also checks that the
# launchable desktop entry and the icon are there.
#   metadata_check.sh SOURCE-PACKAGING-DIR BUILD-PACKAGING-DIR WORK-DIR
# Skips (exit 77) when a validator is missing (the Debian packages
# desktop-file-utils and appstream).
set -euo pipefail
source_dir="$1"
build_dir="$2"
work="$3"

skip() {
  echo "SKIPPED: $*"
  exit 77
}
command -v desktop-file-validate >/dev/null 2>&1 || skip "desktop-file-validate is not installed (desktop-file-utils)"
command -v appstreamcli >/dev/null 2>&1 || skip "appstreamcli is not installed (appstream)"

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Every entry the package installs: the application's from the source, the
# sessions' as configured (their Exec names the installed scripts).
entries=("$source_dir/zavel-explorer.desktop")
while IFS= read -r -d '' entry; do
  entries+=("$entry")
done < <(find "$build_dir" -maxdepth 1 -name '*.desktop' -print0 | sort -z)
[ ${#entries[@]} -ge 3 ] || fail "expected the application's and two sessions' entries, found: ${entries[*]}"
for entry in "${entries[@]}"; do
  # The validator prints hints too; errors and warnings fail.
  if ! report="$(desktop-file-validate "$entry" 2>&1)" || grep -Eq 'error:|warning:' <<<"$report"; then
    fail "desktop-file-validate $(basename "$entry"): $report"
  fi
done

metainfo="$(find "$build_dir" -maxdepth 1 -name '*.metainfo.xml' | head -n 1)"
[ -n "$metainfo" ] || fail "no metainfo file in $build_dir"
if [ -n "$metainfo" ]; then
  appstreamcli validate --no-net --pedantic "$metainfo" >"$work.validate" 2>&1 \
    || fail "appstreamcli validate: $(cat "$work.validate")"
  # The installed layout: the metainfo, the entry it launches, the icon.
  rm -rf "$work"
  tree="$work/usr/share"
  mkdir -p "$tree/metainfo" "$tree/applications" "$tree/icons/hicolor/scalable/apps"
  cp "$metainfo" "$tree/metainfo/"
  cp "$source_dir/zavel-explorer.desktop" "$tree/applications/"
  cp "$source_dir/zavel-explorer.svg" "$tree/icons/hicolor/scalable/apps/"
  appstreamcli validate-tree --no-net "$work" >"$work.tree" 2>&1 \
    || fail "appstreamcli validate-tree: $(cat "$work.tree")"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "desktop entries (${#entries[@]}) and AppStream data are valid"
