#include "draw.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

#include "platform.h"
#include "screen.h"
#include "text.h"

gpImage slideImages[2] = {0, 0};
gpImage logoImage = 0;

// A literal, so it exists before any constructor runs and never changes.
const char16_t* const fontFace = u"Segoe UI";

namespace {

// Coordinate sums wrap like the platform's 32-bit arithmetic instead of
// being undefined; only a hostile button list could get near the limits.
int32_t add32(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
int32_t sub32(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }

// Truncation toward zero. A value outside the 32-bit range (or NaN) gives
// INT32_MIN, the word the x86 conversion instruction produces, so every
// build draws the same frame for an absurd slide position or progress
// instead of invoking undefined behaviour.
int32_t truncToInt32(double v) {
    if (!(v > -2147483649.0 && v < 2147483648.0)) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

constexpr int32_t frameW = 720;
constexpr int32_t frameH = 618;
constexpr int32_t heroW = 720;
constexpr int32_t heroH = 480;

// Palette, ARGB words for GDI+.
constexpr uint32_t argbWhite = 0xFFFFFFFF;
constexpr uint32_t argbAmber = 0xFFEFB015;
constexpr uint32_t argbMaroon = 0xFF7A1F2B;
constexpr uint32_t argbTrack = 0x1A7A1F2B;
constexpr uint32_t argbDarkAmber = 0xFFC9880A;
constexpr uint32_t argbLightAmber = 0xFFF7C948;
constexpr uint32_t argbHighlight = 0x40FFFFFF;
constexpr uint32_t argbSecondaryHoverFill = 0x0F7A1F2B;
constexpr uint32_t argbSecondaryOutline = 0x387A1F2B;
constexpr uint32_t argbSecondaryHoverOutline = 0x707A1F2B;

// Palette, COLORREF words for GDI.
constexpr uint32_t crMaroon = 0x002B1F7A;
constexpr uint32_t crGrey = 0x00646A7A;
constexpr uint32_t crPrimaryLabel = 0x00141438;
constexpr uint32_t crBorder = 0x00A0A0A0;

constexpr uint32_t textFormat = DT_SINGLELINE | DT_NOCLIP;
constexpr uint32_t centeredFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE;

// Font made, selected, restored and deleted around one DrawTextW.
void drawTextIn(hDc dc, const std::string& text, rect box, uint32_t format, int32_t size, int32_t weight,
                uint32_t colorref) {
    const hGdiObj font = makeFont(size, weight);
    const hGdiObj previous = sys.SelectObject(dc, font);
    sys.SetTextColor(dc, colorref);
    std::u16string wide;
    // A NUL would silently cut the text short at the platform; such a text
    // is not drawn at all rather than drawn wrong.
    if (toUtf16NoNul(text, wide)) sys.DrawTextW(dc, wide.c_str(), -1, &box, format);
    sys.SelectObject(dc, previous);
    sys.DeleteObject(font);
}

struct frameSnapshot {
    std::string state;
    std::string status;
    int32_t progress;
    bool sliding;
    double slideT;
    int32_t slideIdx;
};

void drawHero(gpGraphics g, const frameSnapshot& s) {
    const gpImage current = s.slideIdx == 1 ? slideImages[1] : slideImages[0];
    const gpImage next = s.slideIdx == 1 ? slideImages[0] : slideImages[1];
    auto draw = [g](gpImage image, int32_t x) {
        if (image != 0) sys.GdipDrawImageRectI(g, image, x, 0, heroW, heroH);
    };
    if (!s.sliding) {
        draw(current, 0);
        return;
    }
    // Smoothstep easing; the expression's grouping fixes the rounding, and
    // with it which column each truncated position lands on.
    const double t = s.slideT;
    const double e = (t * t) * (3 - (t + t));
    draw(current, truncToInt32((-e) * heroW));
    draw(next, truncToInt32((1 - e) * heroW));
}

void drawProgress(gpGraphics g, int32_t progress) {
    fillRect(g, argbTrack, 116, 546, 580, 11);
    int32_t w = truncToInt32(progress * 580.0 / 100.0);
    // Always a visible stub; beyond 100 the bar is left to run long.
    if (w < 6) w = 6;
    gradRect(g, argbAmber, argbMaroon, 116, 546, w, 11);
}

void drawStateTexts(hDc dc, const frameSnapshot& s) {
    if (s.state == "done") {
        drawText(dc, "All set!", 116, 504, 19, 800, crMaroon);
        drawText(dc, s.status, 116, 538, 13, 400, crGrey);
    } else if (s.state == "error") {
        drawText(dc, "Something went wrong", 116, 504, 18, 800, crMaroon);
        drawText(dc, s.status, 116, 536, 13, 400, crGrey);
    } else if (s.state == "installing") {
        drawText(dc, s.status, 116, 506, 15, 700, crMaroon);
        drawText(dc, std::to_string(s.progress) + "%", 650, 506, 14, 800, crMaroon);
        drawText(dc, "Please don't turn off your computer. A Windows prompt may ask for permission.", 116, 572, 12,
                 400, crGrey);
    } else {
        // "welcome" and any name that is not a state: the store's status
        // line is deliberately not shown here.
        drawText(dc, "Ready to install", 116, 506, 19, 800, crMaroon);
        drawText(dc, "Set up Orvenly \xE2\x80\x94 it only takes a couple of minutes.", 116, 540, 13, 400, crGrey);
    }
}

void drawButtonShape(gpGraphics g, const button& b, bool hovered) {
    if (b.primary) {
        if (hovered) {
            gradRect(g, argbLightAmber, argbAmber, b.x, b.y, b.w, b.h);
            fillRect(g, argbHighlight, b.x, b.y, b.w, 2);
        } else {
            gradRect(g, argbAmber, argbDarkAmber, b.x, b.y, b.w, b.h);
        }
    } else if (hovered) {
        fillRect(g, argbSecondaryHoverFill, b.x, b.y, b.w, b.h);
        strokeRect(g, argbSecondaryHoverOutline, b.x, b.y, b.w, b.h, 1);
    } else {
        strokeRect(g, argbSecondaryOutline, b.x, b.y, b.w, b.h, 1);
    }
}

uint32_t labelColor(const button& b, bool hovered) {
    if (b.primary) return crPrimaryLabel;
    return hovered ? crMaroon : crGrey;
}

void drawBorder(hDc dc) {
    // The window's own region, so the frame follows the rounded outline.
    const hGdiObj region = sys.CreateRoundRectRgn(0, 0, frameW + 1, frameH + 1, 20, 20);
    const hGdiObj brush = sys.CreateSolidBrush(crBorder);
    sys.FrameRgn(dc, region, brush, 2, 2);
    sys.DeleteObject(brush);
    sys.DeleteObject(region);
}

}  // namespace

gpImage loadImage(byteView bytes) {
    const hGlobal block = sys.GlobalAlloc(GMEM_MOVEABLE, bytes.size);
    if (block == 0) return 0;
    void* const dst = sys.GlobalLock(block);
    if (dst == nullptr) return 0;
    if (bytes.size != 0) std::memcpy(dst, bytes.data, bytes.size);
    sys.GlobalUnlock(block);
    // The stream owns the block from here and the image reads the stream
    // for as long as it lives; both live until the process ends.
    void* stream = nullptr;
    sys.CreateStreamOnHGlobal(block, 1, &stream);
    gpImage image = 0;
    sys.GdipLoadImageFromStream(stream, &image);
    return image;
}

gpImage prepareSlide(gpImage decoded) {
    if (decoded == 0) return 0;
    gpImage prepared = 0;
    if (sys.GdipCreateBitmapFromScan0(heroW, heroH, 0, PixelFormat32bppPARGB, nullptr, &prepared) != 0 ||
        prepared == 0)
        return decoded;
    gpGraphics g = 0;
    if (sys.GdipGetImageGraphicsContext(prepared, &g) != 0 || g == 0) {
        sys.GdipDisposeImage(prepared);
        return decoded;
    }
    // The same settings as the frame's hero graphics, so the prepared
    // pixels are the ones the per-frame scaling would have produced.
    int32_t status = sys.GdipSetSmoothingMode(g, SmoothingModeAntiAlias);
    if (status == 0) status = sys.GdipSetInterpolationMode(g, InterpolationModeHighQualityBicubic);
    if (status == 0) status = sys.GdipDrawImageRectI(g, decoded, 0, 0, heroW, heroH);
    sys.GdipDeleteGraphics(g);
    if (status != 0) {
        sys.GdipDisposeImage(prepared);
        return decoded;
    }
    sys.GdipDisposeImage(decoded);
    return prepared;
}

gpGraphics newGraphics(hDc dc) {
    gpGraphics g = 0;
    sys.GdipCreateFromHDC(dc, &g);
    sys.GdipSetSmoothingMode(g, SmoothingModeAntiAlias);
    return g;
}

void fillRect(gpGraphics g, uint32_t argb, int32_t x, int32_t y, int32_t w, int32_t h) {
    gpBrush brush = 0;
    sys.GdipCreateSolidFill(argb, &brush);
    sys.GdipFillRectangleI(g, brush, x, y, w, h);
    sys.GdipDeleteBrush(brush);
}

void strokeRect(gpGraphics g, uint32_t argb, int32_t x, int32_t y, int32_t w, int32_t h, int32_t t) {
    fillRect(g, argb, x, y, w, t);
    fillRect(g, argb, x, sub32(add32(y, h), t), w, t);
    fillRect(g, argb, x, y, t, h);
    fillRect(g, argb, sub32(add32(x, w), t), y, t, h);
}

void gradRect(gpGraphics g, uint32_t leftArgb, uint32_t rightArgb, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (w <= 0 || h <= 0) return;
    // The brush spans exactly the filled rectangle, so both end colours are
    // always reached however narrow the fill is.
    const rectI span{x, y, w, h};
    gpBrush brush = 0;
    sys.GdipCreateLineBrushFromRectI(&span, leftArgb, rightArgb, LinearGradientModeHorizontal, WrapModeTileFlipX,
                                     &brush);
    if (brush == 0) {
        fillRect(g, leftArgb, x, y, w, h);
        return;
    }
    sys.GdipFillRectangleI(g, brush, x, y, w, h);
    sys.GdipDeleteBrush(brush);
}

void drawImageCrop(gpGraphics g, gpImage image, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t sx,
                   int32_t sy, int32_t sw, int32_t sh) {
    if (image == 0) return;
    sys.GdipDrawImageRectRectI(g, image, dx, dy, dw, dh, sx, sy, sw, sh, UnitPixel, nullptr, nullptr, nullptr);
}

hGdiObj makeFont(int32_t size, int32_t weight) {
    // A negative height asks for the character height, not the cell height.
    return sys.CreateFontW(sub32(0, size), 0, 0, 0, weight, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH_FF_DONTCARE, fontFace);
}

void drawText(hDc dc, const std::string& text, int32_t x, int32_t y, int32_t size, int32_t weight,
              uint32_t colorref) {
    // DT_NOCLIP: the box only places the top-left corner; a longer line runs on.
    drawTextIn(dc, text, rect{x, y, add32(x, 672), add32(y, 400)}, textFormat, size, weight, colorref);
}

void drawTextCentered(hDc dc, const std::string& text, int32_t x, int32_t y, int32_t w, int32_t h, int32_t size,
                      int32_t weight, uint32_t colorref) {
    drawTextIn(dc, text, rect{x, y, add32(x, w), add32(y, h)}, centeredFormat, size, weight, colorref);
}

void renderTo(hDc dc) {
    frameSnapshot s;
    {
        std::lock_guard<std::mutex> lock(uiMu);
        s = frameSnapshot{store.curState, store.statusText, store.progress,
                          store.sliding,  store.slideT,     store.slideIdx};
    }

    // Only this graphics scales pictures, so only it pays for bicubic.
    const gpGraphics g = newGraphics(dc);
    sys.GdipSetInterpolationMode(g, InterpolationModeHighQualityBicubic);
    drawHero(g, s);
    fillRect(g, argbWhite, 0, heroH, frameW, frameH - heroH);
    fillRect(g, argbAmber, 0, heroH, frameW, 3);
    drawImageCrop(g, logoImage, 22, 502, 78, 78, 33, 8, 416, 416);
    if (s.state == "installing") drawProgress(g, s.progress);
    // GDI+ must have flushed onto the DC before GDI text goes over it.
    sys.GdipDeleteGraphics(g);

    sys.SetBkMode(dc, TRANSPARENT);
    drawStateTexts(dc, s);

    // Taken apart from the first copy: a state switch between the two shows
    // for one frame, and the repaint that follows every switch mends it.
    std::vector<button> buttons;
    int32_t hoverIdx;
    {
        std::lock_guard<std::mutex> lock(uiMu);
        buttons = store.buttons;
        hoverIdx = store.hoverIdx;
    }

    const gpGraphics g2 = newGraphics(dc);
    for (size_t i = 0; i < buttons.size(); ++i)
        drawButtonShape(g2, buttons[i], static_cast<int64_t>(i) == hoverIdx);
    sys.GdipDeleteGraphics(g2);

    for (size_t i = 0; i < buttons.size(); ++i) {
        const button& b = buttons[i];
        drawTextCentered(dc, b.label, b.x, b.y, b.w, b.h, 14, 800,
                         labelColor(b, static_cast<int64_t>(i) == hoverIdx));
    }

    drawBorder(dc);
}

void paint(hWnd hwnd) {
    // Counted first, so the self-test sees the paint even if drawing fails.
    paintCount.fetch_add(1);
    paintStruct ps{};
    const hDc windowDc = sys.BeginPaint(hwnd, &ps);
    const hDc memDc = sys.CreateCompatibleDC(windowDc);
    const hGdiObj bitmap = sys.CreateCompatibleBitmap(windowDc, frameW, frameH);
    const hGdiObj previous = sys.SelectObject(memDc, bitmap);
    renderTo(memDc);
    // The whole frame in one transfer, whatever the update rectangle: the
    // window never shows a half-drawn frame.
    sys.BitBlt(windowDc, 0, 0, frameW, frameH, memDc, 0, 0, SRCCOPY);
    sys.SelectObject(memDc, previous);
    sys.DeleteObject(bitmap);
    sys.DeleteDC(memDc);
    sys.EndPaint(hwnd, &ps);
}
