#!/usr/bin/env bash
# Installs the Debian packages the project builds, tests and runs with.
# Does nothing when they are all present already. Needs root for apt-get.
set -euo pipefail

packages=(
  cmake g++ clang libclang-rt-14-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev libgl-dev
  libcurl4-openssl-dev libssl-dev openssl
  libxlsxwriter-dev zlib1g-dev
  libxml2-dev
  libcpp-httplib-dev
  libsqlite3-dev
  libcli11-dev
  libinih-dev
  libsecret-1-dev gnome-keyring dbus-daemon libsecret-tools python3-dbusmock
  python3 python3-openpyxl
  libreoffice-calc-nogui
  tinyproxy-bin
  fonts-dejavu-core fonts-dejavu-extra
  xvfb xauth
  dpkg-dev file lintian desktop-file-utils appstream x11-utils xdotool
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
