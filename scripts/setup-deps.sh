#!/usr/bin/env bash
# Installs the Debian packages Zavel Explorer needs to build, run and test.
# Runs as root, or through sudo when started by another user. Installs only what is missing.
set -euo pipefail

# dpkg-dev (dpkg-shlibdeps, dpkg-buildflags), lintian, appstream and
# desktop-file-utils build and check the Debian package; libx11-dev lets a test close a window the way a
# window manager's close button does; libxtst-dev lets the real-input tests
# move the pointer and press buttons and keys through the X server (XTest);
# libxfixes-dev lets them read the pointer's picture the server shows (a drag's badge);
# xclip lets a test play another program that owns the clipboard.
# python3-pyatspi, at-spi2-core and dbus-daemon let the real-window tests find
# items and buttons as a screen reader does (AT-SPI on a session bus of their own).
# cage (with xwayland, which it starts), qt6-wayland and grim let a test start
# the explorer under the Wayland kiosk compositor with a headless output and
# take its first frame, an order of start-up events the X server never gives.
# x11-xkb-utils (setxkbmap) switches the test X server to the Russian layout,
# so the keyboard check can press the menus' letters (Alt+Ф).
# libglib2.0-bin (gio) and trash-cli are the desktop's other Trash users: a
# test trashes and restores names between them and zavel-ns, both ways.
# libqt6svg6 also carries Qt's SVG icon engine and SVG image plugin, which
# draw the theme's symbolic icons and the toolbar's own pictures.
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
  dpkg-dev lintian appstream desktop-file-utils
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  as_root=(sudo)
fi

echo "Installing: ${missing[*]}"
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
