#include "window.h"

#include <chrono>
#include <thread>

#include "draw.h"
#include "platform.h"
#include "screen.h"

namespace {

constexpr int32_t windowWidth = 720;
constexpr int32_t windowHeight = 618;
constexpr int32_t dragBandHeight = 58;  // rows 0..57 move the window
constexpr uintptr_t iconResource = 1;
constexpr uintptr_t slideshowTimer = 1;
constexpr uint32_t slideshowPeriodMs = 40;

// Pointer coordinates: the low and high words of lParam, each a signed
// 16-bit number (negative when the pointer is left of or above the window).
int32_t pointerX(intptr_t lParam) { return static_cast<int16_t>(static_cast<uint32_t>(lParam) & 0xFFFF); }
int32_t pointerY(intptr_t lParam) { return static_cast<int16_t>((static_cast<uint32_t>(lParam) >> 16) & 0xFFFF); }

void invalidateAll(hWnd hwnd) { sys.InvalidateRect(hwnd, nullptr, 0); }

intptr_t onSetCursor(hWnd hwnd, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    int32_t hover;
    {
        std::lock_guard<std::mutex> lock(uiMu);
        hover = store.hoverIdx;
    }
    if (hover >= 0 && handCursor != 0) {
        sys.SetCursor(handCursor);
        return 1;
    }
    return sys.DefWindowProcW(hwnd, message, wParam, lParam);
}

void onMouseMove(hWnd hwnd, intptr_t lParam) {
    const int32_t now = hitButton(pointerX(lParam), pointerY(lParam));
    int32_t before;
    {
        std::lock_guard<std::mutex> lock(uiMu);
        before = store.hoverIdx;
        store.hoverIdx = now;
    }
    if (now != before) invalidateAll(hwnd);
    // Asked again on every move so that the window always hears when the
    // pointer leaves it.
    trackMouseEvent tme{sizeof(trackMouseEvent), TME_LEAVE, hwnd, 0};
    sys.TrackMouseEvent(&tme);
}

void onLeftButtonDown(hWnd hwnd, intptr_t lParam) {
    const int32_t y = pointerY(lParam);
    if (y < dragBandHeight) {
        // Let the system move the window as if its caption had been pressed;
        // this returns when the button is released.
        sys.ReleaseCapture();
        sys.SendMessageW(hwnd, WM_NCLBUTTONDOWN, HTCAPTION, 0);
        return;
    }
    const int32_t index = hitButton(pointerX(lParam), y);
    if (index < 0) return;
    void (*action)() = nullptr;
    {
        // The install job may have replaced the list since the hit test.
        std::lock_guard<std::mutex> lock(uiMu);
        if (static_cast<size_t>(index) < store.buttons.size()) action = store.buttons[index].action;
    }
    if (action) action();
}

void onMouseLeave(hWnd hwnd) {
    int32_t before;
    {
        std::lock_guard<std::mutex> lock(uiMu);
        before = store.hoverIdx;
        store.hoverIdx = -1;
    }
    if (before != -1) invalidateAll(hwnd);
}

}  // namespace

intptr_t ORV_STDCALL wndProc(hWnd hwnd, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
    case WM_DESTROY:
        sys.PostQuitMessage(0);
        return 0;
    case WM_PAINT:
        paint(hwnd);
        return 0;
    case WM_SETCURSOR:
        return onSetCursor(hwnd, message, wParam, lParam);
    case WM_TIMER:
        onTick(hwnd);
        return 0;
    case WM_MOUSEMOVE:
        onMouseMove(hwnd, lParam);
        return 0;
    case WM_LBUTTONDOWN:
        onLeftButtonDown(hwnd, lParam);
        return 0;
    case WM_MOUSELEAVE:
        onMouseLeave(hwnd);
        return 0;
    case WM_APP:
        invalidateAll(hwnd);
        return 0;
    default:
        return sys.DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

point windowOrigin(int32_t screenWidth, int32_t screenHeight) {
    return {(screenWidth - windowWidth) / 2, (screenHeight - windowHeight) / 2};
}

void selftestCloser() {
    std::this_thread::sleep_for(std::chrono::nanoseconds(3000000000LL));
    sys.PostMessageW(mainWnd, WM_CLOSE, 0, 0);
}

windowRun runWindow(bool selftest) {
    windowRun run{false, 0, 0};
    const hModule module = sys.GetModuleHandleW(nullptr);
    static const char16_t className[] = u"OrvWin32Setup";
    const cursorHandle arrow = sys.LoadCursorW(0, IDC_ARROW);
    handCursor = sys.LoadCursorW(0, IDC_HAND);
    run.big = sys.LoadImageW(module, iconResource, IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED);
    run.small = sys.LoadImageW(module, iconResource, IMAGE_ICON, 16, 16, LR_SHARED);

    wndClassExW cls{};
    cls.cbSize = sizeof(wndClassExW);
    cls.style = CS_VREDRAW | CS_HREDRAW | CS_DROPSHADOW;
    cls.lpfnWndProc = wndProc;
    cls.hInstance = module;
    cls.hIcon = run.big;
    cls.hCursor = arrow;
    cls.hbrBackground = 0;  // the frame covers every pixel; nothing to erase
    cls.lpszClassName = className;
    cls.hIconSm = run.small;
    if (sys.RegisterClassExW(&cls) == 0) return run;

    const int32_t screenWidth = sys.GetSystemMetrics(SM_CXSCREEN);
    const int32_t screenHeight = sys.GetSystemMetrics(SM_CYSCREEN);
    const point origin = windowOrigin(screenWidth, screenHeight);
    mainWnd = sys.CreateWindowExW(WS_EX_APPWINDOW, className, u"Orvenly Setup", WS_POPUP | WS_VISIBLE, origin.x,
                                  origin.y, windowWidth, windowHeight, 0, 0, module, nullptr);
    if (mainWnd == 0) return run;
    run.opened = true;

    sys.SendMessageW(mainWnd, WM_SETICON, ICON_BIG, static_cast<intptr_t>(run.big));
    sys.SendMessageW(mainWnd, WM_SETICON, ICON_SMALL, static_cast<intptr_t>(run.small));
    // The system owns the region once it is set; it is never deleted here.
    sys.SetWindowRgn(mainWnd, sys.CreateRoundRectRgn(0, 0, windowWidth + 1, windowHeight + 1, 20, 20), 1);
    setButtons();
    sys.ShowWindow(mainWnd, SW_SHOW);
    sys.UpdateWindow(mainWnd);
    sys.SetTimer(mainWnd, slideshowTimer, slideshowPeriodMs, nullptr);
    if (selftest) startTask(selftestCloser);

    msg m{};
    for (;;) {
        const int32_t r = sys.GetMessageW(&m, 0, 0, 0);
        if (r <= 0) break;  // 0: quit message; -1: the call failed
        sys.TranslateMessage(&m);
        sys.DispatchMessageW(&m);
    }
    return run;
}
