#!/usr/bin/env bash
# Runs every test: unit tests (native, ASan+UBSan, TSan), the command-line
# fuzzer for a bounded time, end-to-end tests of the Windows build under
# wine64 (and Xvfb), and the release-form checks of the 32-bit build.
# Installs what is missing first. Exits non-zero on any failure.
set -uo pipefail
ORV_ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ORV_ROOT"
export ORV_ROOT

bash tools/deps.sh || exit 1

JOBS=$(nproc)
passed=0
failed=0
failures=()

step() {  # step NAME COMMAND...
  local name=$1
  shift
  echo "=== $name"
  if "$@"; then
    passed=$((passed + 1))
    echo "--- ok: $name"
  else
    failed=$((failed + 1))
    failures+=("$name")
    echo "--- FAILED: $name"
  fi
}

build() {  # build PRESET [extra cmake args]
  local preset=$1
  shift
  cmake --preset "$preset" "$@" >/dev/null && cmake --build "build/$preset" -j"$JOBS"
}

for preset in native native-asan native-tsan; do
  step "build $preset" build "$preset"
  step "unit tests ($preset)" ctest --test-dir "build/$preset" --output-on-failure -j"$JOBS"
done

step "build fuzz" build fuzz
step "fuzz command line (60 s)" bash tests/fuzz/run.sh build/fuzz 60

step "build mingw64" bash tools/build-windows.sh mingw64
step "build mingw32" bash tools/build-windows.sh mingw32

step "release: PE form of the 32-bit build" bash tests/release/check_pe.sh build/mingw32/win32setup.exe
step "release: resources (32-bit)" bash tests/release/check_resources.sh build/mingw32/win32setup.exe
step "release: resources (64-bit)" bash tests/release/check_resources.sh build/mingw64/win32setup.exe
step "release: artwork formats" /usr/bin/python3 tests/release/check_assets.py

for t in cli capture planted window install; do
  step "e2e: $t" bash "tests/e2e/$t.sh" build/mingw64/win32setup.exe
done

echo
if ((failed)); then
  printf 'failed: %s\n' "${failures[@]}"
fi
echo "$passed passed, $failed failed"
((failed == 0))
