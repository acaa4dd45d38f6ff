#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
PKGS=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools qt6-charts-dev
  qt6-translations-l10n libqt6opengl6-dev libgl-dev
  firebird3.0-server-core firebird3.0-utils libfbclient2 firebird-dev
  firebird3.0-server
  pxlib-dev libcurl4-openssl-dev libzint-dev
  libreoffice-core-nogui libreoffice-calc-nogui libreoffice-writer-nogui libreoffice-dev
  libreoffice-script-provider-python
  googletest libgtest-dev libgmock-dev
  fonts-dejavu-core fonts-liberation poppler-utils xvfb xauth
  python3-pyftpdlib clang libclang-rt-14-dev clang-format
  qtkeychain-qt6-dev gnome-keyring dbus dbus-x11 libsecret-tools
  desktop-file-utils
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
