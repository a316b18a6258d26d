// The screen model: the one store of everything the screen shows, guarded by
// `uiMu`; the button lists and hit test; the button actions; the slideshow
// clock.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform_records.h"

// One on-screen button; it covers [x, x + w) × [y, y + h).
struct button {
    int32_t x;
    int32_t y;
    int32_t w;
    int32_t h;
    std::string label;
    bool primary;            // filled look; the other button is outlined
    void (*action)();        // run on the UI thread, without uiMu; may be null
};

// Everything the screen shows that changes while the program runs. Every
// field is guarded by uiMu.
struct screenStore {
    std::string curState = "welcome";
    std::string statusText = "Ready to install";
    int32_t progress = 0;           // percent; not clamped
    std::vector<button> buttons;    // replaced as a whole, never edited in place
    int32_t hoverIdx = -1;          // index into buttons, -1 for none
    bool sliding = false;
    double slideT = 0;              // 0 <= slideT < 1 while the clock runs
    int32_t slideIdx = 0;           // 0 or 1: the slide at rest
    int32_t dwellTicks = 0;         // ticks at rest since the last transition
};

// The store and its lock live for the whole process and are never destroyed,
// so an install job still running when main returns cannot touch a dead
// object. uiMu is not recursive: no code holds it while it calls a platform
// function, another operation of the program or a button action.
extern screenStore& store;
extern std::mutex& uiMu;

// Written once on the UI thread before any other thread starts; read without
// the lock afterwards.
extern hWnd mainWnd;            // 0 until the window exists; never reset
extern cursorHandle handCursor; // the system's hand cursor, 0 if it failed to load
extern bool dryRun;
extern std::string& setupPath;  // never destroyed: the install job reads it

// Added to by every WM_PAINT; read by the self-test.
extern std::atomic<int32_t> paintCount;

// Switches the screen: sets curState, and statusText unless `status` is
// empty, rebuilds the buttons and posts a repaint request when the window
// exists. Any thread.
void gotoState(const std::string& state, const std::string& status);

// Stores the progress unchanged and posts a repaint request when the window
// exists. Any thread.
void setProgress(int32_t percent);

// Rebuilds `buttons` for curState: the two buttons of "welcome", "done" or
// "error", none for "installing", and no change for any other name.
void setButtons();

// Index of the first button containing the point, or -1. The index is only
// valid for the list as it was during the call.
int32_t hitButton(int32_t x, int32_t y);

// Button actions; UI thread only, never with uiMu held.
void doClose();
void doInstall();
void doLaunch();

// Starts a task running `body` and returns at once without waiting for it.
// Replaceable so that tests can run the body where they choose.
extern void (*startTask)(void (*body)());

// One tick of the slideshow clock, then a full invalidation of `hwnd`.
void onTick(hWnd hwnd);

// Filled by the installation module.
void runInstall();
void launchApp();
