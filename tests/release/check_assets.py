#!/usr/bin/python3
"""Checks the committed artwork and resource files of win32setup.

  - the slides: baseline JFIF 1.01 JPEGs, 1440x960, 96 dpi, no thumbnail, no
    other header segment, 8-bit YCbCr with 4:2:0 sampling, one scan;
  - the logo: a PNG with only IHDR/IDAT/IEND, RGBA 8-bit, not interlaced,
    482x540, visible only inside the 416x416 square at (33, 8), which holds
    the mark, and mostly transparent;
  - the icon images and orvenly.ico: seven PNG images 16..256 px, in order,
    with the directory fields the icon format and windres expect;
  - the manifest: UTF-8 XML asking for administrator rights and nothing else;
  - the generator: run again into a scratch folder it makes every file byte
    for byte as committed.

Every checker is also fed deliberately broken copies of the real files, and
must reject each of them, so that a checker that has stopped looking fails
here too.

Run: /usr/bin/python3 tests/release/check_assets.py
"""

import io
import os
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zlib

from PIL import Image

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))
ASSETS = 'cmd/win32setup/assets'
RESOURCES = 'cmd/win32setup/resources'
GENERATOR = os.path.join(ROOT, 'tools', 'make_artwork.py')

SLIDE_SIZE = (1440, 960)
LOGO_SIZE = (482, 540)
LOGO_SQUARE = (33, 8, 449, 424)  # left, top, right, bottom (exclusive)
ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)
PNG_SIGNATURE = b'\x89PNG\r\n\x1a\n'

GENERATED = (
    [f'{ASSETS}/slide_a.jpg', f'{ASSETS}/slide_b.jpg', f'{ASSETS}/logo.png']
    + [f'{RESOURCES}/icon_{n}.png' for n in ICON_SIZES]
    + [f'{RESOURCES}/orvenly.ico', f'{RESOURCES}/win32setup.manifest',
       f'{RESOURCES}/win32setup.rc']
)


def read(rel):
    with open(os.path.join(ROOT, rel), 'rb') as f:
        return f.read()


# ---------------------------------------------------------------------------
# JPEG

SOF_MARKERS = set(range(0xC0, 0xD0)) - {0xC4, 0xC8, 0xCC}
ALLOWED_BEFORE_SCAN = {0xE0: 'APP0', 0xDB: 'DQT', 0xC0: 'SOF0', 0xC4: 'DHT', 0xDD: 'DRI'}


def check_jpeg(data):
    problems = []
    if data[:2] != b'\xff\xd8':
        return ['does not start with SOI']
    pos, segments = 2, []
    while True:
        if pos + 4 > len(data) or data[pos] != 0xFF:
            return problems + [f'bad segment header at offset {pos}']
        marker = data[pos + 1]
        length = struct.unpack('>H', data[pos + 2:pos + 4])[0]
        body = data[pos + 4:pos + 2 + length]
        segments.append((marker, body))
        pos += 2 + length
        if marker == 0xDA:
            break

    markers = [m for m, _ in segments]
    for m in markers[:-1]:
        if m not in ALLOWED_BEFORE_SCAN:
            problems.append(f'segment 0xFF{m:02X} before the scan is not allowed')
    if markers[0] != 0xE0:
        problems.append('first segment is not APP0')
    if markers.count(0xE0) != 1:
        problems.append(f'{markers.count(0xE0)} APP0 segments')

    app0 = segments[0][1] if markers[0] == 0xE0 else b''
    if len(app0) != 14 or app0[:5] != b'JFIF\0':
        problems.append('APP0 is not a 16-byte JFIF header')
    else:
        major, minor, units, xd, yd, tw, th = struct.unpack('>BBBHHBB', app0[5:])
        if (major, minor) != (1, 1):
            problems.append(f'JFIF version {major}.{minor:02d}, want 1.01')
        if (units, xd, yd) != (1, 96, 96):
            problems.append(f'density units={units} {xd}x{yd}, want 96x96 dots per inch')
        if (tw, th) != (0, 0):
            problems.append(f'thumbnail {tw}x{th}, want none')

    frames = [(m, b) for m, b in segments if m in SOF_MARKERS]
    if len(frames) != 1 or frames[0][0] != 0xC0:
        problems.append(f'frame markers {[hex(m) for m, _ in frames]}, want one SOF0 (baseline)')
    if frames:
        sof = frames[0][1]
        precision, height, width, count = struct.unpack('>BHHB', sof[:6])
        comps = [tuple(sof[6 + 3 * i:8 + 3 * i]) for i in range(count)]
        if precision != 8:
            problems.append(f'{precision} bits per sample, want 8')
        if (width, height) != SLIDE_SIZE:
            problems.append(f'{width}x{height}, want {SLIDE_SIZE[0]}x{SLIDE_SIZE[1]}')
        if comps != [(1, 0x22), (2, 0x11), (3, 0x11)]:
            problems.append('components (id, sampling) '
                            f'{[(c, f"{s >> 4}x{s & 15}") for c, s in comps]}, '
                            'want Y 2x2, Cb 1x1, Cr 1x1 with ids 1, 2, 3')

    # The entropy-coded data may hold only stuffed bytes and restart markers
    # up to the EOI that ends the file: a second scan means a progressive or
    # multi-scan file.
    i = pos
    end = None
    while i < len(data) - 1:
        if data[i] == 0xFF and data[i + 1] != 0x00 and not 0xD0 <= data[i + 1] <= 0xD7:
            end = i
            break
        i += 1
    if end is None:
        problems.append('no marker after the scan: the file is truncated')
    elif data[end + 1] != 0xD9:
        problems.append(f'marker 0xFF{data[end + 1]:02X} after the first scan, want EOI')
    elif end + 2 != len(data):
        problems.append(f'{len(data) - end - 2} bytes after EOI')

    if not problems:
        try:
            im = Image.open(io.BytesIO(data))
            im.load()
        except Exception as e:  # any decoder complaint is a defect
            problems.append(f'does not decode: {e}')
        else:
            lo_hi = im.getextrema()
            if max(hi - lo for lo, hi in lo_hi) < 64:
                problems.append(f'picture is nearly flat, channel ranges {lo_hi}')
    return problems


# ---------------------------------------------------------------------------
# PNG

def png_chunks(data):
    """List of (type, body); raises ValueError on a malformed stream."""
    if data[:8] != PNG_SIGNATURE:
        raise ValueError('no PNG signature')
    pos, chunks = 8, []
    while pos < len(data):
        if pos + 12 > len(data):
            raise ValueError(f'truncated chunk at offset {pos}')
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        crc = struct.unpack('>I', data[pos + 8 + length:pos + 12 + length])[0]
        if len(body) != length or zlib.crc32(kind + body) != crc:
            raise ValueError(f'bad length or CRC in chunk {kind!r}')
        chunks.append((kind.decode('latin-1'), body))
        pos += 12 + length
    return chunks


def check_png(data, size):
    try:
        chunks = png_chunks(data)
    except ValueError as e:
        return [str(e)]
    problems = []
    kinds = [k for k, _ in chunks]
    n_idat = kinds.count('IDAT')
    if n_idat == 0 or kinds != ['IHDR'] + ['IDAT'] * n_idat + ['IEND']:
        return [f'chunks {kinds}, want IHDR, IDAT..., IEND only']
    width, height, depth, colour, comp, filt, interlace = struct.unpack('>IIBBBBB', chunks[0][1])
    if (width, height) != size:
        problems.append(f'{width}x{height}, want {size[0]}x{size[1]}')
    if (depth, colour) != (8, 6):
        problems.append(f'bit depth {depth}, colour type {colour}; want 8-bit RGBA (type 6)')
    if (comp, filt, interlace) != (0, 0, 0):
        problems.append(f'compression {comp}, filter {filt}, interlace {interlace}; want 0, 0, 0')
    if chunks[-1][1]:
        problems.append('IEND is not empty')
    if problems:
        return problems
    try:
        raw = zlib.decompress(b''.join(b for k, b in chunks if k == 'IDAT'))
    except zlib.error as e:
        return [f'image data does not inflate: {e}']
    stride = 1 + width * 4
    if len(raw) != height * stride:
        return [f'image data is {len(raw)} bytes, want {height * stride}']
    bad_rows = [r for r in range(height) if raw[r * stride] > 4]
    if bad_rows:
        problems.append(f'unknown row filter in rows {bad_rows[:5]}')
    return problems


def check_logo(im):
    """What the panel drawing relies on: nothing visible outside the square,
    the mark inside it and centred, and transparency around it."""
    problems = []
    alpha = im.getchannel('A')
    outside = alpha.copy()
    outside.paste(0, LOGO_SQUARE)
    if outside.getbbox() is not None:
        problems.append(f'visible pixels outside the square, within {outside.getbbox()}')

    left, top, right, bottom = LOGO_SQUARE
    inside = alpha.crop(LOGO_SQUARE)
    hist = inside.histogram()
    square_area = (right - left) * (bottom - top)
    solid = sum(hist[128:])
    if solid < square_area // 5:
        problems.append(f'only {solid} of {square_area} square pixels are solid, want at least a fifth')
    else:
        x0, y0, x1, y1 = inside.point(lambda v: 255 if v >= 128 else 0).getbbox()
        dx = (x0 + x1) / 2 - (right - left) / 2
        dy = (y0 + y1) / 2 - (bottom - top) / 2
        if abs(dx) > 12 or abs(dy) > 12:
            problems.append(f'mark centre is off the square centre by ({dx:+.0f}, {dy:+.0f})')

    clear = alpha.histogram()[0]
    total = im.width * im.height
    if clear * 2 <= total:
        problems.append(f'{clear} of {total} pixels fully transparent, want most')
    return problems


def check_icon_picture(im):
    """A round badge: clear corners, solid middle."""
    s = im.width
    a = im.getchannel('A')
    corners = [a.getpixel(p) for p in ((0, 0), (s - 1, 0), (0, s - 1), (s - 1, s - 1))]
    problems = []
    if any(corners):
        problems.append(f'corner alpha {corners}, want 0')
    if a.getpixel((s // 2, s // 2 + s // 4)) < 250:
        problems.append('badge is not solid below the centre')
    return problems


# ---------------------------------------------------------------------------
# Icon file

def check_ico(data, images):
    """images: the committed icon PNGs, in size order."""
    if len(data) < 6:
        return ['shorter than the icon header']
    reserved, kind, count = struct.unpack('<HHH', data[:6])
    if (reserved, kind, count) != (0, 1, len(ICON_SIZES)):
        return [f'header reserved={reserved} type={kind} count={count}, want 0, 1, {len(ICON_SIZES)}']
    problems = []
    expect_offset = 6 + 16 * count
    for n, size in enumerate(ICON_SIZES):
        w, h, colours, res, planes, bits, nbytes, offset = struct.unpack_from('<BBBBHHII', data, 6 + 16 * n)
        dim = 0 if size == 256 else size
        if (w, h, colours, res, planes, bits) != (dim, dim, 0, 0, 1, 32):
            problems.append(f'entry {n} (w, h, colours, reserved, planes, bits) = '
                            f'{(w, h, colours, res, planes, bits)}, want {(dim, dim, 0, 0, 1, 32)}')
        if offset != expect_offset:
            problems.append(f'entry {n} at offset {offset}, want {expect_offset} (images packed in order)')
        payload = data[offset:offset + nbytes]
        expect_offset = offset + nbytes
        if payload[:8] != PNG_SIGNATURE:
            problems.append(f'entry {n} is not a PNG image')
        elif payload != images[n]:
            problems.append(f'entry {n} differs from icon_{size}.png')
    if expect_offset != len(data):
        problems.append(f'file is {len(data)} bytes, images end at {expect_offset}')
    return problems


# ---------------------------------------------------------------------------
# Manifest

ASM_V1 = '{urn:schemas-microsoft-com:asm.v1}'
ASM_V3 = '{urn:schemas-microsoft-com:asm.v3}'
MANIFEST_TREE = [
    ASM_V1 + 'assembly',
    ASM_V3 + 'trustInfo',
    ASM_V3 + 'security',
    ASM_V3 + 'requestedPrivileges',
    ASM_V3 + 'requestedExecutionLevel',
]


def check_manifest(data):
    problems = []
    try:
        text = data.decode('utf-8')
    except UnicodeDecodeError as e:
        return [f'not UTF-8: {e}']
    if not text.lstrip('\ufeff').startswith('<?xml') or 'encoding="UTF-8"' not in text.split('?>')[0]:
        problems.append('no XML declaration with encoding="UTF-8"')
    try:
        root = ET.fromstring(data)
    except ET.ParseError as e:
        return problems + [f'not well-formed XML: {e}']
    elements = list(root.iter())
    tags = [e.tag for e in elements]
    if tags != MANIFEST_TREE:
        problems.append(f'elements {tags}, want only the trust information chain {MANIFEST_TREE}')
    if root.attrib != {'manifestVersion': '1.0'}:
        problems.append(f'assembly attributes {root.attrib}, want manifestVersion="1.0" only')
    level = root.find(f'.//{ASM_V3}requestedExecutionLevel')
    want = {'level': 'requireAdministrator', 'uiAccess': 'false'}
    if level is None or level.attrib != want:
        problems.append(f'requestedExecutionLevel {None if level is None else level.attrib}, want {want}')
    for e in elements:
        if (e.text or '').strip() or (e.tail or '').strip():
            problems.append(f'stray text in {e.tag}')
    if len(data) != 382:
        problems.append(f'{len(data)} bytes, the shipped manifest is 382')
    return problems


# ---------------------------------------------------------------------------
# Broken copies that the checkers must reject

def jpeg_insert(data, segment):
    """Insert a segment right after APP0."""
    app0_end = 4 + struct.unpack('>H', data[4:6])[0]
    return data[:app0_end] + segment + data[app0_end:]


def jpeg_patch(data, marker, offset, value):
    """Overwrite bytes of the first segment with the given marker."""
    pos = 2
    while True:
        length = struct.unpack('>H', data[pos + 2:pos + 4])[0]
        if data[pos + 1] == marker:
            at = pos + 4 + offset
            return data[:at] + value + data[at + len(value):]
        pos += 2 + length


def png_rebuild(chunks):
    out = PNG_SIGNATURE
    for kind, body in chunks:
        k = kind.encode('latin-1')
        out += struct.pack('>I', len(body)) + k + body + struct.pack('>I', zlib.crc32(k + body))
    return out


def png_patch_ihdr(data, offset, value):
    chunks = png_chunks(data)
    ihdr = chunks[0][1]
    chunks[0] = ('IHDR', ihdr[:offset] + value + ihdr[offset + len(value):])
    return png_rebuild(chunks)


def ico_patch(data, entry, offset, value):
    at = 6 + 16 * entry + offset
    return data[:at] + value + data[at + len(value):]


def logo_with(im, fn):
    out = im.copy()
    fn(out)
    return out


def mutations(slide, logo_bytes, logo, ico, icons, manifest):
    m = manifest.decode('utf-8')
    sof_sampling = jpeg_patch(slide, 0xC0, 7, b'\x11')  # Y sampling of the first component
    return [
        # (what is broken, checker, broken input)
        ('JPEG with an Exif APP1', check_jpeg, jpeg_insert(slide, b'\xff\xe1\x00\x08Exif\0\0')),
        ('JPEG with a comment', check_jpeg, jpeg_insert(slide, b'\xff\xfe\x00\x05hi\0')),
        ('JPEG JFIF 1.02', check_jpeg, jpeg_patch(slide, 0xE0, 6, b'\x02')),
        ('JPEG density 72 dpi', check_jpeg, jpeg_patch(slide, 0xE0, 8, b'\x00\x48\x00\x48')),
        ('JPEG density without units', check_jpeg, jpeg_patch(slide, 0xE0, 7, b'\x00')),
        ('JPEG thumbnail size set', check_jpeg, jpeg_patch(slide, 0xE0, 12, b'\x01\x01')),
        ('JPEG progressive frame', check_jpeg, slide.replace(b'\xff\xc0', b'\xff\xc2', 1)),
        ('JPEG 4:4:4 sampling', check_jpeg, sof_sampling),
        ('JPEG 1440x961', check_jpeg, jpeg_patch(slide, 0xC0, 1, b'\x03\xc1')),
        ('JPEG truncated', check_jpeg, slide[:len(slide) // 2]),
        ('JPEG bytes after EOI', check_jpeg, slide + b'\0\0'),
        ('PNG with gAMA', lambda d: check_png(d, LOGO_SIZE),
         png_rebuild(png_chunks(logo_bytes)[:1] + [('gAMA', b'\0\0\xb1\x8f')] + png_chunks(logo_bytes)[1:])),
        ('PNG with tEXt at the end', lambda d: check_png(d, LOGO_SIZE),
         png_rebuild(png_chunks(logo_bytes)[:-1] + [('tEXt', b'a\0b'), ('IEND', b'')])),
        ('PNG colour type 2', lambda d: check_png(d, LOGO_SIZE), png_patch_ihdr(logo_bytes, 9, b'\x02')),
        ('PNG 16-bit', lambda d: check_png(d, LOGO_SIZE), png_patch_ihdr(logo_bytes, 8, b'\x10')),
        ('PNG interlaced', lambda d: check_png(d, LOGO_SIZE), png_patch_ihdr(logo_bytes, 12, b'\x01')),
        ('PNG 481 wide', lambda d: check_png(d, LOGO_SIZE), png_patch_ihdr(logo_bytes, 0, struct.pack('>I', 481))),
        ('PNG bad CRC', lambda d: check_png(d, LOGO_SIZE), logo_bytes[:-5] + b'\0' + logo_bytes[-4:]),
        ('logo pixel left of the square', check_logo,
         logo_with(logo, lambda im: im.putpixel((32, 200), (255, 255, 255, 1)))),
        ('logo pixel below the square', check_logo,
         logo_with(logo, lambda im: im.putpixel((240, 424), (255, 255, 255, 1)))),
        ('logo square empty', check_logo,
         logo_with(logo, lambda im: im.paste((0, 0, 0, 0), LOGO_SQUARE))),
        ('logo square opaque', check_logo,
         logo_with(logo, lambda im: im.paste((255, 255, 255, 255), LOGO_SQUARE))),
        ('logo mark off centre', check_logo,
         logo_with(logo, lambda im: (im.paste((0, 0, 0, 0), LOGO_SQUARE),
                                     im.paste(logo.crop((33, 8, 419, 424)), (63, 8))))),
        ('icon corner visible', check_icon_picture,
         logo_with(Image.open(io.BytesIO(icons[6])), lambda im: im.putpixel((0, 0), (1, 1, 1, 9)))),
        ('icon with a hole', check_icon_picture,
         logo_with(Image.open(io.BytesIO(icons[6])), lambda im: im.paste((0, 0, 0, 0), (96, 160, 160, 224)))),
        ('ICO count 6', lambda d: check_ico(d, icons), ico[:4] + b'\x06\x00' + ico[6:]),
        ('ICO 24 bits per pixel', lambda d: check_ico(d, icons), ico_patch(ico, 2, 6, b'\x18\x00')),
        ('ICO no planes', lambda d: check_ico(d, icons), ico_patch(ico, 3, 4, b'\x00\x00')),
        ('ICO palette count', lambda d: check_ico(d, icons), ico_patch(ico, 0, 2, b'\x10')),
        ('ICO 256 recorded as 255', lambda d: check_ico(d, icons), ico_patch(ico, 6, 0, b'\xff\xff')),
        ('ICO entries out of order', lambda d: check_ico(d, icons),
         ico[:6] + ico[22:38] + ico[6:22] + ico[38:]),
        ('ICO image not PNG', lambda d: check_ico(d, icons),
         ico.replace(PNG_SIGNATURE, b'\x28\0\0\0\x10\0\0\0', 1)),
        ('ICO trailing bytes', lambda d: check_ico(d, icons), ico + b'\0'),
        ('manifest asInvoker', check_manifest, m.replace('requireAdministrator', 'asInvoker').encode()),
        ('manifest uiAccess true', check_manifest, m.replace('"false"', '"true" ').encode()),
        ('manifest with DPI awareness', check_manifest, m.replace('</assembly>', (
            '<application xmlns="urn:schemas-microsoft-com:asm.v3"><windowsSettings>'
            '<dpiAware>true</dpiAware></windowsSettings></application></assembly>')).encode()),
        ('manifest with supportedOS', check_manifest, m.replace('</assembly>', (
            '<compatibility xmlns="urn:schemas-microsoft-com:compatibility.v1"><application>'
            '<supportedOS Id="{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"/></application>'
            '</compatibility></assembly>')).encode()),
        ('manifest version 2.0', check_manifest, m.replace('manifestVersion="1.0"', 'manifestVersion="2.0"').encode()),
        ('manifest cut short', check_manifest, manifest[:200]),
        ('manifest in UTF-16', check_manifest, m.encode('utf-16')),
    ]


# ---------------------------------------------------------------------------

def regenerate():
    problems = []
    with tempfile.TemporaryDirectory() as tmp:
        run = subprocess.run([sys.executable, GENERATOR, tmp], capture_output=True, text=True)
        if run.returncode != 0:
            return [f'generator failed ({run.returncode}): {run.stderr.strip()[-500:]}']
        made = set()
        for folder in (ASSETS, RESOURCES):
            for name in os.listdir(os.path.join(tmp, folder)):
                made.add(f'{folder}/{name}')
        if made != set(GENERATED):
            problems.append(f'generator made {sorted(made)}, want {sorted(GENERATED)}')
        for rel in sorted(made & set(GENERATED)):
            with open(os.path.join(tmp, rel), 'rb') as f:
                fresh = f.read()
            if fresh != read(rel):
                problems.append(f'{rel}: regenerated file differs from the committed one')
    return problems


def main():
    results = []

    def case(name, problems):
        results.append((name, problems))
        if problems:
            print(f'FAIL {name}')
            for p in problems:
                print(f'     {p}')
        else:
            print(f'ok   {name}')

    slides = {n: read(f'{ASSETS}/slide_{n}.jpg') for n in 'ab'}
    logo_bytes = read(f'{ASSETS}/logo.png')
    icons = [read(f'{RESOURCES}/icon_{n}.png') for n in ICON_SIZES]
    ico = read(f'{RESOURCES}/orvenly.ico')
    manifest = read(f'{RESOURCES}/win32setup.manifest')

    for n, data in slides.items():
        case(f'slide_{n}.jpg format', check_jpeg(data))
    case('slides differ', [] if slides['a'] != slides['b'] else ['slide_a.jpg and slide_b.jpg are the same'])

    case('logo.png format', check_png(logo_bytes, LOGO_SIZE))
    logo = Image.open(io.BytesIO(logo_bytes))
    logo.load()
    case('logo.png visible square', check_logo(logo.convert('RGBA')))

    for size, data in zip(ICON_SIZES, icons):
        problems = check_png(data, (size, size))
        if not problems:
            problems = check_icon_picture(Image.open(io.BytesIO(data)).convert('RGBA'))
        case(f'icon_{size}.png', problems)
    case('orvenly.ico', check_ico(ico, icons))
    case('win32setup.manifest', check_manifest(manifest))

    for what, checker, broken in mutations(slides['a'], logo_bytes, logo.convert('RGBA'), ico, icons, manifest):
        found = checker(broken)
        case(f'rejects {what}', [] if found else ['the checker accepted it'])

    case('generator is reproducible', regenerate())

    failed = sum(1 for _, p in results if p)
    print(f'{len(results) - failed} passed, {failed} failed')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
