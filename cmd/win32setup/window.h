// The one window: its creation, message loop and window procedure.
#pragma once

#include <cstdint>

#include "platform_records.h"

struct windowRun {
    bool opened;       // false when the class could not be registered or the window not created
    iconHandle big;    // icons loaded for the window; 0 when one did not load
    iconHandle small;
};

// Window mode: creates the centred, rounded, borderless window, starts the
// self-test closer when asked, and runs the message loop until the window is
// destroyed. UI thread only. When the window cannot be made there is nothing
// that could ever end a loop, so none is entered and `opened` is false.
windowRun runWindow(bool selftest);

// Top-left corner that centres the window on a screen of the given size;
// truncates toward zero, so the odd pixel is dropped and a screen smaller
// than the window gives a negative corner.
point windowOrigin(int32_t screenWidth, int32_t screenHeight);

// The window procedure. UI thread only; re-entered during the drag loop and
// while an action destroys the window, so no handler holds uiMu across a
// platform call, the hit test or an action.
intptr_t ORV_STDCALL wndProc(hWnd hwnd, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Body of the self-test's closer task: after 3 s, asks the window to close.
void selftestCloser();
