#!/usr/bin/env bash
# Builds one Windows preset (mingw64 or mingw32), by default into
# build/<preset>. The setup package to embed is ORV_SETUP_PACKAGE (a file
# path, or empty for none).
# Usage: build-windows.sh PRESET [BINARY_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
preset=$1
dir=${2:-build/$preset}
cmake --preset "$preset" -B "$dir" -DORV_SETUP_PACKAGE="${ORV_SETUP_PACKAGE:-}" >/dev/null
cmake --build "$dir" -j"$(nproc)"
