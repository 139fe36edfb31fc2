#!/usr/bin/env bash
# The browser test of the web page, run by ctest: skipped (status 77, with the reason) when
# the page has not been built (`make web`), Chromium or node is missing, or puppeteer-core is
# not installed (tools/setup-deps.sh installs it with npm ci).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
page=$1 zelk=$2 sample=$3
chromium=${ZELK_CHROMIUM:-/usr/bin/chromium}
skip() { echo "skipped: $*"; exit 77; }
[ -f "$page/index.html" ] && [ -f "$page/zelk.wasm" ] || skip "no web build in $page (make web builds it)"
[ -x "$chromium" ] || skip "no Chromium at $chromium"
command -v node >/dev/null || skip "no node"
[ -f "$here/node_modules/puppeteer-core/package.json" ] || skip "puppeteer-core is not installed in $here (tools/setup-deps.sh)"
exec node "$here/browser_test.mjs" --page "$page" --zelk "$zelk" --sample "$sample" --chromium "$chromium"
