# Sourced by the scripts that drive the real window on a (virtual) screen:
# where things are on screen and how to tell the screens apart.
# The window opens centred on the 1920x1080 screen at (600, 231).
ORV_WX=600
ORV_WY=231

orv_pixel() {  # orv_pixel FILE X Y -> "r,g,b" (screen coordinates)
  convert "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:
}

orv_near() {  # orv_near "r,g,b" "r,g,b" TOL
  local IFS=, a1 a2 a3 b1 b2 b3
  read -r a1 a2 a3 <<<"$1"
  read -r b1 b2 b3 <<<"$2"
  ((a1 - $3 <= b1 && b1 <= a1 + $3 && a2 - $3 <= b2 && b2 <= a2 + $3 && a3 - $3 <= b3 && b3 <= a3 + $3))
}

# Window point to screen point.
orv_at() { echo "$((ORV_WX + $1)) $((ORV_WY + $2))"; }

orv_click() {  # orv_click X Y (window coordinates)
  local sx sy
  read -r sx sy < <(orv_at "$1" "$2")
  xdotool mousemove "$sx" "$sy" click 1
}

# Which screen is up, told by the panel's buttons: "done" has its primary
# button from x 532, "error" from 542, "welcome" from 552; "installing" has
# none and shows the progress track.
orv_screen() {  # orv_screen FILE -> welcome|installing|done|error|unknown
  local f=$1 p537 p547 p600 track
  read -r x y < <(orv_at 537 570); p537=$(orv_pixel "$f" "$x" "$y")
  read -r x y < <(orv_at 547 570); p547=$(orv_pixel "$f" "$x" "$y")
  read -r x y < <(orv_at 620 570); p600=$(orv_pixel "$f" "$x" "$y")
  read -r x y < <(orv_at 690 550); track=$(orv_pixel "$f" "$x" "$y")
  if orv_near "$p600" "255,255,255" 4 && orv_near "$track" "241,232,233" 4; then echo installing
  elif ! orv_near "$p537" "255,255,255" 30; then echo done
  elif ! orv_near "$p547" "255,255,255" 30; then echo error
  elif ! orv_near "$p600" "255,255,255" 30; then echo welcome
  else echo unknown; fi
}

orv_wait_screen() {  # orv_wait_screen WANT SECONDS SHOTFILE -> 0 when WANT is up
  local want=$1 n=$(($2 * 4)) got
  while ((n-- > 0)); do
    orv_screenshot "$3"
    got=$(orv_screen "$3")
    [ "$got" = "$want" ] && return 0
    sleep 0.25
  done
  echo "screen is '$got', waited for '$want'" >&2
  return 1
}

orv_wait_exit() {  # orv_wait_exit PID SECONDS -> the exit status, or 124
  local pid=$1 n=$(($2 * 10))
  while kill -0 "$pid" 2>/dev/null && ((n-- > 0)); do sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then kill "$pid"; return 124; fi
  wait "$pid"
}

# Wine paths of the install.
orv_uninstall_key='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\{7E2C9A1B-4D3F-4E6A-9C2D-1A2B3C4D5E6F}_is1'

orv_install_location() {  # prints InstallLocation, or nothing
  "$WINE64" reg query "$orv_uninstall_key" /v InstallLocation 2>/dev/null | tr -d '\r' |
    sed -n 's/^ *InstallLocation *REG_SZ *//p'
}

orv_unix_path() { "$WINE64" winepath -u "$1" 2>/dev/null | tr -d '\r'; }

orv_forget_install() {  # removes what an earlier install left
  "$WINE64" reg delete "$orv_uninstall_key" /f >/dev/null 2>&1
  rm -rf "$WINEPREFIX/drive_c/Program Files/Orvenly"
  # A window closed while its package ran leaves the package's folder behind.
  orv_setup_folders | while read -r d; do rm -rf "$d"; done
}

orv_setup_folders() {  # lists leftover orv-setup-* folders in the temp directory
  find "$WINEPREFIX/drive_c" -maxdepth 7 -type d -name 'orv-setup-*' 2>/dev/null
}

# For the screen tests: a fresh output folder build/e2e-NAME in $out, the
# virtual screen (stopped when the script ends), and the pass/fail counters
# with ok, bad and expect NAME CONDITION.
orv_screen_test() {  # orv_screen_test NAME
  out="$ORV_ROOT/build/e2e-$1"
  rm -rf "$out"
  mkdir -p "$out"
  orv_start_x || exit 1
  trap orv_stop_x EXIT
  pass=0
  fail=0
}
ok() { pass=$((pass + 1)); }
bad() { fail=$((fail + 1)); echo "FAIL: $*"; }
expect() { if eval "$2"; then ok; else bad "$1"; fi; }
