#!/usr/bin/python3
"""Makes the setup program's artwork and its Windows resource files.

Writes, under the output root (the repository root unless one is given):

  cmd/win32setup/assets/slide_a.jpg       hero slide 0, 1440x960 baseline JPEG
  cmd/win32setup/assets/slide_b.jpg       hero slide 1, 1440x960 baseline JPEG
  cmd/win32setup/assets/logo.png          482x540 RGBA logo, mark in the
                                          416x416 square at (33, 8)
  cmd/win32setup/resources/icon_<N>.png   the mark at 16..256 px, RGBA
  cmd/win32setup/resources/orvenly.ico    the seven icon PNGs in one icon file
  cmd/win32setup/resources/win32setup.manifest
  cmd/win32setup/resources/win32setup.rc

Every output is a pure function of this script and the installed Pillow and
zlib: the noise comes from fixed seeds and no file carries a timestamp or any
metadata, so running the script again rewrites every file byte for byte.

Run with Debian's /usr/bin/python3 (needs python3-pil).
"""

import argparse
import io
import math
import os
import random
import struct
import sys
import zlib

from PIL import Image, ImageChops, ImageDraw, ImageFilter

# Screen palette.
AMBER = (0xEF, 0xB0, 0x15)
DARK_AMBER = (0xC9, 0x88, 0x0A)
LIGHT_AMBER = (0xF7, 0xC9, 0x48)
MAROON = (0x7A, 0x1F, 0x2B)
# Shades derived from it for depth.
DEEP_MAROON = (0x3B, 0x0C, 0x16)
NIGHT_MAROON = (0x2A, 0x08, 0x12)
EMBER = (0xC2, 0x4E, 0x1E)
CREAM = (0xFF, 0xF3, 0xD6)
WHITE = (0xFF, 0xFF, 0xFF)

SLIDE_W, SLIDE_H = 1440, 960
JPEG_QUALITY = 90

LOGO_W, LOGO_H = 482, 540
LOGO_SQUARE = (33, 8, 416)  # left, top, side of the part the screen shows

ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)

MANIFEST = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
    '<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">\n'
    '  <trustInfo xmlns="urn:schemas-microsoft-com:asm.v3">\n'
    '    <security>\n'
    '      <requestedPrivileges>\n'
    '        <requestedExecutionLevel level="requireAdministrator" uiAccess="false" />\n'
    '      </requestedPrivileges>\n'
    '    </security>\n'
    '  </trustInfo>\n'
    '</assembly>\n'
)

RESOURCE_SCRIPT = (
    '// Resources of win32setup.exe: the Orvenly icon and the manifest that\n'
    '// asks for administrator rights. Made by tools/make_artwork.py.\n'
    '// windows.h is not included; the manifest type is given by number.\n'
    '\n'
    'LANGUAGE 9, 1  // LANG_ENGLISH, SUBLANG_ENGLISH_US: 0x409\n'
    '\n'
    '1 ICON "orvenly.ico"\n'
    '\n'
    '1 24 "win32setup.manifest"  // 24 = RT_MANIFEST\n'
)


# ---------------------------------------------------------------------------
# Small helpers

def lerp(a, b, t):
    return a + (b - a) * t


def mix(c1, c2, t):
    return tuple(int(round(lerp(x, y, t))) for x, y in zip(c1, c2))


def smoothstep(t):
    t = min(1.0, max(0.0, t))
    return t * t * (3.0 - 2.0 * t)


def ramp(stops, t):
    """Colour at t on a list of (position, colour) stops, positions ascending."""
    if t <= stops[0][0]:
        return stops[0][1]
    for (p0, c0), (p1, c1) in zip(stops, stops[1:]):
        if t <= p1:
            return mix(c0, c1, smoothstep((t - p0) / (p1 - p0)))
    return stops[-1][1]


def field(size, fn, grid=(241, 161)):
    """RGB picture of a smooth colour field fn(u, v) -> (r, g, b), u and v in
    0..1, sampled on a coarse grid and enlarged bicubically."""
    gw, gh = grid
    data = []
    for j in range(gh):
        v = j / (gh - 1)
        for i in range(gw):
            data.append(fn(i / (gw - 1), v))
    im = Image.new('RGB', (gw, gh))
    im.putdata(data)
    return im.resize(size, Image.Resampling.BICUBIC)


def glow_mask(diameter, strength, falloff=2.0):
    """L mask of a round soft glow: strength at the centre, 0 at the rim."""
    lut = []
    for d in range(256):
        t = min(1.0, d / 128.0)
        lut.append(int(round(strength * 255 * (1.0 - t) ** falloff)))
    g = Image.radial_gradient('L').point(lut)
    return g.resize((diameter, diameter), Image.Resampling.BICUBIC)


def paint_glow(img, centre, diameter, colour, strength, falloff=2.0):
    mask = glow_mask(diameter, strength, falloff)
    x = int(round(centre[0] - diameter / 2))
    y = int(round(centre[1] - diameter / 2))
    img.paste(Image.new('RGB', mask.size, colour), (x, y), mask)


def supersampled_mask(size, ss, draw_fn):
    """L mask drawn at ss times the size and reduced, for smooth edges."""
    big = Image.new('L', (size[0] * ss, size[1] * ss), 0)
    draw_fn(ImageDraw.Draw(big), ss)
    return big.reduce(ss)


def bokeh(img, rng, count, area, radius_range, colours, alpha_range, blur):
    """Out-of-focus discs of light: flat discs with a slightly brighter rim,
    softened, added on a layer of their own."""
    layer = Image.new('RGBA', img.size, (0, 0, 0, 0))
    draw = ImageDraw.Draw(layer)
    x0, y0, x1, y1 = area
    for _ in range(count):
        r = rng.uniform(*radius_range)
        cx = rng.uniform(x0, x1)
        cy = rng.uniform(y0, y1)
        colour = rng.choice(colours)
        a = int(rng.uniform(*alpha_range))
        draw.ellipse((cx - r, cy - r, cx + r, cy + r), fill=colour + (a,))
        rim = max(1.0, r * 0.08)
        draw.ellipse((cx - r, cy - r, cx + r, cy + r), outline=colour + (min(255, a + 30),),
                     width=int(round(rim)))
    layer = layer.filter(ImageFilter.GaussianBlur(blur))
    base = img.convert('RGBA')
    base.alpha_composite(layer)
    return base.convert('RGB')


def vignette(img, strength):
    w, h = img.size
    lut = [int(round(255 * strength * smoothstep((d / 255.0 - 0.45) / 0.55))) for d in range(256)]
    mask = Image.radial_gradient('L').resize((w, h), Image.Resampling.BICUBIC).point(lut)
    img.paste(Image.new('RGB', img.size, NIGHT_MAROON), (0, 0), mask)


def grain(img, rng, amplitude, softness):
    """Fine film grain: zero-mean monochrome noise of +-amplitude levels."""
    w, h = img.size
    noise = Image.frombytes('L', (w, h), rng.randbytes(w * h))
    lut = [128 + int(round((v - 127.5) / 127.5 * amplitude)) for v in range(256)]
    noise = noise.point(lut)
    if softness:
        noise = noise.filter(ImageFilter.GaussianBlur(softness))
    return ImageChops.add(img, Image.merge('RGB', (noise, noise, noise)), 1.0, -128)


# ---------------------------------------------------------------------------
# Slide A: dawn over layered hills

def ridge(width, base, waves, phase):
    """Heights of a hill line: base plus a sum of (amplitude, wavelength) waves."""
    ys = []
    for x in range(width + 1):
        y = base
        for k, (amp, wl) in enumerate(waves):
            y += amp * math.sin(2 * math.pi * x / wl + phase * (k + 1.7))
        ys.append(y)
    return ys


def slide_dawn():
    w, h = SLIDE_W, SLIDE_H
    rng = random.Random(0x0DA7)
    horizon = 0.64
    sun = (0.63 * w, 0.585 * h)

    sky_stops = [
        (0.00, NIGHT_MAROON),
        (0.22, DEEP_MAROON),
        (0.42, MAROON),
        (0.55, EMBER),
        (0.63, AMBER),
        (0.70, LIGHT_AMBER),
        (1.00, LIGHT_AMBER),
    ]

    def sky(u, v):
        # The sky warms towards the sun's side.
        dx = u - sun[0] / w
        lift = 0.10 * math.exp(-dx * dx / 0.08)
        return ramp(sky_stops, v + lift * (1.0 - v))

    img = field((w, h), sky)

    # Sun and its halo.
    paint_glow(img, sun, 1800, LIGHT_AMBER, 0.60, 2.2)
    paint_glow(img, sun, 640, CREAM, 0.70, 1.5)
    disc = supersampled_mask((w, h), 3, lambda d, s: d.ellipse(
        ((sun[0] - 78) * s, (sun[1] - 78) * s, (sun[0] + 78) * s, (sun[1] + 78) * s), fill=255))
    img.paste(Image.new('RGB', img.size, CREAM), (0, 0), disc.filter(ImageFilter.GaussianBlur(5)))

    # A few long, thin clouds lit from below, gathered near the sun.
    clouds = Image.new('L', (w, h), 0)
    cd = ImageDraw.Draw(clouds)
    for _ in range(5):
        cy = rng.uniform(0.28, 0.52) * h
        cx = rng.uniform(0.15, 1.0) * w
        for _ in range(6):
            # Each cloud is a loose chain of thin wisps.
            wx = cx + rng.uniform(-300, 300)
            wy = cy + rng.uniform(-10, 10)
            ww = rng.uniform(60, 220)
            wh = rng.uniform(3, 8)
            cd.ellipse((wx - ww, wy - wh, wx + ww, wy + wh), fill=int(rng.uniform(50, 110)))
    clouds = clouds.filter(ImageFilter.GaussianBlur(9))
    img.paste(Image.new('RGB', img.size, (0xFF, 0xC8, 0x6E)), (0, 0), clouds)

    # Drifting motes of warm light above the hills.
    img = bokeh(img, rng, 38, (0, 0.12 * h, w, 0.70 * h), (4, 30),
                [LIGHT_AMBER, AMBER, (0xFF, 0xB8, 0x5A)], (22, 64), 2.6)

    # Hills, far to near: each one darker and less hazy than the one behind.
    layers = [
        (horizon + 0.015, [(30, 640), (12, 260)], mix(EMBER, AMBER, 0.55), 0.0, 70),
        (horizon + 0.085, [(40, 820), (16, 330)], mix(MAROON, EMBER, 0.65), 0.8, 50),
        (horizon + 0.175, [(52, 1040), (20, 410)], mix(MAROON, EMBER, 0.25), 1.9, 30),
        (horizon + 0.285, [(62, 1300), (22, 520)], mix(DEEP_MAROON, MAROON, 0.3), 3.1, 0),
    ]
    ss = 2
    for base, waves, colour, phase, light in layers:
        ys = ridge(w * ss, base * h * ss, [(a * ss, l * ss) for a, l in waves], phase)
        pts = [(x, ys[x]) for x in range(0, w * ss + 1, 3)]
        pts += [(w * ss, h * ss), (0, h * ss)]
        big = Image.new('L', (w * ss, h * ss), 0)
        ImageDraw.Draw(big).polygon(pts, fill=255)
        mask = big.reduce(ss)
        top = mix(colour, LIGHT_AMBER, light / 320.0)
        bottom = mix(colour, NIGHT_MAROON, 0.40)
        body = field((w, h), lambda u, v, t=top, b=bottom, y0=base: mix(
            t, b, smoothstep((v - y0 + 0.06) / (1.06 - y0))), grid=(2, 97))
        # The side of each hill facing the sun is lighter.
        lit = field((w, h), lambda u, v, k=light: (int(k * math.exp(-((u - sun[0] / w) ** 2) / 0.05)),) * 3,
                    grid=(97, 2)).convert('L')
        # Rim light where the sun grazes the crest.
        rim = mask.filter(ImageFilter.GaussianBlur(3))
        rim = ImageChops.subtract(mask, ImageChops.offset(rim, 0, 5))
        img.paste(body, (0, 0), mask)
        img.paste(Image.new('RGB', img.size, LIGHT_AMBER), (0, 0), ImageChops.multiply(mask, lit))
        img.paste(Image.new('RGB', img.size, LIGHT_AMBER), (0, 0), rim.point(lambda v: v // 3))

    # Morning haze in the valleys.
    haze = Image.new('L', (w, h), 0)
    hd = ImageDraw.Draw(haze)
    for k in range(5):
        y = (horizon + 0.06 + 0.07 * k) * h
        hd.rectangle((0, y - 10, w, y + 10), fill=50 - 8 * k)
    haze = haze.filter(ImageFilter.GaussianBlur(22))
    img.paste(Image.new('RGB', img.size, (0xFF, 0xD2, 0x80)), (0, 0), haze)

    vignette(img, 0.55)
    return grain(img, rng, 12, 0.55)


# ---------------------------------------------------------------------------
# Slide B: silk ribbons of light

def wave_curve(width, centre, terms, step):
    pts = []
    for x in range(0, width + step, step):
        y = centre
        for amp, wl, ph in terms:
            y += amp * math.sin(2 * math.pi * x / wl + ph)
        pts.append((x, y))
    return pts


def slide_silk():
    w, h = SLIDE_W, SLIDE_H
    rng = random.Random(0x51C)

    stops = [
        (0.00, LIGHT_AMBER),
        (0.28, AMBER),
        (0.52, DARK_AMBER),
        (0.74, MAROON),
        (1.00, NIGHT_MAROON),
    ]

    def background(u, v):
        # Diagonal, bending a little so the light pools in the upper left.
        t = 0.58 * u + 0.62 * v - 0.10 * math.sin(math.pi * u) * (1 - v)
        return ramp(stops, t)

    img = field((w, h), background)
    paint_glow(img, (0.16 * w, 0.12 * h), 1500, CREAM, 0.50, 2.0)
    paint_glow(img, (0.92 * w, 0.98 * h), 1300, NIGHT_MAROON, 0.45, 1.6)

    img = bokeh(img, rng, 18, (0, 0, w, h), (24, 80),
                [LIGHT_AMBER, CREAM, AMBER], (16, 42), 12)

    ss = 2
    # Broad translucent ribbons: bands between two wave lines.
    ribbons = [
        (0.50, [(70, 1900, 0.3), (34, 760, 1.1)], 110, [(28, 1300, 2.0)], CREAM, 70, 0),
        (0.58, [(86, 1700, 1.2), (26, 640, 0.2)], 70, [(22, 980, 0.7)], LIGHT_AMBER, 90, 0),
        (0.66, [(64, 2100, 2.1), (30, 820, 2.6)], 150, [(40, 1500, 1.4)], MAROON, 110, 1),
        (0.44, [(90, 2300, 2.9), (22, 700, 0.9)], 46, [(16, 900, 2.5)], WHITE, 60, 3),
    ]
    for centre, terms, thickness, tterms, colour, alpha, blur in ribbons:
        upper = wave_curve(w * ss, centre * h * ss,
                           [(a * ss, l * ss, p) for a, l, p in terms], 4)
        lower_terms = [(a * ss, l * ss, p) for a, l, p in terms] + \
                      [(a * ss, l * ss, p) for a, l, p in tterms]
        lower = wave_curve(w * ss, (centre * h + thickness) * ss, lower_terms, 4)
        big = Image.new('L', (w * ss, h * ss), 0)
        ImageDraw.Draw(big).polygon(upper + lower[::-1], fill=255)
        mask = big.reduce(ss)
        if blur:
            mask = mask.filter(ImageFilter.GaussianBlur(blur))
        # Fade the ribbon towards both ends of the picture.
        fade = field((w, h), lambda u, v: (int(255 * (0.35 + 0.65 * math.sin(math.pi * u))),) * 3,
                     grid=(97, 2)).convert('L')
        mask = ImageChops.multiply(mask, fade)
        img.paste(Image.new('RGB', img.size, colour), (0, 0), mask.point(lambda v, a=alpha: v * a // 255))

    # Fine silk threads flowing along the ribbons.
    threads = Image.new('RGBA', (w * ss, h * ss), (0, 0, 0, 0))
    td = ImageDraw.Draw(threads)
    for k in range(34):
        t = k / 33.0
        centre = (0.36 + 0.40 * t) * h * ss
        terms = [
            ((80 + 30 * math.sin(3 * t)) * ss, 2000 * ss, 0.6 + 1.2 * t),
            ((24 + 12 * t) * ss, 760 * ss, 1.4 + 0.9 * t),
        ]
        pts = wave_curve(w * ss, centre, terms, 6)
        colour = mix(CREAM, LIGHT_AMBER, t)
        a = int(36 + 60 * math.sin(math.pi * t))
        td.line(pts, fill=colour + (a,), width=2 * ss if k % 7 == 3 else ss)
    threads = threads.resize((w, h), Image.Resampling.LANCZOS)
    base = img.convert('RGBA')
    base.alpha_composite(threads)
    img = base.convert('RGB')

    # A few crisp sparks riding the crests.
    img = bokeh(img, rng, 30, (0, 0.30 * h, w, 0.80 * h), (2, 6),
                [CREAM, WHITE], (90, 170), 1.0)

    vignette(img, 0.35)
    return grain(img, rng, 11, 0.55)


# ---------------------------------------------------------------------------
# The mark: an amber-to-maroon disc holding a white ring with a gap, and a
# small white moon in the gap.

BADGE_STOPS = [
    (0.00, LIGHT_AMBER),
    (0.34, AMBER),
    (0.64, mix(EMBER, DARK_AMBER, 0.35)),
    (0.96, MAROON),
]


def emblem_mask(side, cx, cy, radius, small):
    """White part of the mark, as an L mask of side x side pixels."""
    r_mid = radius * (0.40 if not small else 0.42)
    thick = radius * (0.20 if not small else 0.26)
    moon = thick * (0.58 if not small else 0.62)
    gap_half = 40.0 if not small else 46.0  # degrees, either side of the gap's centre
    gap_at = -45.0                           # upper right
    m = Image.new('L', (side, side), 0)
    d = ImageDraw.Draw(m)
    ro, ri = r_mid + thick / 2, r_mid - thick / 2
    d.ellipse((cx - ro, cy - ro, cx + ro, cy + ro), fill=255)
    d.ellipse((cx - ri, cy - ri, cx + ri, cy + ri), fill=0)
    cut = ro + 2
    d.pieslice((cx - cut, cy - cut, cx + cut, cy + cut),
               gap_at - gap_half, gap_at + gap_half, fill=0)
    for ang in (gap_at - gap_half, gap_at + gap_half):
        a = math.radians(ang)
        px, py = cx + r_mid * math.cos(a), cy + r_mid * math.sin(a)
        d.ellipse((px - thick / 2, py - thick / 2, px + thick / 2, py + thick / 2), fill=255)
    a = math.radians(gap_at)
    px, py = cx + r_mid * math.cos(a), cy + r_mid * math.sin(a)
    d.ellipse((px - moon, py - moon, px + moon, py + moon), fill=255)
    return m


def render_mark(side, diameter_frac, shadow, small=False):
    """The mark centred in a transparent square of side pixels, drawn at that
    size (callers supersample by asking for a multiple and reducing)."""
    radius = side * diameter_frac / 2
    cx = side / 2
    cy = side / 2 - (side * 0.012 if shadow else 0)
    out = Image.new('RGBA', (side, side), (0, 0, 0, 0))

    disc = Image.new('L', (side, side), 0)
    ImageDraw.Draw(disc).ellipse((cx - radius, cy - radius, cx + radius, cy + radius), fill=255)

    if shadow:
        sh = ImageChops.offset(disc, 0, int(round(side * 0.014)))
        sh = sh.filter(ImageFilter.GaussianBlur(side * 0.014)).point(lambda v: v * 70 // 255)
        out.paste(Image.new('RGBA', out.size, DEEP_MAROON + (255,)), (0, 0), sh)

    def badge(u, v):
        # Light from the upper left.
        return ramp(BADGE_STOPS, 0.5 * (u + v) * 1.05 - 0.02)
    fill = field((side, side), badge, grid=(65, 65))
    # Soft sheen over the upper half.
    sheen = Image.new('L', (side, side), 0)
    sr = radius * 0.92
    ImageDraw.Draw(sheen).ellipse((cx - sr, cy - radius * 1.02, cx + sr, cy + radius * 0.30), fill=255)
    sheen = sheen.filter(ImageFilter.GaussianBlur(radius * 0.18)).point(lambda v: v * 34 // 255)
    fill.paste(Image.new('RGB', fill.size, WHITE), (0, 0), sheen)

    emblem = emblem_mask(side, cx, cy, radius, small)
    if not small:
        drop = ImageChops.offset(emblem, 0, int(round(radius * 0.035)))
        drop = drop.filter(ImageFilter.GaussianBlur(radius * 0.035)).point(lambda v: v * 90 // 255)
        fill.paste(Image.new('RGB', fill.size, DEEP_MAROON), (0, 0), drop)
    fill.paste(Image.new('RGB', fill.size, WHITE), (0, 0), emblem)

    badge_layer = fill.convert('RGBA')
    badge_layer.putalpha(disc)
    out.alpha_composite(badge_layer)
    return out


def downsample(img, size):
    """Reduce an RGBA picture; Pillow filters with premultiplied alpha."""
    if img.width % size == 0:
        return img.reduce(img.width // size)
    return img.resize((size, size), Image.Resampling.LANCZOS)


def clear_transparent(img):
    """Zero the colour of fully transparent pixels so that no stray colour is
    stored under them."""
    alpha = img.getchannel('A')
    keep = alpha.point(lambda v: 255 if v else 0)
    return Image.composite(img, Image.new('RGBA', img.size, (0, 0, 0, 0)), keep)


def make_logo():
    left, top, side = LOGO_SQUARE
    ss = 4
    mark = downsample(render_mark(side * ss, 0.86, shadow=True), side)
    canvas = Image.new('RGBA', (LOGO_W, LOGO_H), (0, 0, 0, 0))
    canvas.paste(mark, (left, top))  # a plain copy: nothing lands outside the square
    return clear_transparent(canvas)


def make_icon(size):
    small = size <= 24
    ss = 8 if size <= 64 else 4
    frac = 0.94 if small else 0.90
    mark = render_mark(size * ss, frac, shadow=size >= 48, small=small)
    return clear_transparent(downsample(mark, size))


# ---------------------------------------------------------------------------
# File formats

def png_chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))


def png_bytes(img):
    """RGBA PNG holding only IHDR, one IDAT and IEND. Pillow does the row
    filtering and compression; every other chunk it might add is dropped."""
    assert img.mode == 'RGBA'
    buf = io.BytesIO()
    img.save(buf, 'PNG', compress_level=9)
    raw = buf.getvalue()
    assert raw[:8] == b'\x89PNG\r\n\x1a\n'
    pos, ihdr, idat = 8, None, b''
    while pos < len(raw):
        length, kind = struct.unpack('>I4s', raw[pos:pos + 8])
        data = raw[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b'IHDR':
            ihdr = data
        elif kind == b'IDAT':
            idat += data
    width, height, depth, colour, comp, filt, interlace = struct.unpack('>IIBBBBB', ihdr)
    assert (width, height) == img.size and (depth, colour, interlace) == (8, 6, 0)
    return raw[:8] + png_chunk(b'IHDR', ihdr) + png_chunk(b'IDAT', idat) + png_chunk(b'IEND', b'')


def jpeg_bytes(img):
    """Baseline JFIF 1.01 JPEG, 4:2:0, 96 dpi, nothing but the APP0 header."""
    buf = io.BytesIO()
    img.save(buf, 'JPEG', quality=JPEG_QUALITY, subsampling=2, dpi=(96, 96),
             optimize=False, progressive=False)
    raw = buf.getvalue()
    # libjpeg writes the JFIF header itself; make sure nothing else came along.
    pos = 2
    while True:
        marker, length = struct.unpack('>HH', raw[pos:pos + 4])
        if marker == 0xFFDA:
            break
        assert marker in (0xFFE0, 0xFFDB, 0xFFC0, 0xFFC4, 0xFFDD), hex(marker)
        pos += 2 + length
    assert raw[6:11] == b'JFIF\0' and raw[11:13] == b'\x01\x01'
    return raw


def ico_bytes(pngs):
    """Icon file holding PNG-compressed images, in the order given."""
    head = struct.pack('<HHH', 0, 1, len(pngs))
    offset = len(head) + 16 * len(pngs)
    entries, payload = b'', b''
    for size, data in pngs:
        dim = 0 if size == 256 else size
        entries += struct.pack('<BBBBHHII', dim, dim, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
        payload += data
    return head + entries + payload


# ---------------------------------------------------------------------------

def write(root, rel, data):
    path = os.path.join(root, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as f:
        f.write(data)
    print(f'{rel}: {len(data)} bytes')


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('root', nargs='?', default=os.path.dirname(here),
                    help='output root (default: the repository root)')
    args = ap.parse_args(argv)

    assets = 'cmd/win32setup/assets'
    resources = 'cmd/win32setup/resources'

    write(args.root, f'{assets}/slide_a.jpg', jpeg_bytes(slide_dawn()))
    write(args.root, f'{assets}/slide_b.jpg', jpeg_bytes(slide_silk()))
    write(args.root, f'{assets}/logo.png', png_bytes(make_logo()))

    icons = []
    for size in ICON_SIZES:
        data = png_bytes(make_icon(size))
        write(args.root, f'{resources}/icon_{size}.png', data)
        icons.append((size, data))
    write(args.root, f'{resources}/orvenly.ico', ico_bytes(icons))
    write(args.root, f'{resources}/win32setup.manifest', MANIFEST.encode('utf-8'))
    write(args.root, f'{resources}/win32setup.rc', RESOURCE_SCRIPT.encode('ascii'))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
