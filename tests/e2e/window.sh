#!/usr/bin/env bash
# The real window under Xvfb (1920x1080) and wine64, driven with xdotool as a
# person would and checked on screenshots of the screen: self-test, position
# and size, the cut corners, hover looks, dragging by the top band, Cancel
# and the system's close command.
set -uo pipefail
exe=$(realpath "${1:-build/mingw64/win32setup.exe}")
ORV_ROOT=$(cd "$(dirname "$0")/../.." && pwd)
source "$ORV_ROOT/tools/x-env.sh"
source "$ORV_ROOT/tools/drive.sh"
orv_screen_test window

# --- Self-test ---------------------------------------------------------------
line=$("$WINE64" "$exe" -selftest)
status=$?
if [[ $status -eq 0 && "$line" =~ ^SELFTEST:\ PASS\ —\ native\ Win32\ window\ rendered\ \(([0-9]+)\ paints\),\ no\ crash\.\ icon\ big=true\ small=true$ ]] &&
   ((BASH_REMATCH[1] >= 50)); then
  ok
else
  bad "self-test: status $status, line [$line]"
fi

# --- An interactive window ---------------------------------------------------
start_window() {
  "$WINE64" "$exe" &
  win_pid=$!
  wid=$(orv_wait_window "Orvenly Setup") || { bad "the window did not appear"; return 1; }
  sleep 1.5  # first frames
}

expect_pixel() {  # expect_pixel NAME FILE X Y RGB TOL
  local got
  got=$(orv_pixel "$2" "$3" "$4")
  if orv_near "$got" "$5" "$6"; then ok; else bad "$1: pixel ($3,$4) is $got, want $5"; fi
}

start_window || exit 1
read -r x y w h < <(orv_window_geometry "$wid")
[[ "$x $y $w $h" == "600 231 720 618" ]] && ok || bad "geometry $x $y $w $h, want 600 231 720 618"

orv_screenshot "$out/welcome-screen.png"
convert "$out/welcome-screen.png" -crop 720x618+600+231 +repage "$out/welcome-window.png"
# The headless capture of the same screen, for comparison.
(unset DISPLAY; WINEPREFIX="$ORV_ROOT/build/wineprefix" "$WINE64" "$exe" -shot "$out/welcome-capture.png" >/dev/null)
# Corners are cut: the desktop (black) shows there, the frame does not.
expect_pixel "top-left corner cut" "$out/welcome-screen.png" 600 231 "0,0,0" 0
expect_pixel "bottom-right corner cut" "$out/welcome-screen.png" 1319 848 "0,0,0" 0
# Inside, the window shows the same frame as the capture (away from the
# rounded corners): compare the panel and the resting slide.
convert "$out/welcome-window.png" -crop 700x598+10+10 +repage "$out/inner-window.png"
convert "$out/welcome-capture.png" -crop 700x598+10+10 +repage "$out/inner-capture.png"
diff=$(compare -metric AE -fuzz 3% "$out/inner-window.png" "$out/inner-capture.png" null: 2>&1)
if [[ "$diff" =~ ^[0-9]+$ ]] && ((diff < 2000)); then ok; else bad "window frame differs from the capture: $diff pixels"; fi

# Hover: over Install its lighter look; over the gap, Install at rest.
xdotool mousemove 1220 811   # window (620, 580)
sleep 0.6
orv_screenshot "$out/hover-install.png"
expect_pixel "Install hovered" "$out/hover-install.png" $((600 + 553)) $((231 + 570)) "247,201,72" 10
xdotool mousemove 1145 811   # window (545, 580): the gap between the buttons
sleep 0.6
orv_screenshot "$out/hover-gap.png"
expect_pixel "Install at rest" "$out/hover-gap.png" $((600 + 553)) $((231 + 570)) "239,176,21" 10
xdotool mousemove 1080 811   # window (480, 580): Cancel
sleep 0.6
orv_screenshot "$out/hover-cancel.png"
expect_pixel "Cancel hovered" "$out/hover-cancel.png" $((600 + 436)) $((231 + 570)) "247,242,242" 3

# Drag by the top band: the window follows the pointer.
xdotool mousemove 900 251 mousedown 1
for i in 1 2 3 4 5; do xdotool mousemove $((900 + 10 * i)) $((251 + 8 * i)); sleep 0.1; done
xdotool mouseup 1
sleep 0.5
read -r x y w h < <(orv_window_geometry "$wid")
[[ "$x $y" == "650 271" ]] && ok || bad "after the drag the window is at $x $y, want 650 271"

# Cancel closes the window; the process ends with status 0.
xdotool mousemove $((650 + 480)) $((271 + 580)) click 1
orv_wait_exit "$win_pid" 10
status=$?
((status == 0)) && ok || bad "Cancel: exit status $status"

# The system's close command (Alt+F4 on the active window) ends it as well.
start_window || exit 1
xdotool windowactivate --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
xdotool key --window "$wid" alt+F4
orv_wait_exit "$win_pid" 10
status=$?
((status == 0)) && ok || bad "close command: exit status $status"

echo "window: $pass passed, $fail failed"
((fail == 0))
