#!/usr/bin/env bash
# Headless captures of every screen under wine64 without a display, checked
# at probe pixels.
set -uo pipefail
exe=$(realpath "${1:-build/mingw64/win32setup.exe}")
ORV_ROOT=$(cd "$(dirname "$0")/../.." && pwd)
source "$ORV_ROOT/tools/wine-env.sh"
unset DISPLAY
orv_wine_prefix
out="$ORV_ROOT/build/e2e-captures"
mkdir -p "$out"
/usr/bin/python3 "$ORV_ROOT/tests/e2e/check_captures.py" "$exe" "$out"
