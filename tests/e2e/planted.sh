#!/usr/bin/env bash
# No system library is ever loaded from the program's folder or from the
# current directory. DLLs named like the libraries the program uses are
# planted in both places, each leaving a mark if it is loaded; Wine is told
# to prefer such native DLLs where it finds them. A capture and a self-test
# must leave no mark. A control program that imports gdiplus.dll statically
# must leave one, which shows the test can fail.
set -uo pipefail
exe=$(realpath "${1:-build/mingw64/win32setup.exe}")
ORV_ROOT=$(cd "$(dirname "$0")/../.." && pwd)
here="$ORV_ROOT/tests/e2e/planted"
work="$ORV_ROOT/build/e2e-planted"
rm -rf "$work"
mkdir -p "$work/app" "$work/cwd" "$work/marks"
cc=x86_64-w64-mingw32-gcc

# The libraries the program loads itself, and a few that those load in turn.
# Not windowscodecs.dll: Wine 8's gdiplus delay-loads it through a search
# that ignores the process's default DLL directories (Windows honours them).
libs=(gdiplus user32 gdi32 ole32 shell32 advapi32 uxtheme imm32 version comctl32 oleaut32)
for lib in "${libs[@]}"; do
  "$cc" -shared -O2 -o "$work/app/$lib.dll" "$here/planted_dll.c" || exit 1
  cp "$work/app/$lib.dll" "$work/cwd/$lib.dll"
done
cp "$exe" "$work/app/win32setup.exe"
# The control imports from a gdiplus.dll; its import library is made from the
# planted DLL itself.
"$cc" -O2 -o "$work/app/control.exe" "$here/static_importer.c" "$work/app/gdiplus.dll" || exit 1

pass=0
fail=0
marks() { ls "$work/marks"; }

overrides=$(printf '%s,' "${libs[@]}")
export ORV_PLANT_MARKS="Z:${work//\//\\}\\marks"

run_checked() {  # run_checked NAME ENVSETUP... -- ARGS
  local name=$1
  shift
  rm -f "$work/marks"/*
  (cd "$work/cwd" && WINEDLLOVERRIDES="${overrides%,}=n,b" "$@" >"$work/$name.out" 2>&1)
}

source "$ORV_ROOT/tools/wine-env.sh"
unset DISPLAY
orv_wine_prefix

run_checked capture "$WINE64" "$work/app/win32setup.exe" -shot "$work/shot.png"
if [ -z "$(marks)" ] && [ -f "$work/shot.png" ]; then
  pass=$((pass + 1))
else
  fail=$((fail + 1))
  echo "FAIL capture: marks [$(marks | tr '\n' ' ')], output: $(cat "$work/capture.out")"
fi

run_checked control "$WINE64" "$work/app/control.exe"
if marks | grep -q '^gdiplus.dll.loaded$'; then
  pass=$((pass + 1))
else
  fail=$((fail + 1))
  echo "FAIL control: a statically imported planted gdiplus.dll left no mark; the test cannot fail"
fi

if command -v Xvfb >/dev/null; then
  source "$ORV_ROOT/tools/x-env.sh"
  orv_start_x && trap orv_stop_x EXIT
  run_checked selftest "$WINE64" "$work/app/win32setup.exe" -selftest
  if [ -z "$(marks)" ] && grep -q 'SELFTEST: PASS' "$work/selftest.out"; then
    pass=$((pass + 1))
  else
    fail=$((fail + 1))
    echo "FAIL self-test: marks [$(marks | tr '\n' ' ')], output: $(cat "$work/selftest.out")"
  fi
fi

echo "planted: $pass passed, $fail failed"
((fail == 0))
