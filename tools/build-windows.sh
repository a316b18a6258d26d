#!/usr/bin/env bash
# Builds one Windows preset (mingw64 or mingw32). The setup package to embed
# is ORV_SETUP_PACKAGE (a file path, or empty for none).
set -euo pipefail
cd "$(dirname "$0")/.."
preset=$1
cmake --preset "$preset" -DORV_SETUP_PACKAGE="${ORV_SETUP_PACKAGE:-}" >/dev/null
cmake --build "build/$preset" -j"$(nproc)"
