#!/usr/bin/env bash
# Checks the executable resources of a built win32setup.exe (32- or 64-bit):
#   - the resource listing is exactly icon images 1..7, icon group 1 and
#     manifest 1, all in language 1033, and nothing else;
#   - every icon image and the manifest are byte for byte the files in
#     cmd/win32setup/resources;
#   - icon group 1 lists the seven images in size order as 32-bit, one-plane,
#     palette-less entries (width and height 0 for 256) pointing at ids 1..7.
#
# Usage: tests/release/check_resources.sh EXE
# The resource folder can be overridden with ORV_RESOURCE_DIR.
set -euo pipefail

if [[ $# -ne 1 ]]; then
    echo "usage: $0 EXE" >&2
    exit 2
fi
exe=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
res_dir=${ORV_RESOURCE_DIR:-$here/../../cmd/win32setup/resources}
python=/usr/bin/python3

for tool in wrestool "$python"; do
    if ! command -v "$tool" >/dev/null; then
        echo "FAIL: $tool not found (Debian packages icoutils, python3)" >&2
        exit 2
    fi
done
if [[ ! -f $exe ]]; then
    echo "FAIL: no such file: $exe" >&2
    exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# 1. The listing, without the offsets and sizes (the contents are compared
#    below).
sizes=(16 24 32 48 64 128 256)
{
    for id in 1 2 3 4 5 6 7; do
        echo "--type=3 --name=$id --language=1033 [type=icon]"
    done
    echo "--type=14 --name=1 --language=1033 [type=group_icon]"
    echo "--type=24 --name=1 --language=1033"
} >"$work/expected"

if ! wrestool -l "$exe" >"$work/raw" 2>"$work/err"; then
    fail "wrestool could not read $exe: $(cat "$work/err")"
    exit 1
fi
sed -E 's/ ?offset=0x[0-9a-fA-F]+ size=[0-9]+//; s/ \[\]$//' "$work/raw" >"$work/actual"
if ! diff -u --label "expected resources" --label "resources of $exe" \
        "$work/expected" "$work/actual"; then
    fail "resource listing differs (diff above; '-' missing, '+' unexpected)"
fi

# 2. Contents.
extract() {  # type name out
    wrestool -x --raw --type="$1" --name="$2" --language=1033 "$exe" >"$3" 2>/dev/null || true
}

extract 24 1 "$work/manifest"
if ! cmp -s "$work/manifest" "$res_dir/win32setup.manifest"; then
    fail "manifest 1 ($(stat -c %s "$work/manifest") bytes) differs from win32setup.manifest ($(stat -c %s "$res_dir/win32setup.manifest") bytes)"
fi

for i in "${!sizes[@]}"; do
    id=$((i + 1))
    size=${sizes[$i]}
    extract 3 "$id" "$work/icon_$id"
    if ! cmp -s "$work/icon_$id" "$res_dir/icon_$size.png"; then
        fail "icon image $id ($(stat -c %s "$work/icon_$id") bytes) differs from icon_$size.png ($(stat -c %s "$res_dir/icon_$size.png") bytes)"
    fi
done

extract 14 1 "$work/group"
if ! "$python" - "$work/group" "$work" "${sizes[@]}" <<'EOF'
import os
import struct
import sys

path, work, sizes = sys.argv[1], sys.argv[2], [int(s) for s in sys.argv[3:]]
data = open(path, 'rb').read()
problems = []
if len(data) < 6:
    problems.append(f'icon group 1 is {len(data)} bytes, too short for its header')
else:
    reserved, kind, count = struct.unpack_from('<HHH', data)
    if (reserved, kind, count) != (0, 1, len(sizes)):
        problems.append(f'group header reserved={reserved} type={kind} count={count}, '
                        f'want 0, 1, {len(sizes)}')
    if len(data) != 6 + 14 * count:
        problems.append(f'group is {len(data)} bytes, want {6 + 14 * count} for {count} entries')
    for n in range(min(count, len(sizes), (len(data) - 6) // 14)):
        w, h, colours, res, planes, bits, nbytes, rid = struct.unpack_from('<BBBBHHIH', data, 6 + 14 * n)
        size = sizes[n]
        dim = 0 if size == 256 else size
        image = os.path.join(work, f'icon_{n + 1}')
        want_bytes = os.path.getsize(image) if os.path.exists(image) else -1
        got = (w, h, colours, res, planes, bits, nbytes, rid)
        want = (dim, dim, 0, 0, 1, 32, want_bytes, n + 1)
        if got != want:
            problems.append(f'group entry {n} (w, h, colours, reserved, planes, bits, bytes, id) '
                            f'= {got}, want {want}')
for p in problems:
    print(f'FAIL: {p}', file=sys.stderr)
sys.exit(1 if problems else 0)
EOF
then
    fail "icon group 1 is wrong (see above)"
fi

if ((failures)); then
    echo "$exe: $failures resource check(s) failed" >&2
    exit 1
fi
echo "$exe: resources OK (icon group 1, icons 1-7, manifest 1, language 1033)"
