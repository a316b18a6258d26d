#!/usr/bin/env python3
"""Headless captures of the Windows build, checked at probe pixels.

Every expected colour is computed here from the screen's palette and
geometry (source-over blending of the translucent fills over white), not read
from the program. Text pixels are avoided: the probes sit where the frame has
no text. Usage: check_captures.py EXE OUTDIR (run with Debian's python3 and
the wine environment of tools/wine-env.sh)."""

import os
import subprocess
import sys

from PIL import Image

EXE, OUT = sys.argv[1], sys.argv[2]
WINE = "/usr/lib/wine/wine64"
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

passed = failed = 0


def check(name, ok, detail=""):
    global passed, failed
    if ok:
        passed += 1
    else:
        failed += 1
        print(f"FAIL {name} {detail}")


def over_white(rgb, alpha):
    return tuple(round(255 + (c - 255) * alpha / 255) for c in rgb)


def over(rgb, alpha, base):
    return tuple(round(b + (c - b) * alpha / 255) for c, b in zip(rgb, base))


def near(a, b, tol):
    return all(abs(x - y) <= tol for x, y in zip(a, b))


WHITE = (255, 255, 255)
AMBER = (0xEF, 0xB0, 0x15)
DARK_AMBER = (0xC9, 0x88, 0x0A)
LIGHT_AMBER = (0xF7, 0xC9, 0x48)
MAROON = (0x7A, 0x1F, 0x2B)
GREY = (0xA0, 0xA0, 0xA0)


def shot(name, *args):
    path = os.path.join(OUT, name + ".png")
    if os.path.exists(path):
        os.remove(path)
    r = subprocess.run([WINE, EXE, "-shot", path, *args], capture_output=True)
    line = r.stdout.decode("utf-8", "replace")
    check(f"{name}: exit 0", r.returncode == 0, f"status {r.returncode} {r.stderr!r}")
    check(f"{name}: SHOT line", line == f"SHOT written: {path}\n", repr(line))
    img = Image.open(path).convert("RGB")
    check(f"{name}: 720x618", img.size == (720, 618), str(img.size))
    return img


def px(img, x, y):
    return img.getpixel((x, y))


def expect(img, name, x, y, rgb, tol=3):
    got = px(img, x, y)
    check(f"{name} ({x},{y})", near(got, rgb, tol), f"got {got} want {rgb}")


def common(img, name):
    """Panel, amber line and border: the same in every state."""
    for y in (480, 481, 482):
        for x in (5, 360, 714):
            expect(img, name + " amber line", x, y, AMBER)
    expect(img, name + " panel under the line", 360, 483, WHITE)
    expect(img, name + " panel", 300, 612, WHITE)
    expect(img, name + " panel", 60, 600, WHITE)
    for x, y in ((360, 0), (360, 1), (0, 300), (1, 300), (719, 300), (360, 617), (0, 550), (1, 550)):
        expect(img, name + " border", x, y, GREY, 2)
    # Inside the 2-pixel border the frame shows its own content again.
    expect(img, name + " inside the border", 2, 550, WHITE)
    expect(img, name + " inside the border", 360, 615, WHITE)


def welcome_buttons(img, name, hover):
    # Cancel: outline 1 px of maroon at alpha 56 (hovered: 112 over a
    # maroon-15 fill), the inside white (hovered: the faint fill).
    fill = over_white(MAROON, 15) if hover == 0 else WHITE
    outline = over(MAROON, 112, fill) if hover == 0 else over_white(MAROON, 56)
    for x, y in ((430, 580), (539, 580), (480, 562), (480, 603)):
        expect(img, f"{name} Cancel outline", x, y, outline, 3)
    expect(img, f"{name} Cancel inside", 436, 570, fill, 2)
    # Install: gradient left to right across the button's own width.
    if hover == 1:
        left, right = LIGHT_AMBER, AMBER
    else:
        left, right = AMBER, DARK_AMBER
    expect(img, f"{name} Install left end", 552, 570, left, 8)
    expect(img, f"{name} Install right end", 689, 570, right, 8)
    mid = tuple((a + b) / 2 for a, b in zip(left, right))
    expect(img, f"{name} Install middle", 620, 566, mid, 8)
    band = over(WHITE, 64, tuple((a + b) / 2 for a, b in zip(left, right)))
    if hover == 1:
        expect(img, f"{name} Install highlight band", 620, 562, band, 10)
        expect(img, f"{name} Install highlight band", 620, 563, band, 10)
    else:
        expect(img, f"{name} Install no band", 620, 562, mid, 8)
    # The 12-pixel gap between the buttons stays white.
    expect(img, f"{name} gap", 545, 580, WHITE)


# Welcome at rest, hovered, and with an index that matches no button.
img = shot("welcome")
common(img, "welcome")
welcome_buttons(img, "welcome", -1)
expect(img, "welcome no progress track", 600, 550, WHITE)

img = shot("welcome-hover-install", "-hover", "1")
welcome_buttons(img, "hover 1", 1)
img = shot("welcome-hover-cancel", "-hover", "0")
welcome_buttons(img, "hover 0", 0)
img5 = shot("welcome-hover-5", "-hover", "5")
welcome_buttons(img5, "hover 5", -1)

# Installing at 45: track over the whole width, fill 261 pixels wide.
img = shot("installing", "-state", "installing")
common(img, "installing")
track = over_white(MAROON, 26)
expect(img, "track", 500, 550, track, 2)
expect(img, "track end", 695, 556, track, 2)
expect(img, "past the track", 697, 550, WHITE)
expect(img, "fill left end", 116, 551, AMBER, 10)
expect(img, "fill right end", 376, 551, MAROON, 12)
expect(img, "after the fill", 378, 551, track, 3)
expect(img, "no buttons", 600, 580, WHITE)

# Done and error: no progress bar, their own buttons.
for state in ("done", "error"):
    img = shot(state, "-state", state)
    common(img, state)
    expect(img, state + " no track", 600, 550, WHITE)
    expect(img, state + " primary button", 686, 570, DARK_AMBER, 8)

# "Done" is not a state name: welcome texts, no buttons at all.
img = shot("not-a-state", "-state", "Done")
expect(img, "Done: no Install", 620, 570, WHITE)
expect(img, "Done: no Cancel outline", 430, 580, WHITE)

# The hero: resting on slide 0, mid-way at 0.5, and slidep 0 looking like rest.
def slide(name):
    s = Image.open(os.path.join(ROOT, "cmd/win32setup/assets", name)).convert("RGB")
    return s.resize((720, 480), Image.BICUBIC)


a, b = slide("slide_a.jpg"), slide("slide_b.jpg")
rest = shot("slide-rest")
mid = shot("mid-slide", "-slidep", "0.5")
zero = shot("slide-zero", "-slidep", "0")
negative = shot("slide-negative", "-slidep", "-0.5")
for x, y in ((100, 100), (300, 240), (600, 400), (40, 450)):
    expect(rest, "rest shows slide 0", x, y, px(a, x, y), 24)
    expect(zero, "slidep 0 looks like rest", x, y, px(rest, x, y), 2)
    expect(negative, "slidep -0.5: no transition", x, y, px(rest, x, y), 0)
for x, y in ((100, 100), (300, 240), (40, 450)):
    # Outgoing slide 0 at x -360, incoming slide 1 at x 360.
    expect(mid, "mid-slide left half", x, y, px(a, x + 360, y), 24)
    expect(mid, "mid-slide right half", x + 360, y, px(b, x, y), 24)

# A path that cannot be written: a message naming it, no SHOT line, status 1.
bad = os.path.join(OUT, "no-such-folder", "x.png")
r = subprocess.run([WINE, EXE, "-shot", bad], capture_output=True)
check("unwritable: status 1", r.returncode == 1, str(r.returncode))
check("unwritable: no SHOT line", b"SHOT written" not in r.stdout, repr(r.stdout))
check("unwritable: names the path", bad.encode() in r.stderr, repr(r.stderr))
check("unwritable: no file", not os.path.exists(bad))

print(f"captures: {passed} passed, {failed} failed")
sys.exit(1 if failed else 0)
