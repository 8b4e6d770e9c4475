#!/usr/bin/env bash
# The real explorer against a table of configuration faults:
#  refused - it names the file or the missing setting and ends with a
#            non-zero status before any window appears;
#  warned  - one warning names the line it does not understand, and the
#            window opens all the same (in a real X server, Xvfb).
# The kiosk session (--kiosk) is refused without a root folder unless
# AllowUnrestricted=1 says so.
#   under_xvfb.sh config_faults_check.sh EXPLORER WORK-DIR
set -euo pipefail
explorer="$1"
work="$2"
rm -rf "$work"; mkdir -p "$work"
chmod 755 "$work"
games="$work/Игры"
mkdir -p "$games"
failures=0
fail() { echo "FAIL [$1]: $2" >&2; [ -f "$work/$1.err" ] && sed 's/^/    /' "$work/$1.err" >&2; failures=$((failures + 1)); }

# --- refused: no display is needed, the refusal comes before the window ---
# refused NAME EXPECTED-TEXT COMMAND... (a started window would hang the
# run, so `timeout` ends it; that counts as a failure, not as a result)
refused() {
  local name="$1" expected="$2"; shift 2
  local status=0
  QT_QPA_PLATFORM=offscreen ZAVEL_AUTO_DISMISS_DIALOGS=1 timeout 120 "$@" >"$work/$name.out" 2>"$work/$name.err" || status=$?
  if [ "$status" -eq 0 ] || [ "$status" -eq 124 ]; then fail "$name" "expected a refusal, the status was $status"; return; fi
  if ! grep -qF -- "$expected" "$work/$name.err"; then fail "$name" "the message does not say '$expected'"; return; fi
  echo "refused as expected: $name"
}

mkdir -p "$work/folder/config.ini"
refused folder-as-file "$work/folder/config.ini" "$explorer" --config "$work/folder/config.ini"
refused folder-as-file-reason "это папка, а не файл" "$explorer" --config "$work/folder/config.ini"

# The administrator's file, root-owned and 0600, read by a visitor's account.
mkdir -p "$work/secret"
printf '[Security]\nAccesedPath=%s\n' "$games" >"$work/secret/config.ini"
chmod 755 "$work/secret"
if [ "$(id -u)" -eq 0 ]; then
  chmod 600 "$work/secret/config.ini"
  if command -v setpriv >/dev/null 2>&1 && setpriv --reuid=65534 --regid=65534 --clear-groups test -x "$explorer"; then
    refused unreadable-file "нет прав на чтение файла" \
      setpriv --reuid=65534 --regid=65534 --clear-groups env -u XDG_RUNTIME_DIR HOME=/tmp \
      "$explorer" --config "$work/secret/config.ini"
  else
    echo "skipped: unreadable-file (no unprivileged account can run $explorer)"
  fi
else
  chmod 000 "$work/secret/config.ini"
  refused unreadable-file "нет прав на чтение файла" "$explorer" --config "$work/secret/config.ini"
fi

printf '[Security]\nShowFiles=1\nAccesedPath=\n[Personalization]\nClubName=Тест\n' >"$work/kiosk-empty-root.ini"
refused kiosk-empty-root "AllowUnrestricted=1" "$explorer" --kiosk --config "$work/kiosk-empty-root.ini"
printf '[Security]\nAccessedPath=%s\n' "$games" >"$work/kiosk-misspelt.ini"
refused kiosk-misspelt "неизвестный ключ AccessedPath в разделе [Security]" \
  "$explorer" --kiosk --config "$work/kiosk-misspelt.ini"
refused kiosk-misspelt-refusal "AllowUnrestricted=1" "$explorer" --kiosk --config "$work/kiosk-misspelt.ini"
refused kiosk-no-file "AllowUnrestricted=1" "$explorer" --kiosk --config "$work/kiosk-written.ini"
# A root folder on a line that is not read (the first, empty AccesedPath
# counts): refused even with AllowUnrestricted=1.
printf '[Security]\nAccesedPath=\nAllowUnrestricted=1\nAccesedPath=%s\n' "$games" >"$work/kiosk-repeated-root.ini"
refused kiosk-repeated-root "строка 4: повторный ключ AccesedPath в разделе [Security] не читается (действует строка 2)" \
  "$explorer" --kiosk --config "$work/kiosk-repeated-root.ini"
refused kiosk-repeated-root-refusal "задана в строке 4, но эта строка не читается" \
  "$explorer" --kiosk --config "$work/kiosk-repeated-root.ini"
printf '[Security]\nAccesedPath=\nAllowUnrestricted=yes\n' >"$work/kiosk-not-one.ini"
refused kiosk-allowance-not-exactly-one "AllowUnrestricted=1" "$explorer" --kiosk --config "$work/kiosk-not-one.ini"

# --- started: a window titled with the club's name appears ---
# (in the X server under_xvfb.sh started for this script)
explorer_pid=""
cleanup() {
  [ -n "$explorer_pid" ] && kill "$explorer_pid" 2>/dev/null || true
}
trap cleanup EXIT
xdpyinfo >/dev/null 2>&1 || { echo "no X server: run under under_xvfb.sh" >&2; exit 1; }

# started NAME EXPECTED-WARNING-OR-EMPTY CONTENT [ARGUMENT...]
started() {
  local name="$1" expected="$2" content="$3"; shift 3
  local title="Zavel Explorer - $name"
  printf '%s[Personalization]\nClubName=%s\n' "$content" "$name" >"$work/$name.ini"
  QT_QPA_PLATFORM=xcb ZAVEL_AUTO_DISMISS_DIALOGS=1 "$explorer" --config "$work/$name.ini" "$@" \
    >"$work/$name.out" 2>"$work/$name.err" &
  explorer_pid=$!
  local found=""
  for _ in $(seq 600); do
    if xwininfo -root -tree 2>/dev/null | grep -qF "\"$title\""; then found=1; break; fi
    kill -0 "$explorer_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill "$explorer_pid" 2>/dev/null || true
  wait "$explorer_pid" 2>/dev/null || true
  explorer_pid=""
  if [ -z "$found" ]; then fail "$name" "no window titled '$title' appeared"; return; fi
  if [ -n "$expected" ]; then
    if ! grep -qF -- "$expected" "$work/$name.err"; then fail "$name" "the warning does not say '$expected'"; return; fi
    if ! grep -qF "$work/$name.ini" "$work/$name.err"; then fail "$name" "the warning does not name the file"; return; fi
  elif grep -q '^\[\(warning\|error\)\]' "$work/$name.err"; then
    fail "$name" "a message was shown for a correct file"; return
  fi
  echo "started as expected: $name"
}

started section-main "строка 1: неизвестный раздел [Main]" $'[Main]\nAccesedPath='"$games"$'\n'
started key-misspelt "строка 2: неизвестный ключ AccessedPath в разделе [Security]" \
  $'[Security]\nAccessedPath='"$games"$'\n'
started broken-header "строка 1: заголовок раздела без закрывающей скобки: [Security" \
  $'[Security\nAccesedPath='"$games"$'\n'
started repeated-root "строка 3: повторный ключ AccesedPath в разделе [Security] не читается (действует строка 2)" \
  $'[Security]\nAccesedPath=\nAccesedPath='"$games"$'\n'
started repeated-section "строка 3: повторный раздел [security] не читается (действует раздел в строке 1)" \
  $'[Security]\nShowFiles=1\n[security]\nAccesedPath='"$games"$'\n'
# Many lines it does not understand: the first fifty are named, then how many more.
junk="$(printf 'junk line without equals\n%.0s' $(seq 2000))"
started many-junk-lines "… и ещё строк: 1950" $'[Security]\n'"$junk"$'\n'
started kiosk-allowed "" $'[Security]\nAccesedPath=\nAllowUnrestricted=1\n' --kiosk
started kiosk-with-root "" $'[Security]\nAccesedPath='"$games"$'\n' --kiosk

[ "$failures" -eq 0 ] || { echo "$failures case(s) failed" >&2; exit 1; }
echo "every configuration fault was refused or named as it should be"
