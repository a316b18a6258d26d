/*
 * Holds the screen's shared state and the operations that change it. gotoState and setProgress
 * update the store under uiMu, release it, then post WM_APP so the window thread invalidates and
 * repaints; setButtons rebuilds the button list from curState. hitButton maps a point to a button
 * index, and the do* actions run on the UI thread. onTick advances the slideshow clock on each
 * timer tick.
 */
#include "screen.h"

#include <thread>

#include "platform.h"

screenStore& store = *new screenStore();
std::mutex& uiMu = *new std::mutex();

hWnd mainWnd = 0;
cursorHandle handCursor = 0;
bool dryRun = false;
std::string& setupPath = *new std::string();
std::atomic<int32_t> paintCount{0};

namespace {

// Before the window exists there is nothing to repaint, so the request is dropped.
void postRepaintRequest() {
    if (mainWnd != 0) sys.PostMessageW(mainWnd, WM_APP, 0, 0);
}

// The thread is detached, so nothing ever joins or waits for the install body.
void startDetached(void (*body)()) { std::thread(body).detach(); }

// Slideshow timing, in ticks of the 40 ms timer.
constexpr double slideStep = 0.05;
// At 0.05 per 40 ms tick a slide takes about 20 ticks (800 ms), and 150 ticks is a 6 s rest
// between slides.
constexpr int32_t restTicks = 150;

}  // namespace

void (*startTask)(void (*body)()) = startDetached;

void gotoState(const std::string& state, const std::string& status) {
    {
        std::lock_guard<std::mutex> lock(uiMu);
        store.curState = state;
        if (!status.empty()) store.statusText = status;
    }
    // setButtons takes uiMu itself, so it runs only after the block above has released the
    // non-recursive lock.
    setButtons();
    postRepaintRequest();
}

void setProgress(int32_t percent) {
    {
        std::lock_guard<std::mutex> lock(uiMu);
        store.progress = percent;
    }
    postRepaintRequest();
}

void setButtons() {
    std::lock_guard<std::mutex> lock(uiMu);
    const std::string& s = store.curState;
    // The primary button always ends at x 690; the gap is 12 pixels.
    if (s == "welcome") {
        // Cancel spans 430 to 540, then a 12-pixel gap, and Install runs from 552 to 690; the
        // other states keep the same layout with different widths.
        store.buttons = {{430, 562, 110, 42, "Cancel", false, doClose},
                         {552, 562, 138, 42, "Install", true, doInstall}};
    } else if (s == "done") {
        store.buttons = {{420, 562, 100, 42, "Close", false, doClose},
                         {532, 562, 158, 42, "Launch app", true, doLaunch}};
    } else if (s == "error") {
        store.buttons = {{430, 562, 100, 42, "Close", false, doClose},
                         {542, 562, 148, 42, "Try again", true, doInstall}};
    } else if (s == "installing") {
        store.buttons = {};
    }
}

int32_t hitButton(int32_t x, int32_t y) {
    std::lock_guard<std::mutex> lock(uiMu);
    for (size_t i = 0; i < store.buttons.size(); ++i) {
        const button& b = store.buttons[i];
        // 64-bit sums: an edge near the 32-bit limit must not wrap.
        if (x >= b.x && int64_t(x) < int64_t(b.x) + b.w && y >= b.y && int64_t(y) < int64_t(b.y) + b.h)
            return static_cast<int32_t>(i);
    }
    return -1;
}

void doClose() { sys.DestroyWindow(mainWnd); }

void doInstall() {
    // The status holds a UTF-8 ellipsis. The state switch hides the buttons before the job starts,
    // so they cannot start a second install.
    gotoState("installing", "Copying files\xE2\x80\xA6");
    startTask(runInstall);
}

void doLaunch() {
    launchApp();
    sys.DestroyWindow(mainWnd);
}

void onTick(hWnd hwnd) {
    {
        std::lock_guard<std::mutex> lock(uiMu);
        if (store.sliding) {
            store.slideT = slideStep + store.slideT;
            if (store.slideT >= 1.0) {
                store.slideT = 0;
                store.sliding = false;
                // Toggles the rest slide between 0 and 1 once a transition finishes.
                store.slideIdx ^= 1;
            }
        } else if (++store.dwellTicks >= restTicks) {
            store.dwellTicks = 0;
            store.sliding = true;
            store.slideT = 0;
        }
    }
    sys.InvalidateRect(hwnd, nullptr, 0);
}
