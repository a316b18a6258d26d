// The window procedure and the window set-up, against recording fakes.
#include <gtest/gtest.h>

#include "fake_platform.h"
#include "platform.h"
#include "screen.h"
#include "window.h"

namespace {

// 0x51 is 81, the handle as the recorded calls print it.
constexpr hWnd kWnd = 0x51;

// Packs x into the low 16 bits and y into the high 16 bits, as in a mouse message's lParam; a
// negative x such as -5 becomes 0xFFFB.
intptr_t pointAt(int32_t x, int32_t y) {
    return static_cast<intptr_t>((static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16) |
                                 static_cast<uint16_t>(x));
}

// Fails the test when uiMu is held while a platform function runs.
bool lockIsFree() {
    if (!uiMu.try_lock()) {
        ADD_FAILURE() << "uiMu held across a platform call";
        return false;
    }
    uiMu.unlock();
    return true;
}

// Every platform fake checks uiMu. DefWindowProcW answers 777, which marks a message as left to
// default processing. Each test starts with the window set, welcome's buttons built and the call
// log cleared.
class WindowProcTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetPlatformFakes();
        resetProgramState();
        started.clear();
        startTask = [](void (*body)()) { started.push_back(body); };
        fakes.InvalidateRect = [](hWnd, const rect*, int32_t) { return int32_t(lockIsFree()); };
        fakes.SendMessageW = [](hWnd, uint32_t, uintptr_t, intptr_t) { return intptr_t(lockIsFree()); };
        fakes.SetCursor = [](cursorHandle) { return cursorHandle(lockIsFree()); };
        fakes.TrackMouseEvent = [](trackMouseEvent*) { return int32_t(lockIsFree()); };
        fakes.PostMessageW = [](hWnd, uint32_t, uintptr_t, intptr_t) { return int32_t(lockIsFree()); };
        fakes.DefWindowProcW = [](hWnd, uint32_t, uintptr_t, intptr_t) {
            lockIsFree();
            return intptr_t(777);
        };
        mainWnd = kWnd;
        gotoState("welcome", "");
        clearRecordedCalls();
    }
    // Static so the capture-less startTask lambda can reach it.
    static std::vector<void (*)()> started;

    intptr_t send(uint32_t message, uintptr_t wParam, intptr_t lParam) {
        return wndProc(kWnd, message, wParam, lParam);
    }
    int32_t hover() {
        std::lock_guard<std::mutex> lock(uiMu);
        return store.hoverIdx;
    }
    // Counts only InvalidateRect calls in the log.
    size_t invalidations() { return recordedCalls({"InvalidateRect"}).size(); }
};
std::vector<void (*)()> WindowProcTest::started;

// A press on any row up to 57, even at x -5, starts a window drag: capture is released, then 161
// (WM_NCLBUTTONDOWN) is sent with 2 (HTCAPTION). Row 58 goes to the button hit test instead.
TEST_F(WindowProcTest, DragBandEndsAtRow57) {
    for (int32_t x : {0, 360, 719, -5}) {
        clearRecordedCalls();
        EXPECT_EQ(send(WM_LBUTTONDOWN, 1, pointAt(x, 57)), 0);
        EXPECT_EQ(recordedCalls(), (std::vector<std::string>{"ReleaseCapture()", "SendMessageW(81, 161, 2, 0)"}))
            << "x " << x;
    }
    clearRecordedCalls();
    EXPECT_EQ(send(WM_LBUTTONDOWN, 1, pointAt(360, 58)), 0);
    EXPECT_TRUE(recordedCalls().empty());  // hit-tested: no button there, nothing happens
    EXPECT_EQ(store.curState, "welcome");
}

// The press runs doInstall inside wndProc, so the state has changed when the call returns; the
// second press finds no button because "installing" has none.
TEST_F(WindowProcTest, PressOnInstallSwitchesBeforeReturningAndASecondPressDoesNothing) {
    EXPECT_EQ(send(WM_LBUTTONDOWN, 1, pointAt(600, 580)), 0);
    EXPECT_EQ(store.curState, "installing");
    EXPECT_EQ(store.statusText, "Copying files\xE2\x80\xA6");
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], runInstall);

    EXPECT_EQ(send(WM_LBUTTONDOWN, 1, pointAt(600, 580)), 0);
    EXPECT_EQ(started.size(), 1u);
}

// x 480 lies in Cancel and 545 in the gap between the buttons; once installing, no press reaches
// any action or platform call.
TEST_F(WindowProcTest, PressesOnOtherButtonsRunTheirActions) {
    send(WM_LBUTTONDOWN, 1, pointAt(480, 580));  // Cancel
    EXPECT_EQ(recordedCalls({"DestroyWindow"}), std::vector<std::string>{"DestroyWindow(81)"});
    clearRecordedCalls();
    send(WM_LBUTTONDOWN, 1, pointAt(545, 580));  // the gap
    EXPECT_TRUE(recordedCalls().empty());
    gotoState("installing", "");
    clearRecordedCalls();
    for (auto [x, y] : {std::pair{600, 580}, std::pair{480, 580}, std::pair{100, 300}}) {
        send(WM_LBUTTONDOWN, 1, pointAt(x, y));
    }
    EXPECT_TRUE(recordedCalls().empty());
    EXPECT_TRUE(started.empty());
}

// A repaint is asked for only when hoverIdx changes; moving within the same button or within the
// gap does not repaint.
TEST_F(WindowProcTest, HoverRepaintsOncePerChange) {
    struct step {
        int32_t x, y;
        int32_t hover;
        size_t invalidations;  // running total
    };
    // Cancel -> within Cancel -> gap -> within gap -> Install -> jump back to
    // Cancel -> off the buttons.
    const step steps[] = {
        {480, 580, 0, 1}, {485, 590, 0, 1}, {545, 580, -1, 2}, {547, 570, -1, 2},
        {600, 580, 1, 3}, {480, 580, 0, 4},  {300, 300, -1, 5},
    };
    for (const step& s : steps) {
        EXPECT_EQ(send(WM_MOUSEMOVE, 0, pointAt(s.x, s.y)), 0);
        EXPECT_EQ(hover(), s.hover) << s.x << "," << s.y;
        EXPECT_EQ(invalidations(), s.invalidations) << s.x << "," << s.y;
    }
    // Every move asks to hear when the pointer leaves.
    const auto track = recordedCalls({"TrackMouseEvent"});
    // TrackMouseEvent is called on every move, changed hover or not.
    EXPECT_EQ(track.size(), std::size(steps));
}

// The request must be a leave notification for this window, with the full struct size and no hover
// time.
TEST_F(WindowProcTest, TrackMouseEventAsksForLeave) {
    static trackMouseEvent seen;
    fakes.TrackMouseEvent = [](trackMouseEvent* t) {
        seen = *t;
        return int32_t(1);
    };
    send(WM_MOUSEMOVE, 0, pointAt(10, 10));
    EXPECT_EQ(seen.cbSize, sizeof(trackMouseEvent));
    EXPECT_EQ(seen.dwFlags, TME_LEAVE);
    EXPECT_EQ(seen.hwndTrack, kWnd);
    EXPECT_EQ(seen.dwHoverTime, 0u);
}

// The second leave finds hoverIdx already -1, so it must not repaint.
TEST_F(WindowProcTest, LeaveClearsHoverAndRepaintsOnlyWhenSomethingWasHovered) {
    send(WM_MOUSEMOVE, 0, pointAt(600, 580));
    clearRecordedCalls();
    EXPECT_EQ(send(WM_MOUSELEAVE, 0, 0), 0);
    EXPECT_EQ(hover(), -1);
    EXPECT_EQ(recordedCalls(), std::vector<std::string>{"InvalidateRect(81, null, 0)"});

    clearRecordedCalls();
    EXPECT_EQ(send(WM_MOUSELEAVE, 0, 0), 0);
    EXPECT_TRUE(recordedCalls().empty());
}

// The handler decides by hoverIdx and handCursor alone, not by the button list.
TEST_F(WindowProcTest, SetCursorReadsHoverIndexAlone) {
    handCursor = 0x77;
    // Nothing hovered: the default processing answers (and sets the arrow).
    EXPECT_EQ(send(WM_SETCURSOR, kWnd, 1), 777);
    EXPECT_EQ(recordedCalls({"SetCursor"}).size(), 0u);

    // Hovering Install, then pressing it: the list empties but hoverIdx
    // keeps its value until the pointer moves, and so does the hand.
    send(WM_MOUSEMOVE, 0, pointAt(600, 580));
    send(WM_LBUTTONDOWN, 1, pointAt(600, 580));
    ASSERT_TRUE(store.buttons.empty());
    clearRecordedCalls();
    EXPECT_EQ(send(WM_SETCURSOR, kWnd, 0x02000001), 1);
    // 119 is 0x77, the hand cursor; once the cursor is set, wndProc answers 1 instead of the
    // default.
    EXPECT_EQ(recordedCalls(), std::vector<std::string>{"SetCursor(119)"});

    // Without a hand cursor the arrow stays over buttons.
    handCursor = 0;
    clearRecordedCalls();
    EXPECT_EQ(send(WM_SETCURSOR, kWnd, 1), 777);
    EXPECT_EQ(recordedCalls({"SetCursor"}).size(), 0u);
}

// Timer ids are not checked: each WM_TIMER ticks the clock once, adding one dwell tick and one
// invalidation.
TEST_F(WindowProcTest, TimerOfAnyIdTicksTheClock) {
    for (uintptr_t id : {uintptr_t(1), uintptr_t(2), uintptr_t(0xBEEF)}) {
        EXPECT_EQ(send(WM_TIMER, id, 0), 0);
    }
    EXPECT_EQ(store.dwellTicks, 3);
    EXPECT_EQ(invalidations(), 3u);
}

// 16 is WM_CLOSE and 256 WM_KEYDOWN; their wParam and lParam must reach DefWindowProcW unchanged
// (13 is 0x0D).
TEST_F(WindowProcTest, RepaintRequestDestroyAndDefaults) {
    EXPECT_EQ(send(WM_APP, 0, 0), 0);
    EXPECT_EQ(send(WM_DESTROY, 0, 0), 0);
    EXPECT_EQ(send(WM_CLOSE, 0, 0), 777);  // left to the default processing
    EXPECT_EQ(send(0x0100 /* WM_KEYDOWN */, 0x0D, 0), 777);
    EXPECT_EQ(recordedCalls(), (std::vector<std::string>{
                                   "InvalidateRect(81, null, 0)",
                                   "PostQuitMessage(0)",
                                   "DefWindowProcW(81, 16, 0, 0)",
                                   "DefWindowProcW(81, 256, 13, 0)",
                               }));
}

// The origin is half the difference between the screen and the 720x618 window, truncated toward
// zero. For example 1365x767 gives 645/2 = 322 and 149/2 = 74, while 719x617 gives -1/2 = 0, not
// -1.
TEST(WindowOrigin, CentresAndTruncatesTowardZero) {
    struct row {
        int32_t cx, cy, x, y;
    };
    const row rows[] = {
        {1920, 1080, 600, 231}, {1366, 768, 323, 75}, {1365, 767, 322, 74},
        {700, 600, -10, -9},    {719, 617, 0, 0},     {720, 618, 0, 0},
    };
    for (const row& r : rows) {
        const point p = windowOrigin(r.cx, r.cy);
        EXPECT_EQ(p.x, r.x) << r.cx << "x" << r.cy;
        EXPECT_EQ(p.y, r.y) << r.cx << "x" << r.cy;
    }
}

// --- Set-up and loop -------------------------------------------------------------

class WindowSetupTest : public ::testing::Test {
protected:
    // Each fake returns a distinct handle, so the log shows which one went where: 0xA2 is the hand
    // cursor and 0xA1 the arrow, 0xB2 the 16 px icon and 0xB1 the large one. GetMessageW returns 1
    // twice and then 0.
    void SetUp() override {
        resetPlatformFakes();
        resetProgramState();
        started.clear();
        startTask = [](void (*body)()) { started.push_back(body); };
        fakes.GetModuleHandleW = [](const char16_t*) { return hModule(0x400000); };
        fakes.LoadCursorW = [](hModule, uintptr_t id) { return cursorHandle(id == IDC_HAND ? 0xA2 : 0xA1); };
        fakes.LoadImageW = [](hModule, uintptr_t, uint32_t, int32_t cx, int32_t, uint32_t) {
            return uintptr_t(cx == 16 ? 0xB2 : 0xB1);
        };
        fakes.RegisterClassExW = [](const wndClassExW* c) {
            registered = *c;
            return uint16_t(0xC001);
        };
        // SM_CXSCREEN gets 1920; every other metric, here SM_CYSCREEN, gets 1080.
        fakes.GetSystemMetrics = [](int32_t i) { return i == SM_CXSCREEN ? 1920 : 1080; };
        fakes.CreateWindowExW = [](uint32_t, const char16_t*, const char16_t*, uint32_t, int32_t, int32_t,
                                   int32_t, int32_t, hWnd, uintptr_t, hModule, void*) { return hWnd(0x51); };
        fakes.CreateRoundRectRgn = [](int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {
            return hGdiObj(0xD1);
        };
        // Two messages, then the quit message.
        messages = 0;
        fakes.GetMessageW = [](msg* m, hWnd, uint32_t, uint32_t) {
            m->message = WM_TIMER;
            return int32_t(++messages <= 2 ? 1 : 0);
        };
    }
    static std::vector<void (*)()> started;
    static wndClassExW registered;
    static int messages;
};
std::vector<void (*)()> WindowSetupTest::started;
wndClassExW WindowSetupTest::registered;
int WindowSetupTest::messages;

TEST_F(WindowSetupTest, CreatesTheWindowAndRunsTheLoopUntilQuit) {
    const windowRun run = runWindow(false);
    EXPECT_TRUE(run.opened);
    EXPECT_EQ(run.big, 0xB1u);
    EXPECT_EQ(run.small, 0xB2u);
    EXPECT_EQ(mainWnd, 0x51u);
    EXPECT_EQ(handCursor, 0xA2u);
    // welcome's buttons must exist before the first paint.
    EXPECT_EQ(store.buttons.size(), 2u);  // welcome's buttons, before the first paint
    EXPECT_TRUE(started.empty());

    EXPECT_EQ(registered.cbSize, sizeof(wndClassExW));
    // 0x20003 is CS_DROPSHADOW, CS_VREDRAW and CS_HREDRAW.
    EXPECT_EQ(registered.style, 0x20003u);
    EXPECT_EQ(registered.lpfnWndProc, wndProc);
    EXPECT_EQ(registered.hInstance, 0x400000u);
    EXPECT_EQ(registered.hIcon, 0xB1u);
    EXPECT_EQ(registered.hIconSm, 0xB2u);
    EXPECT_EQ(registered.hCursor, 0xA1u);
    EXPECT_EQ(registered.hbrBackground, 0u);
    EXPECT_EQ(std::u16string(registered.lpszClassName), u"OrvWin32Setup");

    // The window opens at windowOrigin(1920, 1080), which is (600, 231), with size 720x618. The
    // icons follow as WM_SETICON (128): big 177 (0xB1), then small 178 (0xB2). The rounded region
    // is one pixel larger each way and goes to SetWindowRgn as 209 (0xD1). The 40 ms timer starts
    // before the loop, and the third GetMessageW returns 0, so nothing is dispatched after it.
    const std::vector<std::string> want = {
        "GetModuleHandleW(null)",
        "LoadCursorW(0, 32512)",
        "LoadCursorW(0, 32649)",
        "LoadImageW(4194304, 1, 1, 0, 0, 32832)",
        "LoadImageW(4194304, 1, 1, 16, 16, 32768)",
        "RegisterClassExW(&)",
        "GetSystemMetrics(0)",
        "GetSystemMetrics(1)",
        "CreateWindowExW(262144, \"OrvWin32Setup\", \"Orvenly Setup\", 2415919104, 600, 231, 720, 618, 0, 0, "
        "4194304, null)",
        "SendMessageW(81, 128, 1, 177)",
        "SendMessageW(81, 128, 0, 178)",
        "CreateRoundRectRgn(0, 0, 721, 619, 20, 20)",
        "SetWindowRgn(81, 209, 1)",
        "ShowWindow(81, 5)",
        "UpdateWindow(81)",
        "SetTimer(81, 1, 40, null)",
        "GetMessageW(&, 0, 0, 0)",
        "TranslateMessage(&)",
        "DispatchMessageW(&)",
        "GetMessageW(&, 0, 0, 0)",
        "TranslateMessage(&)",
        "DispatchMessageW(&)",
        "GetMessageW(&, 0, 0, 0)",
    };
    EXPECT_EQ(recordedCalls(), want);
}

// With the self-test flag on, exactly one task is started, and it is selftestCloser.
TEST_F(WindowSetupTest, SelfTestStartsTheCloserAfterTheTimer) {
    runWindow(true);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], selftestCloser);
}

// -1 from GetMessageW also ends the loop, before any dispatch, yet the window still counts as
// opened.
TEST_F(WindowSetupTest, FailingGetMessageEndsTheLoop) {
    fakes.GetMessageW = [](msg*, hWnd, uint32_t, uint32_t) { return int32_t(-1); };
    EXPECT_TRUE(runWindow(false).opened);
    EXPECT_EQ(recordedCalls({"GetMessageW", "DispatchMessageW"}).size(), 1u);
}

// A zero class atom stops runWindow before any window exists, and the self-test flag then starts
// no closer.
TEST_F(WindowSetupTest, NoLoopWithoutAWindow) {
    // Class refused: nothing is created, no loop is entered.
    fakes.RegisterClassExW = [](const wndClassExW*) { return uint16_t(0); };
    windowRun run = runWindow(true);
    EXPECT_FALSE(run.opened);
    EXPECT_TRUE(recordedCalls({"CreateWindowExW", "GetMessageW", "SetTimer"}).empty());
    EXPECT_TRUE(started.empty());

    // Window refused: no icons set, no timer, no loop, no closer.
    resetPlatformFakes();
    // SetUp reinstalls the fixture's fakes that the reset cleared, so only CreateWindowExW differs
    // from the first case.
    SetUp();
    fakes.CreateWindowExW = [](uint32_t, const char16_t*, const char16_t*, uint32_t, int32_t, int32_t, int32_t,
                               int32_t, hWnd, uintptr_t, hModule, void*) { return hWnd(0); };
    run = runWindow(true);
    EXPECT_FALSE(run.opened);
    // A null window handle leaves mainWnd at 0.
    EXPECT_EQ(mainWnd, 0u);
    EXPECT_TRUE(recordedCalls({"SendMessageW", "GetMessageW", "SetTimer", "ShowWindow"}).empty());
    EXPECT_TRUE(started.empty());
}

}  // namespace
