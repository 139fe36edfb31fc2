#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those missing.
set -euo pipefail
pkgs=(cmake make g++ pkg-config libgtest-dev libgmock-dev libsdl2-dev libpng-dev xvfb xauth
      imagemagick python3-pil  # these two decode the PCX files in the tests
      groff-base mandoc desktop-file-utils dpkg-dev  # manual page, desktop entry and package tests
      xdotool libx11-dev)  # the viewer's window test clicks, types and closes the window
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq "${missing[@]}"
