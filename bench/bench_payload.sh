#!/usr/bin/env bash
# Benchmark: writing a large embedded setup package to disk with the
# program's own extraction (materializeSetup), against `cp` of the same bytes
# to the same file system, and the peak resident memory of the process while
# it writes (which must stay far below the package size: the bytes are written
# in place from the program's image, and written pages leave the working set).
#
#   bench/bench_payload.sh [--runs N] [--mib M] [--native-only]
#
# Two forms, each with the package embedded by the program's own assets.S:
#   native  the Linux build; the extraction's few system calls are carried out
#           by their POSIX equivalents (see bench_payload.cpp)
#   wine64  the mingw64 build with the real Windows calls, run under wine64
#           (skipped when wine64 or the mingw-w64 compiler is missing)
# Each round runs the extraction once and cp once, alternating, after a sync;
# the figures are medians over the rounds. Work files (about 4 × M MiB) go to
# $BENCH_DIR, /tmp/orv-bench by default, and are kept for the next run.
# Not part of the test command.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
work=${BENCH_DIR:-/tmp/orv-bench}
runs=5
mib=512
wine=1
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --mib) mib=$2; shift 2 ;;
    --native-only) wine=0; shift ;;
    *) echo "usage: $0 [--runs N] [--mib M] [--native-only]" >&2; exit 2 ;;
  esac
done

wine64=/usr/lib/wine/wine64
mingw=x86_64-w64-mingw32-g++-posix
if [ $wine = 1 ] && { [ ! -x $wine64 ] || ! command -v $mingw > /dev/null; }; then
  echo "note: wine64 or $mingw missing, wine64 form skipped" >&2
  wine=0
fi

src=$root/cmd/win32setup
mkdir -p "$work"
payload=$work/payload-${mib}mib.bin
bytes=$((mib * 1048576))
if [ ! -f "$payload" ] || [ "$(stat -c %s "$payload")" != $bytes ]; then
  echo "making a $mib MiB package of random bytes..." >&2
  head -c $bytes /dev/urandom > "$payload.part"
  mv "$payload.part" "$payload"
fi

asm_defs=(-DORV_SLIDE_A_FILE="\"$src/assets/slide_a.jpg\"" -DORV_SLIDE_B_FILE="\"$src/assets/slide_b.jpg\""
          -DORV_LOGO_FILE="\"$src/assets/logo.png\"" -DORV_PAYLOAD_FILE="\"$payload\"")
# The program's own sources, less its entry point and the other side's seam.
sources() { ls "$src"/*.cpp | grep -v -e '/main.cpp$' -e '/platform_abi_check.cpp$' -e "/$1\$"; }

build_native() {
  local out=$work/native
  mkdir -p "$out"
  echo "building the native bench..." >&2
  gcc -c "$src/assets.S" "${asm_defs[@]}" -o "$out/assets_s.o"
  g++ -std=c++17 -O2 -pthread -I"$src" "$root/bench/bench_payload.cpp" $(sources platform_win.cpp) \
    "$out/assets_s.o" -o "$out/bench_payload"
  rm -f "$out/assets_s.o"
}

build_wine() {
  local out=$work/wine64
  mkdir -p "$out"
  echo "building the mingw64 bench..." >&2
  x86_64-w64-mingw32-gcc-posix -c "$src/assets.S" "${asm_defs[@]}" -o "$out/assets_s.o"
  # Linked as the program is: static, same image layout.
  $mingw -std=c++17 -O2 -I"$src" "$root/bench/bench_payload.cpp" $(sources platform_native.cpp) \
    "$out/assets_s.o" -static -o "$out/bench_payload.exe"
  rm -f "$out/assets_s.o"
}

now_ns() { date +%s%N; }

# One form: rounds of (extraction, cp), each after a sync, into the folder the
# extraction itself uses as its temporary directory.
measure() {
  local form=$1 tmpdir=$2; shift 2
  local -a bench=("$@")
  local ours=() cps=() peaks=() bases=()
  for i in $(seq "$runs"); do
    sync
    local line
    line=$("${bench[@]}" --runs 1 | tr -d '\r' | grep '^run ')
    ours+=("$(awk '{print $4}' <<< "$line")")
    bases+=("$(awk '{print $6}' <<< "$line")")
    peaks+=("$(awk '{print $8}' <<< "$line")")
    sync
    local t0 t1
    t0=$(now_ns)
    cp "$payload" "$tmpdir/cp-copy.bin"
    t1=$(now_ns)
    rm -f "$tmpdir/cp-copy.bin"
    cps+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.1f", (b - a) / 1e6 }')")
  done
  sync
  local kept
  kept=$("${bench[@]}" --runs 1 --keep-resident | tr -d '\r' | grep '^run ')
  local median_ours median_cp median_peak median_base max_peak
  median_ours=$(printf '%s\n' "${ours[@]}" | sort -g | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}')
  median_cp=$(printf '%s\n' "${cps[@]}" | sort -g | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}')
  median_peak=$(printf '%s\n' "${peaks[@]}" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
  median_base=$(printf '%s\n' "${bases[@]}" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
  max_peak=$(printf '%s\n' "${peaks[@]}" | sort -g | tail -1)
  awk -v form="$form" -v mib="$mib" -v runs="$runs" -v o="$median_ours" -v c="$median_cp" \
      -v base="$median_base" -v peak="$median_peak" -v maxp="$max_peak" \
      -v kept="$(awk '{print $8}' <<< "$kept")" -v keptms="$(awk '{print $4}' <<< "$kept")" \
      -v all_o="${ours[*]}" -v all_c="${cps[*]}" 'BEGIN {
    printf "\n%s: %d MiB package, %d rounds\n", form, mib, runs
    printf "  %-34s %10s %10s\n", "", "extraction", "cp"
    printf "  %-34s %10.1f %10.1f\n", "median time (ms)", o, c
    printf "  %-34s %10.0f %10.0f\n", "throughput (MiB/s)", mib * 1000 / o, mib * 1000 / c
    printf "  %-34s %10.2f\n", "time ratio extraction / cp", o / c
    printf "  %-34s %s | %s\n", "all runs (ms)", all_o, all_c
    printf "  %-34s %10.1f\n", "resident before the write (MiB)", base / 1024
    printf "  %-34s %10.1f  (max %.1f)\n", "peak resident during it (MiB)", peak / 1024, maxp / 1024
    printf "  %-34s %10.1f  (%.1f%% of the package)\n", "growth during the write (MiB)", (peak - base) / 1024, (peak - base) / 1024 / mib * 100
    printf "  %-34s %10.1f  in %.1f ms\n", "same, pages kept resident (MiB)", kept / 1024, keptms
  }'
}

build_native
mkdir -p "$work/tmp"
TMPDIR=$work/tmp measure "native (Linux, POSIX calls)" "$work/tmp" "$work/native/bench_payload"

if [ $wine = 1 ]; then
  build_wine
  export WINEPREFIX=$work/wineprefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  if [ ! -d "$WINEPREFIX" ]; then
    echo "making a wine prefix..." >&2
    $wine64 wineboot -i > /dev/null 2>&1
  fi
  wintmp=$($wine64 cmd /c 'echo %TEMP%' 2> /dev/null | tr -d '\r')
  unixtmp=$($wine64 winepath -u "$wintmp" 2> /dev/null | tr -d '\r')
  mkdir -p "$unixtmp"
  measure "wine64 (mingw64 build, Windows calls)" "$unixtmp" $wine64 "$work/wine64/bench_payload.exe"
fi
