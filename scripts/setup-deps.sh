#!/usr/bin/env bash
# Installs the Debian packages Zavel Explorer needs to build, run and test.
# Runs as root, or through sudo when started by another user. Installs only what is missing.
set -euo pipefail

# dpkg-dev (dpkg-shlibdeps, dpkg-buildflags), lintian, appstream and
# desktop-file-utils build and check the Debian package (appstreamcli and
# desktop-file-validate also check its metadata in every test run);
# libx11-dev lets a test close a window the way a window manager's close
# button does; libxtst-dev lets the real-input tests
# move the pointer and press buttons and keys through the X server (XTest);
# libxfixes-dev lets them read the pointer's picture the server shows (a drag's badge);
# xclip lets a test play another program that owns the clipboard.
# python3-pyatspi, at-spi2-core and dbus-daemon let the real-window tests find
# items and buttons as a screen reader does (AT-SPI on a session bus of their own).
# cage (with xwayland, which it starts), qt6-wayland and grim let a test start
# the explorer under the Wayland kiosk compositor with a headless output and
# take its first frame, an order of start-up events the X server never gives,
# and see that the kiosk's window fills the output without a title bar.
# x11-xkb-utils (setxkbmap) switches the test X server to the Russian layout,
# so the keyboard check can press the menus' letters (Alt+Ф).
# libglib2.0-bin (gio) and trash-cli are the desktop's other Trash users: a
# test trashes and restores names between them and zavel-ns, both ways.
# gio also types files as GLib's file managers do: a test compares the
# namespace's MIME types with its answers.
# libqt6svg6 also carries Qt's SVG icon engine and SVG image plugin, which
# draw the theme's symbolic icons and the toolbar's own pictures.
# locales makes the ru_RU.UTF-8 locale (generated below), in which a test
# compares the list's name order with ls's.
# e2fsprogs (mkfs.ext4) makes the image of the slow stick a test mounts in
# the root, on which a copy lasts long enough to read the progress window.
# zlib1g-dev inflates compressed SVGs (.svgz) so that the thumbnailer can
# check what they reference before Qt's renderer sees them.
packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6svg6 qt6-image-formats-plugins zlib1g-dev
  adwaita-icon-theme hicolor-icon-theme shared-mime-info
  fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-utils x11-xkb-utils imagemagick xdotool xclip libx11-dev libxtst-dev libxfixes-dev
  python3-pyatspi at-spi2-core dbus-daemon
  libglib2.0-bin trash-cli
  cage xwayland qt6-wayland grim
  locales e2fsprogs
  dpkg-dev lintian appstream desktop-file-utils
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  as_root=(sudo)
fi

if [ ${#missing[@]} -ne 0 ]; then
  echo "Installing: ${missing[*]}"
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The Russian locale the order test sorts in, beside the system's own.
if ! locale -a 2>/dev/null | grep -qix 'ru_RU\.utf-\?8'; then
  echo "Generating the locale ru_RU.UTF-8"
  if grep -q '^# *ru_RU.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
    "${as_root[@]}" sed -i 's/^# *\(ru_RU.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  elif ! grep -q '^ru_RU.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
    echo 'ru_RU.UTF-8 UTF-8' | "${as_root[@]}" tee -a /etc/locale.gen >/dev/null
  fi
  "${as_root[@]}" locale-gen >/dev/null
fi
