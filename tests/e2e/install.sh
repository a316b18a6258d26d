#!/usr/bin/env bash
# Whole installs under Xvfb and wine64, driven with xdotool: the stand-in
# setup package embedded (success, a failing package then Try again), and a
# build without a package (an external file that is missing; a dry run).
# Usage: install.sh [PLAIN_EXE] — the build with the stand-in embedded is
# made by tools/build-demo.sh.
set -uo pipefail
ORV_ROOT=$(cd "$(dirname "$0")/../.." && pwd)
plain=$(realpath "${1:-$ORV_ROOT/build/mingw64/win32setup.exe}")
embedded=$(bash "$ORV_ROOT/tools/build-demo.sh") || { echo "FAIL: cannot build the demo"; exit 1; }
source "$ORV_ROOT/tools/x-env.sh"
source "$ORV_ROOT/tools/drive.sh"
orv_screen_test install

start() {  # start EXE ARGS... (environment from the caller)
  "$WINE64" "$@" &
  pid=$!
  orv_wait_window "Orvenly Setup" >/dev/null || { bad "no window for $*"; return 1; }
  sleep 1
}

# --- 1. Success, with a package that takes a few seconds -------------------------
orv_forget_install
export ORV_STANDIN_DELAY_MS=4000
start "$embedded" || exit 1
orv_click 620 580   # Install
sleep 0.4
orv_screenshot "$out/1-installing-a.png"
expect "installing screen after Install" '[ "$(orv_screen "$out/1-installing-a.png")" = installing ]'
sleep 2.2
orv_screenshot "$out/1-installing-b.png"
# The bar moves: 5% (29 px) once the package runs, then 8% (46 px) and more.
read -r x y < <(orv_at $((116 + 40)) 551)
expect "the bar grows while the package runs" \
  '! orv_near "$(orv_pixel "$out/1-installing-b.png" $x $y)" "241,232,233" 6'
orv_wait_screen done 30 "$out/1-done.png" && ok || bad "no done screen after a successful install"
location=$(orv_install_location)
expect "uninstall entry holds InstallLocation" '[ -n "$location" ]'
dir=$(orv_unix_path "$location")
expect "the package placed Orvenly.exe in that folder" '[ -f "$dir/Orvenly.exe" ]'
sleep 1
expect "the temporary package folder is removed" '[ -z "$(orv_setup_folders)" ]'
rm -f "$dir/orvenly-started.txt"
orv_click 611 583   # Launch app
orv_wait_exit "$pid" 15
status=$?
expect "Launch app closes the window with status 0 (got $status)" '((status == 0))'
for _ in $(seq 30); do [ -f "$dir/orvenly-started.txt" ] && break; sleep 0.2; done
expect "Launch app started Orvenly.exe from the install folder" '[ -f "$dir/orvenly-started.txt" ]'
unset ORV_STANDIN_DELAY_MS

# --- 2. A package that fails once, then Try again ------------------------------
orv_forget_install
flag="$out/failed-once"
export ORV_STANDIN_FAIL_ONCE="Z:${flag//\//\\}" ORV_STANDIN_FAIL_CODE=3
start "$embedded" || exit 1
orv_click 620 580
orv_wait_screen error 30 "$out/2-error.png" && ok || bad "no error screen for exit code 3"
expect "the failed run's folder is removed" 'sleep 1; [ -z "$(orv_setup_folders)" ]'
orv_click 616 583   # Try again
orv_wait_screen done 30 "$out/2-done.png" && ok || bad "Try again did not end on done"
orv_click 470 583   # Close
orv_wait_exit "$pid" 15
status=$?
expect "Close ends with status 0 (got $status)" '((status == 0))'
unset ORV_STANDIN_FAIL_ONCE ORV_STANDIN_FAIL_CODE

# --- 3. No embedded package, an external file that does not exist --------------
# The system reports the failed start in a message box of its own; a person
# answers it, then the error screen is up.
start "$plain" -setup 'C:\no\such\Orvenly-Setup.exe' || exit 1
orv_click 620 580
sleep 3
orv_screenshot "$out/3-system-message.png"
box=$(xdotool search --onlyvisible --name '^Error$' 2>/dev/null | head -n 1)
if [ -n "$box" ]; then
  ok
  # A click on the message gives it the keyboard; Return presses its OK.
  eval "$(xdotool getwindowgeometry --shell "$box")"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1
  sleep 0.3
  xdotool key --clearmodifiers Return
else
  bad "no system message for the failed start"
fi
orv_wait_screen error 30 "$out/3-error.png" && ok || bad "missing external package: no error screen"
orv_click 480 583
orv_wait_exit "$pid" 15

# --- 4. Dry run: done, nothing installed --------------------------------------------
orv_forget_install
start "$plain" -dryrun || exit 1
orv_click 620 580
orv_screenshot "$out/4-installing.png"
orv_wait_screen done 15 "$out/4-done.png" && ok || bad "dry run: no done screen"
expect "dry run installs nothing" '[ -z "$(orv_install_location)" ] && [ ! -e "$WINEPREFIX/drive_c/Program Files/Orvenly" ]'
expect "dry run writes no package" '[ -z "$(orv_setup_folders)" ]'
orv_click 470 583
orv_wait_exit "$pid" 15
status=$?
expect "dry run closes with status 0" '((status == 0))'

# --- 5. Closing the window while the package runs ---------------------------------
# The process ends at once with status 0; the job's task is not waited for
# and nothing it still touches has been torn down.
export ORV_STANDIN_DELAY_MS=6000
start "$embedded" || exit 1
orv_click 620 580
sleep 2.5
wid=$(orv_wait_window "Orvenly Setup")
xdotool windowfocus "$wid" 2>/dev/null
xdotool key --window "$wid" alt+F4
orv_wait_exit "$pid" 15
status=$?
expect "closing during the install ends with status 0 (got $status)" '((status == 0))'
unset ORV_STANDIN_DELAY_MS

echo "install: $pass passed, $fail failed"
((fail == 0))
