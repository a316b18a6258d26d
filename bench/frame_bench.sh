#!/usr/bin/env bash
# Builds the 64-bit Windows benchmarks and prints the frame figures under
# wine64 (no display needed). Usage: bench/frame_bench.sh [FRAMES]
set -euo pipefail
ORV_ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ORV_ROOT"
bash tools/build-windows.sh mingw64 >/dev/null
source tools/wine-env.sh
unset DISPLAY
orv_wine_prefix
"$WINE64" build/mingw64/frame_bench.exe "${1:-300}"
