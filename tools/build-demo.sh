#!/usr/bin/env bash
# Builds the 64-bit program with the stand-in setup package embedded, into
# build/mingw64-standin. The stand-in comes from the plain mingw64 build.
set -euo pipefail
ORV_ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ORV_ROOT"
bash tools/build-windows.sh mingw64 >/dev/null
ORV_SETUP_PACKAGE="$ORV_ROOT/build/mingw64/standin/Orvenly-Setup.exe" \
  bash tools/build-windows.sh mingw64 build/mingw64-standin >/dev/null
echo "$ORV_ROOT/build/mingw64-standin/win32setup.exe"
