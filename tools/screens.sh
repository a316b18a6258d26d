#!/usr/bin/env bash
# Re-makes the screen pictures shown in the README with headless captures of
# the 64-bit build under wine64.
set -euo pipefail
ORV_ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ORV_ROOT"
bash tools/deps.sh
bash tools/build-windows.sh mingw64 >/dev/null
source tools/wine-env.sh
unset DISPLAY
orv_wine_prefix
out=docs/screens
mkdir -p "$out"
shot() { "$WINE64" build/mingw64/win32setup.exe -shot "$out/$1.png" "${@:2}"; }
shot welcome
shot welcome-hover-install -hover 1
shot installing -state installing
shot done -state done
shot error -state error
shot mid-slide -slidep 0.5
