#!/usr/bin/env bash
# The thumbnail cache as GLib reads it: an entry zavel-ns writes is one GLib
# finds and calls valid (gio info -a thumbnail::is-valid), for a short and a
# long path (a long URI was once written compressed, which GLib does not read).
#   thumbnail_peers_check.sh ZAVEL-NS WORK-DIR
set -euo pipefail
ns="$1"
work="$2"
command -v gio >/dev/null 2>&1 || { echo "SKIPPED: gio is not installed (libglib2.0-bin)"; exit 77; }
command -v convert >/dev/null 2>&1 || { echo "SKIPPED: convert is not installed (imagemagick)"; exit 77; }
rm -rf "$work"
long="$work/a folder with a rather long name/and another one below it"
mkdir -p "$work/cache" "$long"
export XDG_CACHE_HOME="$work/cache"
failures=0
for picture in "$work/short.png" "$long/Фото клуба.png"; do
  convert -size 400x300 xc:navy "$picture"
  "$ns" thumb "$picture" "$work/out.png" 100x100 >/dev/null
  info="$(gio info -a 'thumbnail::*' "$picture")"
  if ! grep -q 'thumbnail::is-valid: TRUE' <<<"$info"; then
    echo "FAIL: GLib does not take the entry of $picture as valid:" >&2
    echo "$info" >&2
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] || exit 1
echo "GLib finds every entry valid"
