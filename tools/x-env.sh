# Sourced by scripts that show the real window: a virtual 1920x1080 screen
# (Xvfb) and a Wine prefix of its own, whose server starts with that display.
: "${ORV_ROOT:=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
export WINEARCH=win64
export WINEDEBUG=-all
export WINEPREFIX="$ORV_ROOT/build/wineprefix-x11"
WINE64=/usr/lib/wine/wine64

orv_start_x() {
  local n
  for n in $(seq 91 120); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
  done
  Xvfb ":$n" -screen 0 1920x1080x24 -br -nolisten tcp >/dev/null 2>&1 &
  ORV_XVFB_PID=$!
  export DISPLAY=":$n"
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  xdpyinfo >/dev/null 2>&1 || { echo "Xvfb did not start"; return 1; }
  # A server started before this display (or without one) would keep its
  # old idea of the screen; begin with a fresh one.
  /usr/lib/wine/wineserver -k 2>/dev/null || true
  /usr/lib/wine/wineserver -w 2>/dev/null || true
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    WINEDLLOVERRIDES="mscoree,mshtml=" "$WINE64" wineboot --init >/dev/null 2>&1 || true
  fi
  /usr/lib/wine/wineserver -p60 2>/dev/null || true
  return 0
}

orv_stop_x() {
  /usr/lib/wine/wineserver -k 2>/dev/null || true
  [ -n "${ORV_XVFB_PID:-}" ] && kill "$ORV_XVFB_PID" 2>/dev/null
  wait "$ORV_XVFB_PID" 2>/dev/null
  return 0
}

orv_wait_window() {  # orv_wait_window TITLE -> prints the X window id
  local id
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.2
  done
  return 1
}

orv_window_geometry() {  # prints "x y width height"
  local X Y WIDTH HEIGHT WINDOW SCREEN
  eval "$(xdotool getwindowgeometry --shell "$1")"
  echo "$X $Y $WIDTH $HEIGHT"
}

orv_screenshot() { import -silent -window root "$1"; }
