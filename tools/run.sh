#!/usr/bin/env bash
# The program's main job: builds the 64-bit Windows executable with the
# stand-in setup package embedded and runs it under wine64.
# - With a usable display ($DISPLAY): the window opens there for you to use.
# - Without one: a virtual 1920x1080 screen is made, the window is driven
#   as a person would (Install, wait for "done", Launch app), a screenshot
#   of every screen it passes through is saved, and what happened is printed.
set -euo pipefail
ORV_ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ORV_ROOT"
export ORV_ROOT
bash tools/deps.sh
echo "building…"
exe=$(bash tools/build-demo.sh)
echo "built: $exe ($(stat -c %s "$exe") bytes, setup package embedded)"

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  export WINEARCH=win64 WINEDEBUG=-all WINEPREFIX="$ORV_ROOT/build/wineprefix-user"
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    WINEDLLOVERRIDES="mscoree,mshtml=" /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1
  fi
  echo "opening the setup window on $DISPLAY"
  set +e
  /usr/lib/wine/wine64 "$exe" "$@"
  echo "win32setup ended with status $?"
  exit 0
fi

set +e
source tools/x-env.sh
source tools/drive.sh
out="$ORV_ROOT/build/run"
rm -rf "$out"
mkdir -p "$out"
orv_start_x || exit 1
trap orv_stop_x EXIT
echo "no display: using a virtual screen ($DISPLAY)"
orv_forget_install
# The stand-in package is told to take a few seconds, so that the
# installing screen and its creeping bar can be seen.
ORV_STANDIN_DELAY_MS=3000 "$WINE64" "$exe" "$@" &
pid=$!
orv_wait_window "Orvenly Setup" >/dev/null || { echo "the window did not open"; exit 1; }
sleep 1.5
orv_screenshot "$out/1-welcome.png"
echo "screen: $(orv_screen "$out/1-welcome.png")  -> $out/1-welcome.png"
orv_click 620 580
sleep 2
orv_screenshot "$out/2-installing.png"
echo "screen: $(orv_screen "$out/2-installing.png") (after Install)  -> $out/2-installing.png"
if orv_wait_screen done 120 "$out/3-done.png"; then
  echo "screen: done  -> $out/3-done.png"
  location=$(orv_install_location)
  echo "the setup package installed Orvenly into: $location"
  dir=$(orv_unix_path "$location")
  rm -f "$dir/orvenly-started.txt"
  orv_click 611 583
  orv_wait_exit "$pid" 15
  status=$?
  echo "Launch app: the window closed, win32setup ended with status $status"
  for _ in $(seq 30); do [ -f "$dir/orvenly-started.txt" ] && break; sleep 0.2; done
  if [ -f "$dir/orvenly-started.txt" ]; then
    echo "Orvenly.exe started from $location ($(tr -d '\r' <"$dir/orvenly-started.txt" | head -n 1))"
  else
    echo "Orvenly.exe did not start"
    exit 1
  fi
else
  orv_screenshot "$out/3-end.png"
  echo "the install did not end on the done screen (screen: $(orv_screen "$out/3-end.png"))  -> $out/3-end.png"
  kill "$pid" 2>/dev/null
  exit 1
fi
echo "screenshots: $out"
