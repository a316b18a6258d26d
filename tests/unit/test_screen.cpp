// The screen model: state switches, button lists, hit test, actions and the
// slideshow clock.
#include <gtest/gtest.h>

#include <cmath>

#include "fake_platform.h"
#include "screen.h"

namespace {

// Each test starts from reset fakes and a reset program state, so store, mainWnd and startTask
// left by one test never reach the next.
class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetPlatformFakes();
        resetProgramState();
    }
};

// A fake platform call that fails the test if uiMu is held while it runs.
template <typename R>
R checkLockFree() {
    // try_lock only succeeds when nobody holds uiMu, and unlocking at once puts the mutex back as
    // it was before the check.
    const bool free = uiMu.try_lock();
    if (free) uiMu.unlock();
    EXPECT_TRUE(free) << "uiMu held across a platform call";
    // A value-initialized R, which is zero for the integer results the fakes here return.
    return R();
}

// Joins the current button labels with commas under uiMu; an empty list gives "".
std::string labels() {
    std::lock_guard<std::mutex> lock(uiMu);
    std::string out;
    for (const button& b : store.buttons) out += (out.empty() ? "" : ",") + b.label;
    return out;
}

TEST_F(ScreenTest, StartsOnWelcomeWithNoButtonsUntilTheyAreBuilt) {
    EXPECT_EQ(store.curState, "welcome");
    EXPECT_EQ(store.statusText, "Ready to install");
    EXPECT_EQ(store.hoverIdx, -1);
    EXPECT_EQ(labels(), "");
    // The list stays empty until setButtons builds it for the current state.
    setButtons();
    EXPECT_EQ(labels(), "Cancel,Install");
}

TEST_F(ScreenTest, ButtonListsPerState) {
    struct row {
        const char* state;
        std::vector<std::tuple<int, int, int, int, std::string, bool, void (*)()>> buttons;
    };
    // Each tuple is x, y, w, h, label, primary flag and action; "installing" must have no buttons
    // at all.
    const std::vector<row> rows = {
        {"welcome", {{430, 562, 110, 42, "Cancel", false, doClose}, {552, 562, 138, 42, "Install", true, doInstall}}},
        {"done", {{420, 562, 100, 42, "Close", false, doClose}, {532, 562, 158, 42, "Launch app", true, doLaunch}}},
        {"error", {{430, 562, 100, 42, "Close", false, doClose}, {542, 562, 148, 42, "Try again", true, doInstall}}},
        {"installing", {}},
    };
    for (const row& r : rows) {
        gotoState(r.state, "");
        std::lock_guard<std::mutex> lock(uiMu);
        ASSERT_EQ(store.buttons.size(), r.buttons.size()) << r.state;
        for (size_t i = 0; i < r.buttons.size(); ++i) {
            const button& b = store.buttons[i];
            const auto& [x, y, w, h, label, primary, action] = r.buttons[i];
            EXPECT_EQ(std::tie(b.x, b.y, b.w, b.h), std::tie(x, y, w, h)) << r.state << " " << i;
            EXPECT_EQ(b.label, label);
            EXPECT_EQ(b.primary, primary);
            EXPECT_EQ(b.action, action) << r.state << " " << label;
            if (primary) {
                // 690 is 30 px short of 720, the window width runWindow creates.
                EXPECT_EQ(b.x + b.w, 690);  // primary always ends 30 px inside
            }
        }
    }
}

// Empty text keeps the last status, while a name that matches no state is still stored as curState
// but leaves the button list untouched; names are case-sensitive, so "Done" is not "done".
TEST_F(ScreenTest, GotoStateKeepsStatusOnEmptyTextAndButtonsOnUnknownState) {
    gotoState("error", "The installer exited with code 3.");
    gotoState("done", "");
    EXPECT_EQ(store.curState, "done");
    EXPECT_EQ(store.statusText, "The installer exited with code 3.");
    EXPECT_EQ(labels(), "Close,Launch app");

    gotoState("Done", "x");  // not a state name: the list stays
    EXPECT_EQ(store.curState, "Done");
    EXPECT_EQ(store.statusText, "x");
    EXPECT_EQ(labels(), "Close,Launch app");
}

// gotoState may change only the state, the status text and the buttons; progress, hover and every
// slideshow field must survive it.
TEST_F(ScreenTest, GotoStateLeavesProgressHoverAndSlideshowAlone) {
    setProgress(37);
    {
        std::lock_guard<std::mutex> lock(uiMu);
        store.hoverIdx = 1;
        store.sliding = true;
        store.slideT = 0.25;
        store.slideIdx = 1;
        store.dwellTicks = 9;
    }
    gotoState("installing", "Copying files\xE2\x80\xA6");
    EXPECT_EQ(store.progress, 37);
    EXPECT_EQ(store.hoverIdx, 1);
    EXPECT_TRUE(store.sliding);
    EXPECT_EQ(store.slideT, 0.25);
    EXPECT_EQ(store.slideIdx, 1);
    EXPECT_EQ(store.dwellTicks, 9);
}

// With no window yet, no repaint is posted at all; 32768 is WM_APP, the message wndProc answers by
// invalidating the window.
TEST_F(ScreenTest, RepaintRequestsArePostedOnlyOnceTheWindowExists) {
    gotoState("done", "a");
    setProgress(150);
    EXPECT_TRUE(recordedCalls().empty());
    EXPECT_EQ(store.progress, 150);  // stored unchanged, no clamping

    mainWnd = 77;
    fakes.PostMessageW = [](hWnd, uint32_t, uintptr_t, intptr_t) { return checkLockFree<int32_t>(); };
    gotoState("error", "b");
    setProgress(-3);
    // One post per call: one from gotoState, one from setProgress.
    EXPECT_EQ(recordedCalls(), (std::vector<std::string>{"PostMessageW(77, 32768, 0, 0)", "PostMessageW(77, 32768, 0, 0)"}));
    EXPECT_EQ(store.progress, -3);
}

// Welcome's Cancel covers x 430..539 and Install x 552..689, both y 562..603, since right and
// bottom edges are exclusive (430+110=540, 562+42=604). Done's Close starts at 420, so x 425 hits
// it there but not in error or welcome. The extreme coordinates must all miss.
TEST_F(ScreenTest, HitTestEdges) {
    struct row {
        const char* state;
        int32_t x, y, want;
    };
    const row rows[] = {
        {"welcome", 552, 562, 1},  {"welcome", 689, 603, 1},  {"welcome", 690, 580, -1},
        {"welcome", 600, 604, -1}, {"welcome", 545, 580, -1}, {"welcome", 540, 580, -1},
        {"welcome", 539, 580, 0},  {"welcome", 430, 562, 0},  {"welcome", 429, 580, -1},
        {"welcome", 600, 561, -1}, {"done", 425, 580, 0},     {"error", 425, 580, -1},
        {"welcome", 425, 580, -1}, {"installing", 600, 580, -1}, {"welcome", -1, 580, -1},
        {"welcome", 600, -580, -1}, {"welcome", INT32_MIN, INT32_MIN, -1}, {"done", INT32_MAX, 580, -1},
    };
    for (const row& r : rows) {
        gotoState(r.state, "");
        EXPECT_EQ(hitButton(r.x, r.y), r.want) << r.state << " (" << r.x << ", " << r.y << ")";
    }
}

TEST_F(ScreenTest, InstallSwitchesBeforeTheJobStartsAndASecondPressFindsNothing) {
    static std::vector<void (*)()> started;
    started.clear();
    // A capture-less lambda is needed to convert to a function pointer, hence the static vector;
    // the body is recorded, not run.
    startTask = [](void (*body)()) { started.push_back(body); };
    mainWnd = 5;
    gotoState("welcome", "");
    clearRecordedCalls();

    doInstall();
    EXPECT_EQ(store.curState, "installing");
    EXPECT_EQ(store.statusText, "Copying files\xE2\x80\xA6");
    EXPECT_EQ(labels(), "");
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], runInstall);
    // Exactly one repaint post, the one from gotoState("installing").
    EXPECT_EQ(recordedCalls(), std::vector<std::string>{"PostMessageW(5, 32768, 0, 0)"});
    EXPECT_EQ(hitButton(600, 580), -1);
}

// "Try again" runs the same doInstall and leaves the progress value where it was.
TEST_F(ScreenTest, TryAgainRunsTheSameInstallAndKeepsTheOldProgress) {
    static int startedCount;
    startedCount = 0;
    startTask = [](void (*)()) { ++startedCount; };
    setProgress(92);
    gotoState("error", "The installer exited with code 1.");
    void (*tryAgain)() = nullptr;
    {
        std::lock_guard<std::mutex> lock(uiMu);
        EXPECT_EQ(store.buttons[1].label, "Try again");
        tryAgain = store.buttons[1].action;
    }
    tryAgain();
    EXPECT_EQ(store.curState, "installing");
    EXPECT_EQ(store.statusText, "Copying files\xE2\x80\xA6");
    EXPECT_EQ(store.progress, 92);
    EXPECT_EQ(startedCount, 1);
}

TEST_F(ScreenTest, CloseDestroysTheWindowWithoutHoldingTheLock) {
    mainWnd = 42;
    fakes.DestroyWindow = [](hWnd) { return checkLockFree<int32_t>(); };
    doClose();
    EXPECT_EQ(recordedCalls(), std::vector<std::string>{"DestroyWindow(42)"});
}

// Whatever else doLaunch calls, DestroyWindow must come last.
TEST_F(ScreenTest, LaunchClosesTheWindowLast) {
    mainWnd = 42;
    doLaunch();
    const auto calls = recordedCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), "DestroyWindow(42)");
}

struct clockState {
    bool sliding;
    double slideT;
    int32_t slideIdx;
    int32_t dwellTicks;
};

// 150 resting ticks build dwellTicks up to 149; tick 150 starts a slide at t 0 and resets the
// count. Each later tick adds 0.05, and tick 170 (the 20th step) ends the slide and advances
// slideIdx. The next slide runs from 320 to 340, and slideIdx then wraps from 1 back to 0.
TEST_F(ScreenTest, SlideshowClockTimeline) {
    struct row {
        int tick;
        clockState want;
    };
    const row rows[] = {
        {1, {false, 0, 0, 1}},
        {149, {false, 0, 0, 149}},
        {150, {true, 0, 0, 0}},
        {151, {true, 0.05, 0, 0}},
        {169, {true, 0.9500000000000003, 0, 0}},
        {170, {false, 0, 1, 0}},
        {171, {false, 0, 1, 1}},
        {320, {true, 0, 1, 0}},
        {340, {false, 0, 0, 0}},
    };
    fakes.InvalidateRect = [](hWnd, const rect*, int32_t) { return checkLockFree<int32_t>(); };
    int done = 0;
    for (const row& r : rows) {
        while (done < r.tick) {
            onTick(9);
            ++done;
        }
        std::lock_guard<std::mutex> lock(uiMu);
        EXPECT_EQ(store.sliding, r.want.sliding) << "tick " << r.tick;
        // 0.9500000000000003 is the sum of 19 additions of 0.05, so the clock must accumulate
        // rather than compute t from a count.
        EXPECT_EQ(store.slideT, r.want.slideT) << "tick " << r.tick;  // exact: accumulated doubles
        EXPECT_EQ(store.slideIdx, r.want.slideIdx) << "tick " << r.tick;
        EXPECT_EQ(store.dwellTicks, r.want.dwellTicks) << "tick " << r.tick;
    }
    // Every tick invalidates the whole window once, also at rest.
    const auto calls = recordedCalls();
    // 340 ticks give 340 calls, each on handle 9, the value passed to onTick.
    ASSERT_EQ(calls.size(), 340u);
    for (const std::string& c : calls) EXPECT_EQ(c, "InvalidateRect(9, null, 0)");
}

TEST_F(ScreenTest, TransitionShowsTwentyValuesBelowOne) {
    std::vector<double> seen;
    for (int tick = 1; tick <= 340; ++tick) {
        onTick(1);
        std::lock_guard<std::mutex> lock(uiMu);
        if (store.sliding) seen.push_back(store.slideT);
    }
    // Within each transition t runs 0, 0.05, ..., 0.95 and never shows 1.0, and the second
    // transition repeats the same values.
    ASSERT_EQ(seen.size(), 40u);  // two transitions of 20 frames each
    for (size_t i = 0; i < 20; ++i) {
        EXPECT_NEAR(seen[i], 0.05 * double(i), 1e-12);
        EXPECT_LT(seen[i], 1.0);
        EXPECT_EQ(seen[i], seen[i + 20]);
    }
}

}  // namespace
