#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, skipping the ones already present.
# Usage: scripts/install-deps.sh [build|test]   (default: test, which includes build)
set -euo pipefail
what=${1:-test}

build_pkgs=(
  cmake g++ make pkg-config git dpkg-dev
  libssl-dev libboost-dev nlohmann-json3-dev libcurl4-openssl-dev
  libx11-dev libxtst-dev libxkbcommon-dev libwayland-dev libwayland-bin libglib2.0-dev
  qt6-base-dev libqrencode-dev libfontconfig-dev fonts-dejavu-core
)
test_pkgs=(
  googletest libgtest-dev libgmock-dev
  python3 python3-cryptography
  iproute2 util-linux procps
  xvfb x11-xkb-utils x11-utils xdotool xclip xterm python3-xlib zbar-tools icewm
  sway foot wl-clipboard python3-gi gir1.2-gtk-3.0 python3-dbus dbus-daemon xdg-desktop-portal
  qt6-wayland xwayland
  mutter xdg-desktop-portal-gnome kwin-wayland xdg-desktop-portal-kde qtwayland5 konsole
  at-spi2-core python3-pyatspi gir1.2-atspi-2.0 dbus-bin
  imagemagick dex
  g++-mingw-w64-x86-64
  clang libclang-rt-14-dev llvm-14 libfaketime ccache
)

pkgs=("${build_pkgs[@]}")
[ "$what" = test ] && pkgs+=("${test_pkgs[@]}")

missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
