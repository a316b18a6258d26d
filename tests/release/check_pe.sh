#!/usr/bin/env bash
# The shipped form of the 32-bit executable, read from its PE headers:
# 32-bit x86 GUI program, OS and subsystem version 6.1, relocatable, NX
# compatible, terminal-server aware, 1 MiB stack reserve, imports from
# kernel32 and the C runtime only, and frame arithmetic in SSE2 doubles.
# Usage: check_pe.sh EXE
set -uo pipefail
exe=${1:-build/mingw32/win32setup.exe}
objdump=i686-w64-mingw32-objdump
pass=0
fail=0
check() {  # check NAME WANT GOT
  if [ "$2" = "$3" ]; then pass=$((pass + 1)); else fail=$((fail + 1)); echo "FAIL $1: got [$3], want [$2]"; fi
}
headers=$($objdump -p "$exe") || { echo "FAIL: cannot read $exe"; exit 1; }
field() { awk -v k="$1" '$1 == k { print $2; exit }' <<<"$headers"; }

check "format" "pei-i386" "$(sed -n 's/.*file format //p' <<<"$headers" | head -n 1)"
check "PE32 magic" "010b" "$(field Magic)"
check "subsystem (2 = Windows GUI)" "00000002" "$(field Subsystem)"
check "OS version" "6.1" "$(field MajorOSystemVersion).$(field MinorOSystemVersion)"
check "subsystem version" "6.1" "$(field MajorSubsystemVersion).$(field MinorSubsystemVersion)"
check "stack reserve" "00100000" "$(field SizeOfStackReserve)"
dllchars=$((16#$(field DllCharacteristics)))
check "relocatable (DYNAMIC_BASE)" "64" "$((dllchars & 0x40))"
check "NX compatible" "256" "$((dllchars & 0x100))"
check "terminal-server aware" "32768" "$((dllchars & 0x8000))"
check "relocations present" "1" "$($objdump -h "$exe" | grep -c ' \.reloc ')"
imports=$(sed -n 's/^\s*DLL Name: //p' <<<"$headers" | tr 'A-Z' 'a-z' | sort | tr '\n' ' ')
check "imports" "kernel32.dll msvcrt.dll " "$imports"

# The frame arithmetic (slide offsets, bar width) must be SSE2 doubles: the
# compositor converts with cvttsd2si and uses no x87 instructions.
body=$($objdump -d --no-show-raw-insn "$exe" | awk '/<__Z8renderToj>:/,/^$/')
check "frame code found" "yes" "$([ -n "$body" ] && echo yes || echo no)"
check "SSE2 truncation in the frame" "yes" "$(grep -q cvttsd2si <<<"$body" && echo yes || echo no)"
check "no x87 in the frame" "0" "$(grep -cE '\s(fld|fild|fstp|fistp|fisttp|fmul|fadd)' <<<"$body")"

echo "pe: $pass passed, $fail failed"
((fail == 0))
