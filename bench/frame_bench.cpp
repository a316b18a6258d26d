// Frame cost under the real GDI+: renders a few hundred frames off-screen, at
// rest and mid-transition, with the slides prepared at their drawn size and
// with the 1440x960 pictures as decoded, and prints medians and the ratio;
// plus the time from process start to prepared pictures.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "assets.h"
#include "draw.h"
#include "platform.h"
#include "screen.h"

extern "C" {
// FILETIME values are read as 64-bit counts of 100-nanosecond ticks, so the creation time and the
// current system time subtract directly.
__declspec(dllimport) int32_t ORV_STDCALL GetProcessTimes(void* process, uint64_t* creation, uint64_t* exit,
                                                          uint64_t* kernel, uint64_t* user);
__declspec(dllimport) void* ORV_STDCALL GetCurrentProcess();
__declspec(dllimport) void ORV_STDCALL GetSystemTimeAsFileTime(uint64_t* now);
}

namespace {

using clock_ = std::chrono::steady_clock;

// Elapsed milliseconds on the steady clock, kept as a double so that frames shorter than one
// millisecond still register.
double msSince(clock_::time_point t) {
    return std::chrono::duration<double, std::milli>(clock_::now() - t).count();
}

// Takes the vector by value, so sorting leaves the caller's samples alone. With an even count it
// picks the upper middle value: four samples give index 2. It needs at least one sample.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Both slide fields are written under uiMu, so they change together.
void setSlide(bool sliding, double t) {
    std::lock_guard<std::mutex> lock(uiMu);
    store.sliding = sliding;
    store.slideT = t;
}

// Median milliseconds of renderTo alone, and of the whole paint cycle.
struct figures {
    double render, paint;
};

// One frame as the window's paint handler makes it: a memory surface,
// renderTo, one copy to the window's surface (here another memory surface),
// release.
figures measure(hDc screen, hDc target, int frames) {
    // The first loop reuses one surface, so it times renderTo alone. The second loop also pays for
    // creating and freeing a surface and for the copy on every frame, as a paint does.
    std::vector<double> render, paint;
    const hDc memory = sys.CreateCompatibleDC(screen);
    const hGdiObj bitmap = sys.CreateCompatibleBitmap(screen, 720, 618);
    const hGdiObj old = sys.SelectObject(memory, bitmap);
    for (int i = 0; i < frames; ++i) {
        const auto t = clock_::now();
        renderTo(memory);
        render.push_back(msSince(t));
    }
    sys.SelectObject(memory, old);
    sys.DeleteObject(bitmap);
    sys.DeleteDC(memory);
    for (int i = 0; i < frames; ++i) {
        const auto t = clock_::now();
        const hDc m = sys.CreateCompatibleDC(target);
        const hGdiObj b = sys.CreateCompatibleBitmap(target, 720, 618);
        const hGdiObj o = sys.SelectObject(m, b);
        renderTo(m);
        sys.BitBlt(target, 0, 0, 720, 618, m, 0, 0, SRCCOPY);
        sys.SelectObject(m, o);
        sys.DeleteObject(b);
        sys.DeleteDC(m);
        paint.push_back(msSince(t));
    }
    return {median(render), median(paint)};
}

}  // namespace

int main(int argc, char** argv) {
    // A given count is raised to at least 5: "2" gives 5, and "abc" reads as 0, which also gives
    // 5.
    const int frames = argc > 1 ? std::max(5, std::atoi(argv[1])) : 300;
    uintptr_t token = 0;
    const gdiplusStartupInput input{1, 0, 0, 0};
    sys.GdiplusStartup(&token, &input, nullptr);

    // Each slide is decoded twice: one copy is kept at full size, and the other is passed to
    // prepareSlide.
    const gpImage decodedA = loadImage(slideJpegA);
    const gpImage decodedB = loadImage(slideJpegB);
    slideImages[0] = prepareSlide(loadImage(slideJpegA));
    slideImages[1] = prepareSlide(loadImage(slideJpegB));
    logoImage = loadImage(logoPng);
    uint64_t created = 0, unused = 0, now = 0;
    GetProcessTimes(GetCurrentProcess(), &created, &unused, &unused, &unused);
    GetSystemTimeAsFileTime(&now);
    // Dividing ticks by 10000 gives milliseconds: 1,234,000 ticks are 123.4 ms. This covers the
    // time up to the prepared pictures and the logo, but not setButtons.
    const double startupMs = double(now - created) / 10000.0;
    // Kept, because the loop below switches slideImages between the prepared and the decoded
    // pictures.
    const gpImage prepared[2] = {slideImages[0], slideImages[1]};
    setButtons();

    const hDc screen = sys.GetDC(0);
    // A memory surface with its own bitmap stands in for the window's surface, so no window is
    // needed.
    const hDc target = sys.CreateCompatibleDC(screen);
    const hGdiObj targetBitmap = sys.CreateCompatibleBitmap(screen, 720, 618);
    sys.SelectObject(target, targetBitmap);

    struct row {
        const char* name;
        bool sliding;
        double t;
    };
    const row rows[] = {{"at rest", false, 0}, {"mid-transition (t=0.5)", true, 0.5}};
    std::printf("frames per figure: %d\n", frames);
    std::printf("%-24s %14s %14s %14s %14s %8s\n", "frame", "renderTo prep", "renderTo full", "paint prep",
                "paint full", "ratio");
    for (const row& r : rows) {
        setSlide(r.sliding, r.t);
        slideImages[0] = prepared[0];
        slideImages[1] = prepared[1];
        const figures prep = measure(screen, target, frames);
        slideImages[0] = decodedA;
        slideImages[1] = decodedB;
        const figures full = measure(screen, target, frames);
        // The ratio is full over prepared paint time: 6.0 ms against 1.5 ms prints 4.0x.
        std::printf("%-24s %11.2f ms %11.2f ms %11.2f ms %11.2f ms %7.1fx\n", r.name, prep.render, full.render,
                    prep.paint, full.paint, full.paint / prep.paint);
    }
    std::printf("start-up, process start to prepared pictures: %.1f ms\n", startupMs);
    sys.ReleaseDC(0, screen);
    sys.GdiplusShutdown(token);
    return 0;
}
