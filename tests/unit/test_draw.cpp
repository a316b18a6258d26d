// Drawing: the primitives' platform calls, picture loading and slide
// preparation, the composition of a frame from the store and the paint
// handler.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <map>
#include <ostream>
#include <thread>
#include <tuple>
#include <type_traits>
#include <vector>

#include "draw.h"
#include "fake_platform.h"
#include "screen.h"
#include "text.h"

namespace {

// One call as the recorder logs it; lets expectations spell colours in hex.
std::string arg(const char* s) { return s; }
// Strings pass through unchanged, so placeholders such as "&" or "null" and quoted texts appear in
// an expectation exactly as written.
std::string arg(const std::string& s) { return s; }
// Any integral argument is printed by std::to_string in decimal, so a hex literal such as
// 0xFFFFFFFF and its decimal value produce the same text; the enable_if keeps pointers and strings
// on the overloads above.
template <typename T, typename = std::enable_if_t<std::is_integral_v<T>>>
std::string arg(T v) {
    return std::to_string(v);
}
template <typename... A>
std::string call(const std::string& name, A... a) {
    std::string out = name + "(";
    bool first = true;
    ((out += (first ? "" : ", ") + arg(a), first = false), ...);
    return out + ")";
}
// Wraps a text in double quotes, the form in which the drawn text and the font face appear inside
// an expected call.
std::string quoted(const std::string& s) { return "\"" + s + "\""; }

using callList = std::vector<std::string>;
void append(callList& to, const callList& more) { to.insert(to.end(), more.begin(), more.end()); }

// The six calls of one text line, with the font handle it gets and the
// handle it hands back to the DC.
callList textCalls(uintptr_t dc, uintptr_t font, uintptr_t previous, const std::string& text, const char* box,
                   uint32_t format, int32_t size, int32_t weight, uint32_t colorref) {
    // The height is passed negated, so size 19 is asked for as -19. The handle returned by the
    // first SelectObject is the one selected again before DeleteObject, so the font is never
    // deleted while the DC holds it.
    return {call("CreateFontW", -size, 0, 0, 0, weight, 0, 0, 0, 1, 0, 0, 4, 0, "\"Segoe UI\""),
            call("SelectObject", dc, font),
            call("SetTextColor", dc, colorref),
            call("DrawTextW", dc, quoted(text), -1, box, format),
            call("SelectObject", dc, previous),
            call("DeleteObject", font)};
}

// The brush handle is the one the model will hand out next, for example 201 for the first GDI+
// brush of a fresh model; the same handle is filled with and then deleted.
callList fillCalls(uintptr_t g, uintptr_t brush, uint32_t argb, int32_t x, int32_t y, int32_t w, int32_t h) {
    return {call("GdipCreateSolidFill", argb, "&"), call("GdipFillRectangleI", g, brush, x, y, w, h),
            call("GdipDeleteBrush", brush)};
}

// One GDI+ rectangle fill as the model recorded it. For a solid brush from and to hold the same
// colour, which solid() repeats so that two solid fills compare equal.
struct drawnFill {
    bool gradient;
    uint32_t from;  // the only colour of a solid brush
    uint32_t to;
    int32_t x, y, w, h;
    bool operator==(const drawnFill& o) const {
        return std::tie(gradient, from, to, x, y, w, h) == std::tie(o.gradient, o.from, o.to, o.x, o.y, o.w, o.h);
    }
};
// Failure output for gtest: colours in hex, geometry in decimal; std::dec is restored before the
// numbers so they are not printed in hex.
std::ostream& operator<<(std::ostream& os, const drawnFill& f) {
    os << std::hex << (f.gradient ? "grad " : "solid ") << f.from;
    if (f.gradient) os << "->" << f.to;
    return os << std::dec << " (" << f.x << "," << f.y << "," << f.w << "," << f.h << ")";
}
drawnFill solid(uint32_t argb, int32_t x, int32_t y, int32_t w, int32_t h) { return {false, argb, argb, x, y, w, h}; }
drawnFill grad(uint32_t from, uint32_t to, int32_t x, int32_t y, int32_t w, int32_t h) {
    return {true, from, to, x, y, w, h};
}

// Only scaled whole-picture draws are kept in this form; cropped draws are checked through the
// call log alone.
struct drawnImage {
    gpImage image;
    int32_t x, y, w, h;
    bool operator==(const drawnImage& o) const {
        return std::tie(image, x, y, w, h) == std::tie(o.image, o.x, o.y, o.w, o.h);
    }
};
std::ostream& operator<<(std::ostream& os, const drawnImage& d) {
    return os << "image " << d.image << " at (" << d.x << "," << d.y << "," << d.w << "," << d.h << ")";
}

// A text as it reached the surface: the font and colour are the ones the DC
// held at DrawTextW, not the ones the code asked for last.
struct drawnText {
    std::string text;
    int32_t left, top, right, bottom;
    uint32_t format;
    int32_t fontHeight, fontWeight;
    uint32_t colorref;
    bool operator==(const drawnText& o) const {
        return std::tie(text, left, top, right, bottom, format, fontHeight, fontWeight, colorref) ==
               std::tie(o.text, o.left, o.top, o.right, o.bottom, o.format, o.fontHeight, o.fontWeight,
                        o.colorref);
    }
};
std::ostream& operator<<(std::ostream& os, const drawnText& t) {
    return os << "\"" << t.text << "\" {" << t.left << "," << t.top << "," << t.right << "," << t.bottom
              << "} fmt " << t.format << " font " << t.fontHeight << "/" << t.fontWeight << " colour " << std::hex
              << t.colorref << std::dec;
}
// Expected hero line: the box is 672 wide and 400 tall from its top-left corner, so x 116 and y
// 506 give {116,506,788,906}, and the recorded font height is the negated size.
drawnText line(const std::string& text, int32_t x, int32_t y, int32_t size, int32_t weight, uint32_t colorref) {
    return {text, x, y, x + 672, y + 400, 0x120, -size, weight, colorref};
}
// Expected button caption: the box is the button's own rectangle, and every caption is drawn at
// size 14, weight 800, format 0x25.
drawnText label(const std::string& text, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colorref) {
    return {text, x, y, x + w, y + h, 0x25, -14, 800, colorref};
}

// A small model of GDI and GDI+ behind the recording fakes. It hands out
// distinct handles per kind (graphics 101…, GDI+ brushes 201…, fonts 301…,
// regions 401…, GDI brushes 501…, DCs 601…, bitmaps 701…; every DC starts
// with stock font 901 and stock bitmap 902 selected), tracks which objects
// are alive and selected, and notes as a fault every use or release of a
// dead object, a release of a selected one and a gradient brush that does
// not span the rectangle it fills.
class gdiModel {
public:
    // make() derives each handle range from the enumerator's position, so reordering these moves
    // every handle the expectations spell out.
    enum kind { kGraphics, kGpBrush, kFont, kRegion, kGdiBrush, kDc, kBitmap };
    // Returned by SelectObject for a DC with no recorded selection, and treated as selectable
    // although they are never made.
    static constexpr uintptr_t stockFont = 901;
    static constexpr uintptr_t stockBitmap = 902;
    // The DC that the BeginPaint fake fills in and returns.
    static constexpr hDc windowDc = 40;

    // Every handle made and not yet released, with its kind; a finished frame is expected to leave
    // this empty.
    std::map<uintptr_t, kind> live;
    // Checked only for the model alive at TearDown.
    std::vector<std::string> faults;
    // Keyed by graphics handle so the hero fills and the button fills can be read apart.
    std::map<gpGraphics, std::vector<drawnFill>> fills;
    std::map<gpGraphics, std::vector<drawnImage>> images;  // whole pictures scaled into a box
    // In draw order, across every DC.
    std::vector<drawnText> texts;
    // The current font and bitmap of each DC; a DC without an entry holds the stock object.
    std::map<hDc, uintptr_t> selectedFont, selectedBitmap;

    // The lambdas capture this model, and resetPlatformFakes drops them, so install must run again
    // after every reset, which SetUp and fresh() both do last.
    void install() {
        // The comma expression stores the new handle and returns status 0.
        fakes.GdipCreateFromHDC = [this](hDc, gpGraphics* g) { return *g = make(kGraphics), 0; };
        fakes.GdipDeleteGraphics = [this](gpGraphics g) { return release(g, kGraphics, "GdipDeleteGraphics"), 0; };
        fakes.GdipCreateSolidFill = [this](uint32_t argb, gpBrush* b) {
            *b = make(kGpBrush);
            // The colour is kept so a later fill can report which brush it used.
            brushes[*b] = {false, argb, argb, {}};
            return 0;
        };
        fakes.GdipCreateLineBrushFromRectI = [this](const rectI* r, uint32_t a, uint32_t b, int32_t, int32_t,
                                                    gpBrush* out) {
            *out = make(kGpBrush);
            // A gradient brush remembers the rectangle it was made from so the fill below can
            // compare it with the area filled.
            brushes[*out] = {true, a, b, *r};
            return 0;
        };
        fakes.GdipDeleteBrush = [this](gpBrush b) { return release(b, kGpBrush, "GdipDeleteBrush"), 0; };
        fakes.GdipFillRectangleI = [this](gpGraphics g, gpBrush b, int32_t x, int32_t y, int32_t w, int32_t h) {
            // A zero graphics or brush returns status 2 and records no fill.
            if (g == 0 || b == 0) return 2;  // InvalidParameter: nothing drawn
            use(g, kGraphics, "GdipFillRectangleI");
            use(b, kGpBrush, "GdipFillRectangleI");
            const brushInfo& bi = brushes[b];
            // A gradient made for one rectangle but used on another, such as a brush from
            // {116,546,6,11} filling 116,546,261,11, is noted as a fault.
            if (bi.gradient && std::tie(bi.span.X, bi.span.Y, bi.span.Width, bi.span.Height) != std::tie(x, y, w, h))
                faults.push_back("gradient brush does not span its fill");
            fills[g].push_back({bi.gradient, bi.from, bi.to, x, y, w, h});
            return 0;
        };
        // Picture handles come from the test, not from the model, so only the graphics is checked
        // for liveness.
        fakes.GdipDrawImageRectI = [this](gpGraphics g, gpImage image, int32_t x, int32_t y, int32_t w, int32_t h) {
            use(g, kGraphics, "GdipDrawImageRectI");
            images[g].push_back({image, x, y, w, h});
            return 0;
        };
        fakes.GdipDrawImageRectRectI = [this](gpGraphics g, gpImage, int32_t, int32_t, int32_t, int32_t, int32_t,
                                              int32_t, int32_t, int32_t, int32_t, void*, void*, void*) {
            use(g, kGraphics, "GdipDrawImageRectRectI");
            return 0;
        };
        fakes.GdipSetInterpolationMode = [this](gpGraphics g, int32_t) { return use(g, kGraphics, "interp"), 0; };
        fakes.GdipSetSmoothingMode = [this](gpGraphics g, int32_t) { return use(g, kGraphics, "smoothing"), 0; };

        fakes.CreateFontW = [this](int32_t height, int32_t, int32_t, int32_t, int32_t weight, uint32_t, uint32_t,
                                   uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, const char16_t*) {
            // Remembered so DrawTextW can report the height and weight in effect when a text is
            // drawn.
            const uintptr_t f = make(kFont);
            fontMetrics[f] = {height, weight};
            return f;
        };
        fakes.SelectObject = [this](hDc dc, hGdiObj obj) -> hGdiObj {
            // Only fonts and bitmaps, made or stock, can be selected here; a brush, a region or a
            // dead handle is a fault, and SelectObject then returns 0.
            const bool font = obj == stockFont || (live.count(obj) && live[obj] == kFont);
            const bool bitmap = obj == stockBitmap || (live.count(obj) && live[obj] == kBitmap);
            if (!font && !bitmap) {
                faults.push_back("SelectObject of dead or unselectable " + std::to_string(obj));
                return 0;
            }
            auto& slot = font ? selectedFont : selectedBitmap;
            // The first selection on a DC hands back the stock object, as a fresh DC would.
            const hGdiObj previous = slot.count(dc) ? slot[dc] : (font ? stockFont : stockBitmap);
            slot[dc] = obj;
            return previous;
        };
        fakes.SetTextColor = [this](hDc dc, uint32_t c) {
            // A DC never given a colour reports 0 as its previous colour.
            const uint32_t previous = textColor[dc];
            textColor[dc] = c;
            return previous;
        };
        fakes.DrawTextW = [this](hDc dc, const char16_t* s, int32_t, rect* r, uint32_t format) {
            // A text drawn with the stock font records height and weight 0, because no metrics are
            // stored for handle 901.
            const uintptr_t font = selectedFont.count(dc) ? selectedFont[dc] : stockFont;
            const auto metrics = fontMetrics.count(font) ? fontMetrics[font] : std::pair<int32_t, int32_t>{0, 0};
            texts.push_back(
                {toUtf8(s), r->left, r->top, r->right, r->bottom, format, metrics.first, metrics.second, textColor[dc]});
            return 1;
        };
        fakes.DeleteObject = [this](hGdiObj obj) {
            // Deleting an object still selected into any DC is noted, whatever its kind.
            for (auto* slot : {&selectedFont, &selectedBitmap})
                for (const auto& [dc, selected] : *slot)
                    if (selected == obj) faults.push_back("DeleteObject of selected " + std::to_string(obj));
            // An unknown handle is taken as a font, so release() reports it as dead or foreign
            // rather than as a non-GDI object.
            const kind k = live.count(obj) ? live[obj] : kFont;
            // Graphics, GDI+ brushes and DCs must go through their own release calls; DeleteObject
            // on them is noted.
            if (k != kFont && k != kRegion && k != kGdiBrush && k != kBitmap)
                faults.push_back("DeleteObject of a non-GDI object " + std::to_string(obj));
            return release(obj, k, "DeleteObject"), 1;
        };
        fakes.CreateRoundRectRgn = [this](int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {
            return make(kRegion);
        };
        fakes.CreateSolidBrush = [this](uint32_t) { return make(kGdiBrush); };
        fakes.FrameRgn = [this](hDc, hGdiObj rgn, hGdiObj brush, int32_t, int32_t) {
            use(rgn, kRegion, "FrameRgn");
            use(brush, kGdiBrush, "FrameRgn");
            return 1;
        };
        // No model handle is made for the window DC; it stays outside the live map.
        fakes.BeginPaint = [](hWnd, paintStruct* ps) { return ps->hdc = windowDc; };
        fakes.CreateCompatibleDC = [this](hDc) { return make(kDc); };
        fakes.CreateCompatibleBitmap = [this](hDc, int32_t, int32_t) { return make(kBitmap); };
        fakes.DeleteDC = [this](hDc dc) {
            // A DC deleted while it still holds a made bitmap or font is noted; selecting the
            // stock objects back first avoids this.
            if (selectedBitmap.count(dc) && selectedBitmap[dc] != stockBitmap)
                faults.push_back("DeleteDC with its bitmap still selected");
            if (selectedFont.count(dc) && selectedFont[dc] != stockFont)
                faults.push_back("DeleteDC with a font still selected");
            selectedBitmap.erase(dc);
            selectedFont.erase(dc);
            return release(dc, kDc, "DeleteDC"), 1;
        };
    }

    // Returns a copy; a graphics that drew nothing yields an empty list.
    std::vector<drawnFill> fillsOn(gpGraphics g) { return fills[g]; }
    std::vector<drawnImage> imagesOn(gpGraphics g) { return images[g]; }

private:
    struct brushInfo {
        bool gradient;
        uint32_t from, to;
        rectI span;
    };
    std::map<gpBrush, brushInfo> brushes;
    std::map<uintptr_t, std::pair<int32_t, int32_t>> fontMetrics;
    std::map<hDc, uint32_t> textColor;
    // Per-kind counter of handles made so far, starting from 0 for each kind.
    std::map<kind, uintptr_t> made;

    // Handles are 100·(kind+1) plus a running count from 1, so the third font is 303. The 100th
    // handle of a kind would fall into the next kind's range, so it is noted as a fault first.
    uintptr_t make(kind k) {
        if (made[k] == 99) faults.push_back("handle range exhausted: make a fresh model");
        const uintptr_t h = 100 * (static_cast<uintptr_t>(k) + 1) + ++made[k];
        live[h] = k;
        return h;
    }
    // A zero handle passes without a fault; it is left to the calling fake to refuse it.
    void use(uintptr_t h, kind k, const char* who) {
        if (h != 0 && !(live.count(h) && live[h] == k))
            faults.push_back(std::string(who) + " uses dead handle " + std::to_string(h));
    }
    // Releasing 0 is harmless on the platform (the call fails), so it is no fault.
    void release(uintptr_t h, kind k, const char* who) {
        if (h == 0) return;
        // Releasing a handle twice, or through the wrong call, is noted and leaves the live map
        // unchanged.
        if (!(live.count(h) && live[h] == k)) {
            faults.push_back(std::string(who) + " of dead or foreign handle " + std::to_string(h));
            return;
        }
        live.erase(h);
    }
};

// Not a model handle, yet selections on it are still tracked per DC.
constexpr hDc frameDc = 7;
// The first and second graphics a fresh model makes; a frame makes the hero graphics first and the
// button graphics second.
constexpr gpGraphics heroGraphics = 101;
constexpr gpGraphics buttonGraphics = 102;

// In the tests below, the button with true is drawn with a gradient fill and the one with false
// with an outline.
const button cancelButton{430, 562, 110, 42, "Cancel", false, nullptr};
const button installButton{552, 562, 138, 42, "Install", true, nullptr};

class DrawTest : public ::testing::Test {
protected:
    gdiModel gdi;

    // The picture handles 51, 52 and 53 are the ones the expectations name; the model is installed
    // after the reset so its fakes survive.
    void SetUp() override {
        resetPlatformFakes();
        resetProgramState();
        slideImages[0] = 51;
        slideImages[1] = 52;
        logoImage = 53;
        gdi.install();
    }
    void TearDown() override {
        // Clears the picture handles so they do not carry into another test.
        slideImages[0] = slideImages[1] = logoImage = 0;
        EXPECT_EQ(gdi.faults, std::vector<std::string>{});
    }

    // A new model and an empty log, for each row of a table.
    void fresh() {
        // A new model starts its handle counters again, so each row can expect the same handles,
        // for example font 301.
        resetPlatformFakes();
        gdi = gdiModel{};
        gdi.install();
    }
    // A live graphics on frameDc, its making left out of the log.
    gpGraphics openGraphics() {
        // In a fresh model this is always 101; clearing the log leaves only the calls under test.
        const gpGraphics g = newGraphics(frameDc);
        clearRecordedCalls();
        return g;
    }

    // The seeders write the store under uiMu, as any other writer of it must.
    static void seed(const std::string& state, const std::string& status, int32_t progress) {
        std::lock_guard<std::mutex> lock(uiMu);
        store.curState = state;
        store.statusText = status;
        store.progress = progress;
    }
    static void seedSlide(bool sliding, double t, int32_t idx) {
        std::lock_guard<std::mutex> lock(uiMu);
        store.sliding = sliding;
        store.slideT = t;
        store.slideIdx = idx;
    }
    static void seedHover(int32_t hoverIdx) {
        std::lock_guard<std::mutex> lock(uiMu);
        store.hoverIdx = hoverIdx;
    }
    static void seedButtons(std::vector<button> buttons, int32_t hoverIdx) {
        std::lock_guard<std::mutex> lock(uiMu);
        store.buttons = std::move(buttons);
        store.hoverIdx = hoverIdx;
    }
};

// --- Primitives -------------------------------------------------------------

TEST_F(DrawTest, GraphicsAndSolidFillMakeUseAndDeleteTheirOwnObjects) {
    const gpGraphics g = newGraphics(frameDc);
    fillRect(g, 0xFFFFFFFF, 0, 480, 720, 138);
    fillRect(g, 0x1A7A1F2B, 116, 546, 580, 11);
    sys.GdipDeleteGraphics(g);

    // Every new graphics gets its smoothing mode set right after it is made.
    callList want = {call("GdipCreateFromHDC", frameDc, "&"), call("GdipSetSmoothingMode", 101, 4)};
    append(want, fillCalls(101, 201, 0xFFFFFFFF, 0, 480, 720, 138));
    append(want, fillCalls(101, 202, 0x1A7A1F2B, 116, 546, 580, 11));
    want.push_back(call("GdipDeleteGraphics", 101));
    EXPECT_EQ(g, heroGraphics);
    EXPECT_EQ(recordedCalls(), want);
    // An empty live map shows that the graphics and both brushes were released.
    EXPECT_TRUE(gdi.live.empty());
}

TEST_F(DrawTest, StrokeRectLaysFourInsideBandsTopBottomLeftRight) {
    struct row {
        int32_t t;
        std::vector<drawnFill> bands;
    };
    const uint32_t c = 0x387A1F2B;
    // A thickness of 1 cannot tell y + h - t from y + h - 1; 3 can.
    const row rows[] = {
        {1, {solid(c, 10, 20, 100, 1), solid(c, 10, 61, 100, 1), solid(c, 10, 20, 1, 42), solid(c, 109, 20, 1, 42)}},
        {3, {solid(c, 10, 20, 100, 3), solid(c, 10, 59, 100, 3), solid(c, 10, 20, 3, 42), solid(c, 107, 20, 3, 42)}},
    };
    for (const row& r : rows) {
        fresh();
        const gpGraphics g = openGraphics();
        // With t 3 the bands are top at y 20, bottom at 20+42-3 = 59, left at x 10 and right at
        // 10+100-3 = 107; the side bands span the full height of 42 and overlap the corners.
        strokeRect(g, c, 10, 20, 100, 42, r.t);
        EXPECT_EQ(gdi.fillsOn(g), r.bands) << "t=" << r.t;
        // After the four bands only the graphics remains alive, so each band deleted the brush it
        // made.
        EXPECT_EQ(gdi.live, (std::map<uintptr_t, gdiModel::kind>{{g, gdiModel::kGraphics}}))
            << "every band deletes its brush";
    }
}

TEST_F(DrawTest, GradRectSpansTheFillAndFallsBackToItsLeftColour) {
    // Makes graphics 101 live so the model accepts fills on heroGraphics.
    openGraphics();
    gradRect(heroGraphics, 0xFFEFB015, 0xFF7A1F2B, 116, 546, 6, 11);
    // The gradient brush is built from the same rectangle it fills, which the model's span check
    // requires.
    EXPECT_EQ(recordedCalls(),
              (callList{call("GdipCreateLineBrushFromRectI", "{116,546,6,11}", 0xFFEFB015, 0xFF7A1F2B, 0, 1, "&"),
                        call("GdipFillRectangleI", heroGraphics, 201, 116, 546, 6, 11),
                        call("GdipDeleteBrush", 201)}));

    clearRecordedCalls();
    // Creation fails and hands out no brush.
    fakes.GdipCreateLineBrushFromRectI = [](const rectI*, uint32_t, uint32_t, int32_t, int32_t, gpBrush*) {
        return 3;  // OutOfMemory, no brush
    };
    gradRect(heroGraphics, 0xFFEFB015, 0xFF7A1F2B, 116, 546, 6, 11);
    callList want = {call("GdipCreateLineBrushFromRectI", "{116,546,6,11}", 0xFFEFB015, 0xFF7A1F2B, 0, 1, "&")};
    // The fallback is a solid fill in the left colour; its brush is 202 because the first gradient
    // above already used 201.
    append(want, fillCalls(heroGraphics, 202, 0xFFEFB015, 116, 546, 6, 11));
    EXPECT_EQ(recordedCalls(), want);
}

TEST_F(DrawTest, GradRectWithoutAreaMakesNoCall) {
    // Zero and negative sizes in either direction, and INT_MIN in both, must all be skipped before
    // any platform call.
    const std::pair<int32_t, int32_t> sizes[] = {{0, 11}, {-5, 11}, {6, 0}, {6, -1}, {INT_MIN, INT_MIN}};
    for (const auto& [w, h] : sizes) {
        gradRect(heroGraphics, 0xFFEFB015, 0xFF7A1F2B, 116, 546, w, h);
        EXPECT_EQ(recordedCalls(), callList{}) << w << "x" << h;
    }
}

TEST_F(DrawTest, DrawImageCropSkipsAMissingImageEntirely) {
    openGraphics();
    // Picture 0 produces no call at all.
    drawImageCrop(heroGraphics, 0, 22, 502, 78, 78, 33, 8, 416, 416);
    EXPECT_EQ(recordedCalls(), callList{});

    drawImageCrop(heroGraphics, 53, 22, 502, 78, 78, 33, 8, 416, 416);
    // The 416 by 416 source area at 33,8 is drawn into a 78 by 78 box at 22,502.
    EXPECT_EQ(recordedCalls(), (callList{call("GdipDrawImageRectRectI", heroGraphics, 53, 22, 502, 78, 78, 33, 8,
                                              416, 416, 2, "null", "null", "null")}));
}

TEST_F(DrawTest, MakeFontAsksForSegoeUiAtCharacterHeight) {
    // The first font of a fresh model.
    const hGdiObj font = makeFont(19, 800);
    EXPECT_EQ(font, 301u);
    EXPECT_EQ(recordedCalls(),
              (callList{call("CreateFontW", -19, 0, 0, 0, 800, 0, 0, 0, 1, 0, 0, 4, 0, "\"Segoe UI\"")}));
    sys.DeleteObject(font);
}

TEST_F(DrawTest, TextCallsSelectRestoreAndDeleteTheirFontEvenWhenNothingIsDrawn) {
    struct row {
        const char* name;
        void (*draw)();
        callList want;
    };
    // Removes DrawTextW, the fourth of the six calls: a text holding a NUL is not drawn, yet its
    // font is still made, selected, restored and deleted.
    auto dropDraw = [](callList calls) {
        calls.erase(calls.begin() + 3);
        return calls;
    };
    const callList plain =
        textCalls(frameDc, 301, gdiModel::stockFont, "Ready", "{116,506,788,906}", 0x120, 19, 800, 0x002B1F7A);
    const callList centered =
        textCalls(frameDc, 301, gdiModel::stockFont, "Install", "{552,562,690,604}", 0x25, 14, 800, 0x00141438);
    const row rows[] = {
        {"drawText", [] { drawText(frameDc, "Ready", 116, 506, 19, 800, 0x002B1F7A); }, plain},
        {"drawTextCentered", [] { drawTextCentered(frameDc, "Install", 552, 562, 138, 42, 14, 800, 0x00141438); },
         centered},
        {"drawText with NUL",
         [] { drawText(frameDc, std::string("Rea\0dy", 6), 116, 506, 19, 800, 0x002B1F7A); },
         dropDraw(plain)},
        {"drawTextCentered with NUL",
         [] { drawTextCentered(frameDc, std::string("Inst\0all", 8), 552, 562, 138, 42, 14, 800, 0x00141438); },
         dropDraw(centered)},
    };
    // Each row gets a fresh model, so every row's font is 301.
    for (const row& r : rows) {
        fresh();
        r.draw();
        EXPECT_EQ(recordedCalls(), r.want) << r.name;
        EXPECT_TRUE(gdi.live.empty()) << r.name;
        // The stock font is selected again once the text is done.
        EXPECT_EQ(gdi.selectedFont[frameDc], gdiModel::stockFont) << r.name;
    }
}

// --- Pictures -----------------------------------------------------------------

TEST_F(DrawTest, LoadImageCopiesTheBytesIntoAStreamAndDecodesFromIt) {
    // Only the count of these bytes and their copy matter to the test.
    const uint8_t bytes[] = {0xFF, 0xD8, 0xFF, 0xE0, 'p', 'i', 'c', 0xFF, 0xD9};
    // Filled with 0xAA so a block that was never written differs from the bytes at unlock.
    std::vector<uint8_t> block(sizeof bytes, 0xAA);
    std::vector<uint8_t> atUnlock;
    int streamObject = 0;
    fakes.GlobalAlloc = [](uint32_t, uintptr_t) -> hGlobal { return 112; };
    fakes.GlobalLock = [&](hGlobal) -> void* { return block.data(); };
    // Snapshots the block at the moment of unlock, proving the copy happened before it.
    fakes.GlobalUnlock = [&](hGlobal) { return atUnlock = block, 0; };
    fakes.CreateStreamOnHGlobal = [&](hGlobal, int32_t, void** stream) { return *stream = &streamObject, 0; };
    fakes.GdipLoadImageFromStream = [&](void* stream, gpImage* image) {
        EXPECT_EQ(stream, &streamObject);
        EXPECT_EQ(*image, 0u) << "out handle not preset";
        *image = 55;
        return 0;
    };

    EXPECT_EQ(loadImage({bytes, sizeof bytes}), 55u);
    EXPECT_EQ(atUnlock, std::vector<uint8_t>(bytes, bytes + sizeof bytes)) << "copied before the unlock";
    // The block is exactly sizeof bytes long, 9 here, and the stream is made on the same block
    // only after it is unlocked.
    EXPECT_EQ(recordedCalls(), (callList{call("GlobalAlloc", 2, 9), call("GlobalLock", 112), call("GlobalUnlock", 112),
                                         call("CreateStreamOnHGlobal", 112, 1, "&"),
                                         call("GdipLoadImageFromStream", "&", "&")}));
}

TEST_F(DrawTest, LoadImageFailuresYieldNoImage) {
    const uint8_t bytes[] = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'};
    std::vector<uint8_t> block(sizeof bytes);
    int streamObject = 0;
    struct row {
        const char* name;
        bool allocFails, lockFails, streamFails;
        callList want;
    };
    const callList allCalls = {call("GlobalAlloc", 2, 9), call("GlobalLock", 112), call("GlobalUnlock", 112),
                               call("CreateStreamOnHGlobal", 112, 1, "&"),
                               call("GdipLoadImageFromStream", "&", "&")};
    // A failed lock ends without an unlock; a failed stream still reaches the decoder, with a null
    // stream, which the fake refuses like undecodable bytes.
    const row rows[] = {
        {"no memory block", true, false, false, {call("GlobalAlloc", 2, 9)}},
        {"block cannot be locked", false, true, false, {call("GlobalAlloc", 2, 9), call("GlobalLock", 112)}},
        {"no stream", false, false, true,
         {call("GlobalAlloc", 2, 9), call("GlobalLock", 112), call("GlobalUnlock", 112),
          call("CreateStreamOnHGlobal", 112, 1, "&"), call("GdipLoadImageFromStream", "null", "&")}},
        {"bytes do not decode", false, false, false, allCalls},
    };
    for (const row& r : rows) {
        resetPlatformFakes();
        // The lambdas capture the row by reference; each is replaced before the next row runs.
        fakes.GlobalAlloc = [&](uint32_t, uintptr_t) -> hGlobal { return r.allocFails ? 0 : 112; };
        fakes.GlobalLock = [&](hGlobal) -> void* { return r.lockFails ? nullptr : block.data(); };
        fakes.CreateStreamOnHGlobal = [&](hGlobal, int32_t, void** stream) {
            if (r.streamFails) return int32_t(0x8007000E);  // E_OUTOFMEMORY
            return *stream = &streamObject, 0;
        };
        // GDI+ refuses a null stream and bytes that are not a picture alike.
        fakes.GdipLoadImageFromStream = [](void*, gpImage*) { return 2; };
        EXPECT_EQ(loadImage({bytes, sizeof bytes}), 0u) << r.name;
        EXPECT_EQ(recordedCalls(), r.want) << r.name;
    }
}

TEST_F(DrawTest, PrepareSlideScalesOnceIntoAHeroSizedBitmap) {
    resetPlatformFakes();  // plain fakes: these handles are not the model's
    // The prepared bitmap is 66 and its graphics 77, distinct from the source picture 55.
    fakes.GdipCreateBitmapFromScan0 = [](int32_t, int32_t, int32_t, int32_t, uint8_t*, gpImage* b) {
        return *b = 66, 0;
    };
    fakes.GdipGetImageGraphicsContext = [](gpImage, gpGraphics* g) { return *g = 77, 0; };

    EXPECT_EQ(prepareSlide(55), 66u);
    // One scaled draw of the whole picture into 720 by 480, then the graphics is deleted and the
    // source 55 is disposed; the prepared bitmap 66 is returned.
    EXPECT_EQ(recordedCalls(),
              (callList{call("GdipCreateBitmapFromScan0", 720, 480, 0, 0x000E200B, "null", "&"),
                        call("GdipGetImageGraphicsContext", 66, "&"), call("GdipSetSmoothingMode", 77, 4),
                        call("GdipSetInterpolationMode", 77, 7), call("GdipDrawImageRectI", 77, 55, 0, 0, 720, 480),
                        call("GdipDeleteGraphics", 77), call("GdipDisposeImage", 55)}));

    clearRecordedCalls();
    // No picture, no calls, and 0 comes back.
    EXPECT_EQ(prepareSlide(0), 0u);
    EXPECT_EQ(recordedCalls(), callList{});
}

TEST_F(DrawTest, PrepareSlideKeepsTheDecodedPictureWhenAnyStepFails) {
    const std::string bitmap = call("GdipCreateBitmapFromScan0", 720, 480, 0, 0x000E200B, "null", "&");
    const std::string context = call("GdipGetImageGraphicsContext", 66, "&");
    const std::string smoothing = call("GdipSetSmoothingMode", 77, 4);
    const std::string interpolation = call("GdipSetInterpolationMode", 77, 7);
    const std::string draw = call("GdipDrawImageRectI", 77, 55, 0, 0, 720, 480);
    const std::string deleteGraphics = call("GdipDeleteGraphics", 77);
    const std::string disposePrepared = call("GdipDisposeImage", 66);
    struct row {
        const char* failing;
        bool okButNoHandle;  // it reports success yet hands out no handle
        callList want;
    };
    // Whatever step fails, the source 55 is returned and never disposed, the prepared bitmap 66 is
    // disposed once made, and graphics 77 is deleted once obtained.
    const row rows[] = {
        {"GdipCreateBitmapFromScan0", false, {bitmap}},
        {"GdipCreateBitmapFromScan0", true, {bitmap}},
        {"GdipGetImageGraphicsContext", false, {bitmap, context, disposePrepared}},
        {"GdipGetImageGraphicsContext", true, {bitmap, context, disposePrepared}},
        {"GdipSetSmoothingMode", false, {bitmap, context, smoothing, deleteGraphics, disposePrepared}},
        {"GdipSetInterpolationMode", false,
         {bitmap, context, smoothing, interpolation, deleteGraphics, disposePrepared}},
        {"GdipDrawImageRectI", false,
         {bitmap, context, smoothing, interpolation, draw, deleteGraphics, disposePrepared}},
    };
    for (const row& r : rows) {
        resetPlatformFakes();
        const std::string failing = r.failing;
        // With status 0 the fake still leaves its out handle untouched, so a success that yields
        // no handle must be handled like a failure.
        const int32_t failStatus = r.okButNoHandle ? 0 : 7;  // 7: Win32Error
        auto fails = [&](const char* name) { return failing == name; };
        fakes.GdipCreateBitmapFromScan0 = [&](int32_t, int32_t, int32_t, int32_t, uint8_t*, gpImage* b) {
            if (fails("GdipCreateBitmapFromScan0")) return failStatus;
            return *b = 66, 0;
        };
        fakes.GdipGetImageGraphicsContext = [&](gpImage, gpGraphics* g) {
            if (fails("GdipGetImageGraphicsContext")) return failStatus;
            return *g = 77, 0;
        };
        fakes.GdipSetSmoothingMode = [&](gpGraphics, int32_t) { return fails("GdipSetSmoothingMode") ? 7 : 0; };
        fakes.GdipSetInterpolationMode = [&](gpGraphics, int32_t) {
            return fails("GdipSetInterpolationMode") ? 7 : 0;
        };
        fakes.GdipDrawImageRectI = [&](gpGraphics, gpImage, int32_t, int32_t, int32_t, int32_t) {
            return fails("GdipDrawImageRectI") ? 7 : 0;
        };
        const std::string what = failing + (r.okButNoHandle ? " without a handle" : " failing");
        // Every failing row keeps the decoded picture 55.
        EXPECT_EQ(prepareSlide(55), 55u) << what;
        EXPECT_EQ(recordedCalls(), r.want) << what;
    }
}

// --- One frame ----------------------------------------------------------------

TEST_F(DrawTest, FrameIsDrawnInItsFixedOrder) {
    // The status holds a UTF-8 ellipsis, which must reach DrawTextW unchanged.
    seed("installing", "Copying files\xE2\x80\xA6", 45);
    // Halfway through a slide from 0, the pictures sit at -360 and 360.
    seedSlide(true, 0.5, 0);
    // Hover index 1 is the Install button.
    seedButtons({cancelButton, installButton}, 1);

    renderTo(frameDc);

    const uintptr_t dc = frameDc, g = heroGraphics, g2 = buttonGraphics, stock = gdiModel::stockFont;
    callList want = {
        call("GdipCreateFromHDC", dc, "&"),
        call("GdipSetSmoothingMode", g, 4),
        call("GdipSetInterpolationMode", g, 7),
        call("GdipDrawImageRectI", g, 51, -360, 0, 720, 480),
        call("GdipDrawImageRectI", g, 52, 360, 0, 720, 480),
    };
    // The white panel is 720 by 138 at y 480, with a 3-tall accent line on top of it.
    append(want, fillCalls(g, 201, 0xFFFFFFFF, 0, 480, 720, 138));
    append(want, fillCalls(g, 202, 0xFFEFB015, 0, 480, 720, 3));
    want.push_back(
        call("GdipDrawImageRectRectI", g, 53, 22, 502, 78, 78, 33, 8, 416, 416, 2, "null", "null", "null"));
    // The track is 580 wide; at progress 45 the bar is 580·45/100 = 261 wide.
    append(want, fillCalls(g, 203, 0x1A7A1F2B, 116, 546, 580, 11));
    append(want, {call("GdipCreateLineBrushFromRectI", "{116,546,261,11}", 0xFFEFB015, 0xFF7A1F2B, 0, 1, "&"),
                  call("GdipFillRectangleI", g, 204, 116, 546, 261, 11), call("GdipDeleteBrush", 204)});
    // The hero graphics is deleted before any GDI text is drawn, and SetBkMode is called once for
    // all texts.
    append(want, {call("GdipDeleteGraphics", g), call("SetBkMode", dc, 1)});
    append(want, textCalls(dc, 301, stock, "Copying files\xE2\x80\xA6", "{116,506,788,906}", 0x120, 15, 700,
                           0x002B1F7A));
    // The percentage sits at x 650 on the status line's y.
    append(want, textCalls(dc, 302, stock, "45%", "{650,506,1322,906}", 0x120, 14, 800, 0x002B1F7A));
    append(want, textCalls(dc, 303, stock,
                           "Please don't turn off your computer. A Windows prompt may ask for permission.",
                           "{116,572,788,972}", 0x120, 12, 400, 0x00646A7A));
    // The buttons get a second graphics, 102, and the GDI+ brush count carries on from 205.
    append(want, {call("GdipCreateFromHDC", dc, "&"), call("GdipSetSmoothingMode", g2, 4)});
    // The resting Cancel outline is four 1-pixel bands in the order top, bottom, left, right.
    append(want, fillCalls(g2, 205, 0x387A1F2B, 430, 562, 110, 1));
    append(want, fillCalls(g2, 206, 0x387A1F2B, 430, 603, 110, 1));
    append(want, fillCalls(g2, 207, 0x387A1F2B, 430, 562, 1, 42));
    append(want, fillCalls(g2, 208, 0x387A1F2B, 539, 562, 1, 42));
    // The hovered Install uses a lighter gradient plus a 2-tall highlight band across its top.
    append(want, {call("GdipCreateLineBrushFromRectI", "{552,562,138,42}", 0xFFF7C948, 0xFFEFB015, 0, 1, "&"),
                  call("GdipFillRectangleI", g2, 209, 552, 562, 138, 42), call("GdipDeleteBrush", 209)});
    append(want, fillCalls(g2, 210, 0x40FFFFFF, 552, 562, 138, 2));
    want.push_back(call("GdipDeleteGraphics", g2));
    // The captions are drawn after the button graphics is gone, with fonts 304 and 305.
    append(want, textCalls(dc, 304, stock, "Cancel", "{430,562,540,604}", 0x25, 14, 800, 0x00646A7A));
    append(want, textCalls(dc, 305, stock, "Install", "{552,562,690,604}", 0x25, 14, 800, 0x00141438));
    // The border region is one pixel larger than the 720 by 618 frame, with 20-pixel corners; the
    // brush is deleted before the region.
    append(want, {call("CreateRoundRectRgn", 0, 0, 721, 619, 20, 20), call("CreateSolidBrush", 0x00A0A0A0),
                  call("FrameRgn", dc, 401, 501, 2, 2), call("DeleteObject", 501), call("DeleteObject", 401)});

    EXPECT_EQ(recordedCalls(), want);
}

TEST_F(DrawTest, ProgressBarWidthIsTruncatedWithAMinimumButNoMaximum) {
    // Width is 580·p/100 truncated with a minimum of 6: 1 gives 5.8, so 6; 2 gives 11.6, so 11; 93
    // gives 539.4, so 539; 150 gives 870, not clamped; -20 gives 6.
    const std::pair<int32_t, int32_t> rows[] = {{0, 6},     {1, 6},     {2, 11},    {45, 261}, {93, 539},
                                                {98, 568},  {100, 580}, {150, 870}, {-20, 6}};
    for (const auto& [progress, width] : rows) {
        fresh();
        seed("installing", "Installing", progress);
        renderTo(frameDc);
        const std::vector<drawnFill> fills = gdi.fillsOn(heroGraphics);
        // Installing has four hero fills: panel, accent line, track, bar.
        ASSERT_EQ(fills.size(), 4u);
        EXPECT_EQ(fills[2], solid(0x1A7A1F2B, 116, 546, 580, 11));
        EXPECT_EQ(fills[3], grad(0xFFEFB015, 0xFF7A1F2B, 116, 546, width, 11)) << "progress " << progress;
        ASSERT_EQ(gdi.texts.size(), 3u);
        // The percentage prints the raw progress, such as "150%" or "-20%".
        EXPECT_EQ(gdi.texts[1], line(std::to_string(progress) + "%", 650, 506, 14, 800, 0x002B1F7A));
    }
}

TEST_F(DrawTest, HeroSlidesWithEasedTruncatedOffsets) {
    struct row {
        bool sliding;
        double t;
        int32_t idx;
        std::vector<drawnImage> drawn;
    };
    // Truncation is toward zero: at t 0.25 the pictures are at -112.5 and 607.5, giving -112 and
    // 607. The rows fit an offset of 720·(3t²−2t³), so t 2 gives -2880, putting the first picture
    // at 2880 and the next at 3600. Index 1 swaps the pictures, and any other index behaves like
    // 0.
    const row rows[] = {
        {false, 0, 0, {{51, 0, 0, 720, 480}}},
        {false, 0.5, 1, {{52, 0, 0, 720, 480}}},
        {false, 0, 7, {{51, 0, 0, 720, 480}}},  // any index but 1 rests on slide 0
        {true, 0, 0, {{51, 0, 0, 720, 480}, {52, 720, 0, 720, 480}}},
        {true, 0.05, 0, {{51, -5, 0, 720, 480}, {52, 714, 0, 720, 480}}},
        {true, 0.25, 0, {{51, -112, 0, 720, 480}, {52, 607, 0, 720, 480}}},
        {true, 0.5, 0, {{51, -360, 0, 720, 480}, {52, 360, 0, 720, 480}}},
        {true, 0.75, 0, {{51, -607, 0, 720, 480}, {52, 112, 0, 720, 480}}},
        {true, 0.25, 1, {{52, -112, 0, 720, 480}, {51, 607, 0, 720, 480}}},
        {true, 0.25, 7, {{51, -112, 0, 720, 480}, {52, 607, 0, 720, 480}}},
        // Positions past the end are not clamped; beyond 32 bits they
        // become INT32_MIN, as the x86 conversion does.
        {true, 2, 0, {{51, 2880, 0, 720, 480}, {52, 3600, 0, 720, 480}}},
        {true, 1e6, 0, {{51, INT_MIN, 0, 720, 480}, {52, INT_MIN, 0, 720, 480}}},
    };
    for (const row& r : rows) {
        fresh();
        seedSlide(r.sliding, r.t, r.idx);
        renderTo(frameDc);
        EXPECT_EQ(gdi.imagesOn(heroGraphics), r.drawn)
            << (r.sliding ? "sliding" : "resting") << " t=" << r.t << " idx=" << r.idx;
    }
}

TEST_F(DrawTest, MissingPicturesLeaveOnlyTheirOwnPlaceUndrawn) {
    seedSlide(true, 0.25, 0);
    seedButtons({cancelButton, installButton}, -1);
    // A baseline frame with both pictures present.
    renderTo(frameDc);
    callList without;
    for (const std::string& c : recordedCalls())
        if (c.rfind("GdipDrawImageRectI(", 0) != 0) without.push_back(c);
    // Guards the filter: if no scaled draw were removed, the comparison below would prove nothing.
    ASSERT_NE(without.size(), recordedCalls().size());

    struct row {
        gpImage slide0, slide1;
        std::vector<drawnImage> drawn;
    };
    const row rows[] = {
        {0, 0, {}},
        {51, 0, {{51, -112, 0, 720, 480}}},
        {0, 52, {{52, 607, 0, 720, 480}}},
    };
    for (const row& r : rows) {
        fresh();
        slideImages[0] = r.slide0;
        slideImages[1] = r.slide1;
        renderTo(frameDc);
        EXPECT_EQ(gdi.imagesOn(heroGraphics), r.drawn) << r.slide0 << "," << r.slide1;
        // With both pictures missing, every other call is unchanged, in the same order.
        if (r.drawn.empty()) {
            EXPECT_EQ(recordedCalls(), without);
        }
    }
}

TEST_F(DrawTest, EachStateDrawsItsOwnTextsAndOnlyInstallingHasABar) {
    struct row {
        const char* state;
        std::vector<drawnText> texts;
    };
    const uint32_t maroon = 0x002B1F7A, grey = 0x00646A7A;
    const std::vector<drawnText> welcome = {
        line("Ready to install", 116, 506, 19, 800, maroon),
        line("Set up Orvenly \xE2\x80\x94 it only takes a couple of minutes.", 116, 540, 13, 400, grey)};
    // State names are matched exactly, so "Done" and the empty name fall back to the welcome
    // texts. Done and error move the headline up to 504, and error uses size 18.
    const row rows[] = {
        {"done", {line("All set!", 116, 504, 19, 800, maroon), line("the status", 116, 538, 13, 400, grey)}},
        {"error",
         {line("Something went wrong", 116, 504, 18, 800, maroon), line("the status", 116, 536, 13, 400, grey)}},
        {"installing",
         {line("the status", 116, 506, 15, 700, maroon), line("45%", 650, 506, 14, 800, maroon),
          line("Please don't turn off your computer. A Windows prompt may ask for permission.", 116, 572, 12, 400,
               grey)}},
        {"welcome", welcome},
        {"Done", welcome},  // not a state name
        {"", welcome},
    };
    for (const row& r : rows) {
        fresh();
        seed(r.state, "the status", 45);
        renderTo(frameDc);
        EXPECT_EQ(gdi.texts, r.texts) << r.state;
        const size_t heroFills = std::string(r.state) == "installing" ? 4 : 2;  // panel, line (+ track, bar)
        EXPECT_EQ(gdi.fillsOn(heroGraphics).size(), heroFills) << r.state;
        EXPECT_EQ(gdi.fillsOn(buttonGraphics), std::vector<drawnFill>{}) << r.state << ": no buttons";
        // The button graphics is made and released even with nothing to draw.
        EXPECT_EQ(recordedCalls({"GdipCreateFromHDC", "GdipDeleteGraphics"}),
                  (callList{call("GdipCreateFromHDC", frameDc, "&"), call("GdipDeleteGraphics", heroGraphics),
                            call("GdipCreateFromHDC", frameDc, "&"), call("GdipDeleteGraphics", buttonGraphics)}))
            << r.state;
    }
}

TEST_F(DrawTest, ButtonsShowTheirHoverLook) {
    // Four 1-pixel bands around the 110 by 42 Cancel button in the colour given.
    const auto cancelOutline = [](uint32_t c) {
        return std::vector<drawnFill>{solid(c, 430, 562, 110, 1), solid(c, 430, 603, 110, 1),
                                      solid(c, 430, 562, 1, 42), solid(c, 539, 562, 1, 42)};
    };
    const auto join = [](std::vector<drawnFill> a, const std::vector<drawnFill>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const drawnFill installAtRest = grad(0xFFEFB015, 0xFFC9880A, 552, 562, 138, 42);
    const std::vector<drawnFill> installHovered = {grad(0xFFF7C948, 0xFFEFB015, 552, 562, 138, 42),
                                                   solid(0x40FFFFFF, 552, 562, 138, 2)};
    const std::vector<drawnFill> atRest = join(cancelOutline(0x387A1F2B), {installAtRest});
    const drawnText cancelGrey = label("Cancel", 430, 562, 110, 42, 0x00646A7A);
    const drawnText installDark = label("Install", 552, 562, 138, 42, 0x00141438);
    struct row {
        int32_t hoverIdx;
        std::vector<drawnFill> shapes;
        std::vector<drawnText> labels;
    };
    // Indexes -1, 2 and INT_MIN match no button and give the resting look. Hovering Cancel adds a
    // faint fill behind a darker outline and turns its caption maroon; hovering Install changes
    // only its fills.
    const row rows[] = {
        {-1, atRest, {cancelGrey, installDark}},
        {0,
         join(join({solid(0x0F7A1F2B, 430, 562, 110, 42)}, cancelOutline(0x707A1F2B)), {installAtRest}),
         {label("Cancel", 430, 562, 110, 42, 0x002B1F7A), installDark}},
        {1, join(cancelOutline(0x387A1F2B), installHovered), {cancelGrey, installDark}},
        {2, atRest, {cancelGrey, installDark}},
        {INT_MIN, atRest, {cancelGrey, installDark}},
    };
    for (const row& r : rows) {
        fresh();
        seedButtons({cancelButton, installButton}, r.hoverIdx);
        renderTo(frameDc);
        EXPECT_EQ(gdi.fillsOn(buttonGraphics), r.shapes) << "hover " << r.hoverIdx;
        // Skips the two hero texts so only the captions are compared.
        const std::vector<drawnText> labels(gdi.texts.begin() + 2, gdi.texts.end());
        EXPECT_EQ(labels, r.labels) << "hover " << r.hoverIdx;
    }
}

// Every brush, font, graphics, region, DC and bitmap made for a frame is
// gone when the frame is done, in every kind of frame.
TEST_F(DrawTest, FramesReleaseEverythingTheyMake) {
    struct row {
        const char* state;
        int32_t hoverIdx;
        bool sliding;
    };
    const row rows[] = {{"welcome", 1, false}, {"welcome", 0, true}, {"installing", -1, true},
                        {"error", 1, false},   {"done", 0, false}};
    for (const row& r : rows) {
        fresh();
        seed(r.state, "status", 3);
        // Buttons come from setButtons here rather than from fixed buttons, so each state's own
        // list is drawn.
        setButtons();
        seedHover(r.hoverIdx);
        seedSlide(r.sliding, 0.4, 0);
        renderTo(frameDc);
        EXPECT_EQ(gdi.live.size(), 0u) << r.state << " hover " << r.hoverIdx;
        // The stock font is selected back on the DC after every text.
        EXPECT_EQ(gdi.selectedFont[frameDc], gdiModel::stockFont) << r.state;

        // The paint handler adds a memory DC and bitmap, which must be released as well.
        fresh();
        paint(9);
        EXPECT_EQ(gdi.live.size(), 0u) << "paint, " << r.state;
    }
}

TEST_F(DrawTest, NoPlatformCallRunsWithUiMuHeld) {
    seed("installing", "Copying", 45);
    seedButtons({cancelButton, installButton}, 0);
    seedSlide(true, 0.5, 1);

    std::vector<std::string> heldDuring;
    size_t probed = 0;
    // Another thread tries the lock: trying it on the owning thread is undefined.
    auto uiMuHeldElsewhere = [] {
        bool held = true;
        std::thread([&] {
            // try_lock fails while the painting thread holds uiMu, so held stays true.
            if (uiMu.try_lock()) {
                held = false;
                uiMu.unlock();
            }
        }).join();
        return held;
    };
// Wraps every fake listed in platform_funcs.inc: each call counts itself, probes the lock from
// another thread, then forwards to the fake it replaced (the model's, where installed) or returns
// a default-constructed result.
#define ORV_FN(lib, ret, name, params, args)                                                  \
    fakes.name = [inner = fakes.name, &heldDuring, &probed, uiMuHeldElsewhere] params -> ret { \
        using orvRet = ret;                                                                   \
        ++probed;                                                                             \
        if (uiMuHeldElsewhere()) heldDuring.push_back(#name);                                 \
        if (inner) return inner args;                                                         \
        return orvRet();                                                                      \
    };
#include "platform_funcs.inc"
#undef ORV_FN

    paint(9);
    EXPECT_EQ(heldDuring, std::vector<std::string>{});
    // Equal counts show that no recorded call bypassed the wrapper.
    EXPECT_EQ(probed, recordedCalls().size()) << "every call went through the probe";
}

// Writers on other threads change the store while frames are drawn; each
// frame's texts come from one consistent copy, and its buttons from one list.
TEST_F(DrawTest, FramesTakeConsistentSnapshotsWhileTheStoreChanges) {
    // Starting in done with D0 gives even the first frames a matching headline and status.
    gotoState("done", "D0");
    struct writerTask {
        // stop is declared before thread, and members are initialised in declaration order, so the
        // flag exists before the writer reads it.
        std::atomic<bool> stop{false};
        std::thread thread{[this] {
            for (int i = 0; !stop; ++i) {
                // Odd i always goes with error and an E status, even i with done and a D status,
                // so the parity of the number ties each status to its headline.
                if (i % 2) gotoState("error", "E" + std::to_string(i));
                else gotoState("done", "D" + std::to_string(i));
                setProgress(i);
            }
        }};
        ~writerTask() {  // also when an assertion leaves the test early
            stop = true;
            thread.join();
        }
    } writer;
    for (int frame = 0; frame < 1000; ++frame) {
        fresh();
        renderTo(frameDc);
        // Headline, status and the two captions.
        ASSERT_EQ(gdi.texts.size(), 4u);
        const std::string& headline = gdi.texts[0].text;
        const std::string& status = gdi.texts[1].text;
        if (headline == "All set!") {
            EXPECT_EQ(status[0], 'D') << "frame " << frame;
            // A status from another write than its headline would show the wrong letter or parity.
            EXPECT_EQ(std::stoi(status.substr(1)) % 2, 0);
        } else if (headline == "Something went wrong") {
            EXPECT_EQ(status[0], 'E') << "frame " << frame;
            EXPECT_EQ(std::stoi(status.substr(1)) % 2, 1);
        }
        const std::string labels = gdi.texts[2].text + "," + gdi.texts[3].text;
        // Both captions must come from one button list; a mix of two lists would produce another
        // pair.
        EXPECT_TRUE(labels == "Close,Launch app" || labels == "Close,Try again") << labels;
    }
}

// --- Paint --------------------------------------------------------------------

TEST_F(DrawTest, PaintCountsFirstAndBlitsTheOffScreenFrameOnce) {
    const paintStruct* begun = nullptr;
    fakes.BeginPaint = [&](hWnd, paintStruct* ps) {
        // paintCount must already be 1 when BeginPaint runs.
        EXPECT_EQ(paintCount.load(), 1) << "counted before BeginPaint";
        begun = ps;
        return ps->hdc = gdiModel::windowDc;
    };
    // EndPaint must receive the same struct BeginPaint filled.
    fakes.EndPaint = [&](hWnd, const paintStruct* ps) {
        EXPECT_EQ(ps, begun);
        return 1;
    };
    setButtons();

    paint(9);

    EXPECT_EQ(paintCount.load(), 1);
    const callList calls = recordedCalls();
    ASSERT_GT(calls.size(), 9u);
    // The first DC and bitmap a fresh model makes.
    const uintptr_t win = gdiModel::windowDc, mem = 601, bmp = 701;
    EXPECT_EQ(callList(calls.begin(), calls.begin() + 5),
              (callList{call("BeginPaint", 9, "&"), call("CreateCompatibleDC", win),
                        call("CreateCompatibleBitmap", win, 720, 618), call("SelectObject", mem, bmp),
                        call("GdipCreateFromHDC", mem, "&")}))
        << "the frame is composed on the memory DC holding the bitmap";
    // The region deletion closes the frame; then one copy of the whole 720 by 618 frame, and the
    // stock bitmap is selected back before the bitmap and DC are deleted.
    EXPECT_EQ(callList(calls.end() - 6, calls.end()),
              (callList{call("DeleteObject", 401), call("BitBlt", win, 0, 0, 720, 618, mem, 0, 0, 0xCC0020),
                        call("SelectObject", mem, gdiModel::stockBitmap), call("DeleteObject", bmp),
                        call("DeleteDC", mem), call("EndPaint", 9, "&")}))
        << "one transfer after the whole frame, then release";
    EXPECT_EQ(recordedCalls({"BitBlt"}).size(), 1u);
    // Four texts: headline, status and two captions.
    EXPECT_EQ(recordedCalls({"DrawTextW"}).size(), 4u);
    // Texts, background mode and border must all go to the memory DC 601, never to the window DC.
    for (const std::string& c : recordedCalls({"DrawTextW", "SetBkMode", "FrameRgn"}))
        EXPECT_NE(c.find("(601, "), std::string::npos) << c << " not on the memory DC";
}

}  // namespace
