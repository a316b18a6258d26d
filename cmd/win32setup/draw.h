// Drawing: the primitives every frame is made of, and the composition of a
// whole frame from the screen store.
#pragma once

#include <cstdint>
#include <string>

#include "assets.h"
#include "platform_records.h"

// Decoded pictures; written once at start-up on the UI thread, read without
// the lock afterwards, never disposed. 0 when a picture did not decode.
extern gpImage slideImages[2];
extern gpImage logoImage;

// The face name of every font, made once at program start.
extern const char16_t* const fontFace;

// Decodes picture bytes (JPEG or PNG) into a GDI+ image; 0 when they do not
// decode. Needs GDI+ started. The image keeps reading its stream, so neither
// is ever released.
gpImage loadImage(byteView bytes);

// Scales a decoded hero slide once into a 720×480 bitmap, with the same
// smoothing and interpolation the frame uses, so that each frame draws it
// 1:1 instead of scaling the full-size picture again. Takes ownership of
// `decoded`: on success it is disposed and the prepared bitmap returned; if
// any step fails, `decoded` itself comes back untouched, so the picture is
// never lost. 0 gives 0. Start-up only, UI thread.
gpImage prepareSlide(gpImage decoded);

// A graphics surface on the device context with anti-aliasing on. The caller
// deletes it with GdipDeleteGraphics.
gpGraphics newGraphics(hDc dc);

// GDI+ rectangles, colours as ARGB words. Each makes and deletes its brush.
void fillRect(gpGraphics g, uint32_t argb, int32_t x, int32_t y, int32_t w, int32_t h);
void strokeRect(gpGraphics g, uint32_t argb, int32_t x, int32_t y, int32_t w, int32_t h, int32_t t);
void gradRect(gpGraphics g, uint32_t leftArgb, uint32_t rightArgb, int32_t x, int32_t y, int32_t w, int32_t h);
void drawImageCrop(gpGraphics g, gpImage image, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t sx,
                   int32_t sy, int32_t sw, int32_t sh);

// GDI text, colours as COLORREF words; each call makes, selects, restores and
// deletes its own font. Leaves the text colour set, the background mode as
// it was.
hGdiObj makeFont(int32_t size, int32_t weight);
void drawText(hDc dc, const std::string& text, int32_t x, int32_t y, int32_t size, int32_t weight,
              uint32_t colorref);
void drawTextCentered(hDc dc, const std::string& text, int32_t x, int32_t y, int32_t w, int32_t h, int32_t size,
                      int32_t weight, uint32_t colorref);

// One whole 720×618 frame of the store onto a device context holding a
// bitmap of at least that size. Takes uiMu itself; never call it holding it.
void renderTo(hDc dc);

// The WM_PAINT handler: counts the paint, composes off-screen, copies the
// frame to the window in one transfer.
void paint(hWnd hwnd);
