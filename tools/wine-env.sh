# Sourced by scripts that run the Windows build under Wine: one 64-bit prefix
# inside the build folder, quiet, made once.
: "${ORV_ROOT:=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
export WINEARCH=win64
export WINEPREFIX="${WINEPREFIX:-$ORV_ROOT/build/wineprefix}"
export WINEDEBUG=-all
WINE64=/usr/lib/wine/wine64

orv_wine_prefix() {
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    WINEDLLOVERRIDES="mscoree,mshtml=" "$WINE64" wineboot --init >/dev/null 2>&1 || true
    /usr/lib/wine/wineserver -w || true
  fi
  # Keep one server up between the many short runs of a test, rather than
  # letting each run start and stop its own.
  /usr/lib/wine/wineserver -p300 2>/dev/null || true
}
