#!/usr/bin/env bash
# The Windows build answers the command line exactly as the parser does in
# the native build: same standard error bytes (after the "Usage of" line,
# which names each program's own path) and same exit status. This covers the
# road from the UTF-16 command line to UTF-8 arguments: blanks, quotes,
# backslashes and non-ASCII text must survive it.
set -uo pipefail
exe=${1:-build/mingw64/win32setup.exe}
ORV_ROOT=$(cd "$(dirname "$0")/../.." && pwd)
source "$ORV_ROOT/tools/wine-env.sh"
orv_wine_prefix
native="$ORV_ROOT/build/native/win32setup"
[ -x "$native" ] || { echo "missing native build: $native"; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0
pass=0

# Each case: the arguments, separated by the unit separator \x1f.
cases=(
  $'-x' $'--x' $'---x' $'-=x' $'--=' $'-' $'--' $'-h' $'--help' $'-help=1' $'-h\x1f-x'
  $'-hover\x1f3000000000' $'-hover=0x10\x1f-h' $'-hover' $'-hover\x1f-h' $'-hover=' $'-hover=-0x80000000\x1f-x'
  $'-hover=2147483648' $'-hover=0b102' $'-hover=1_000\x1f-zz' $'-hover=_1' $'-hover=99999999999x'
  $'-slidep=1e400' $'-slidep=1e-400\x1f-q' $'-slidep=nan\x1f-q' $'-slidep=-Infinity\x1f-q' $'-slidep=infi'
  $'-slidep=0x1p-2\x1f-q' $'-slidep=.5e' $'-slidep'
  $'-dryrun=maybe' $'-dryrun=\x1f-x' $'-dryrun\x1ffalse\x1f-x' $'-dryrun=TRUE\x1f-x' $'-selftest=2'
  $'-state\x1f-shot' $'-shot' $'-setup'
  $'-hover=caf\xc3\xa9' $'-hover=\xe6\x97\xa5\xe6\x9c\xac' $'-hover=\xf0\x9f\x98\x80' $'-hover=a\xc2\xa0b'
  $'-hover=a b' $'-hover=say "hi"' $'-hover=back\\slash' $'-hover=trail\\' $'-hover=q\\"uote' $'-hover=tab\there'
  $'-hover=\\\\\x1f-x' $'-hover=\'single\''
  $'-na\xc3\xafve' $'-x=\xe2\x80\xa8'
  $'stop\x1f-x' $'--\x1f-x' $'-\x1f-x'
)

run_one() {  # run_one OUTPREFIX PROGRAM ARGS...
  local out=$1 prog=$2
  shift 2
  "$prog" "$@" >"$out.stdout" 2>"$out.stderr"
  echo $? >"$out.status"
}

for c in "${cases[@]}"; do
  IFS=$'\x1f' read -r -a argv <<<"$c"
  run_one "$tmp/n" "$native" "${argv[@]}"
  run_one "$tmp/w" "$WINE64" "$exe" "${argv[@]}"
  # Drop the first "Usage of" line from both: it names each program's path.
  sed -i '0,/^Usage of .*:$/{/^Usage of .*:$/d}' "$tmp/n.stderr" "$tmp/w.stderr"
  if cmp -s "$tmp/n.stderr" "$tmp/w.stderr" && cmp -s "$tmp/n.status" "$tmp/w.status" &&
     cmp -s "$tmp/n.stdout" "$tmp/w.stdout"; then
    pass=$((pass + 1))
  else
    fail=$((fail + 1))
    printf 'MISMATCH for arguments: %q\n' "${argv[@]}"
    echo "native status $(cat "$tmp/n.status"), windows status $(cat "$tmp/w.status")"
    diff <(head -c 2000 "$tmp/n.stderr" | od -c | head -20) <(head -c 2000 "$tmp/w.stderr" | od -c | head -20)
  fi
done

# A few answers checked as literal bytes, independent of the native build.
expect() {  # expect NAME STATUS FIRSTLINE ARGS...
  local name=$1 status=$2 first=$3
  shift 3
  run_one "$tmp/x" "$WINE64" "$exe" "$@"
  local got_status got_first
  got_status=$(cat "$tmp/x.status")
  got_first=$(head -n 1 "$tmp/x.stderr")
  if [ "$got_status" = "$status" ] && [ "$got_first" = "$first" ]; then
    pass=$((pass + 1))
  else
    fail=$((fail + 1))
    echo "FAIL $name: status $got_status (want $status), first line [$got_first] (want [$first])"
  fi
}
winexe=$(printf 'Z:%s' "$(cd "$(dirname "$exe")" && pwd)/$(basename "$exe")" | tr / '\\')
expect "undefined flag" 2 "flag provided but not defined: -x" -x
expect "out of range" 2 'invalid value "3000000000" for flag -hover: value out of range' -hover 3000000000
expect "help" 0 "Usage of $winexe:" -h
expect "non-ASCII value" 2 'invalid value "café" for flag -hover: parse error' -hover café
expect "control character" 2 'invalid value "a\x01b" for flag -hover: parse error' -hover $'a\x01b'

# The whole listing, byte for byte.
run_one "$tmp/h" "$WINE64" "$exe" -h
if printf 'Usage of %s:\n' "$winexe" | cat - "$ORV_ROOT/tests/e2e/usage_listing.txt" | cmp -s - "$tmp/h.stderr"; then
  pass=$((pass + 1))
else
  fail=$((fail + 1))
  echo "FAIL: the -h listing differs from tests/e2e/usage_listing.txt"
fi
[ ! -s "$tmp/h.stdout" ] || { fail=$((fail + 1)); echo "FAIL: -h wrote to standard output"; }

echo "cli: $pass passed, $fail failed"
((fail == 0))
