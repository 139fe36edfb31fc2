#!/usr/bin/env bash
# Converts the bundled sample drawing and says what was written.
set -euo pipefail
build=${1:-build}
echo "demo: not wired yet"
