#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, and the browser test's pinned
# puppeteer-core from the npm registry; only what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
pkgs=(cmake make g++ pkg-config libgtest-dev libgmock-dev libsdl2-dev libpng-dev xvfb xauth
      imagemagick python3-pil  # these two decode the PCX files in the tests
      groff-base mandoc desktop-file-utils dpkg-dev  # manual page, desktop entry and package tests
      xdotool libx11-dev  # the viewer's window test clicks, types and closes the window
      emscripten chromium)  # the web page (make web) and its browser test
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# node and npm run the browser test: a machine's own are used when it has them.
command -v node >/dev/null && command -v npm >/dev/null || missing+=(nodejs npm)
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq "${missing[@]}"
fi

# puppeteer-core at the version tests/web/package-lock.json pins, unless it is there already.
web=tests/web
want=$(node -p "require('./$web/package.json').dependencies['puppeteer-core']")
have=$(node -p "try { require('./$web/node_modules/puppeteer-core/package.json').version } catch (e) { '' }")
if [ "$have" != "$want" ]; then
  echo "Installing puppeteer-core $want for the browser test"
  (cd "$web" && npm ci --no-audit --no-fund --ignore-scripts --loglevel=error)
fi
