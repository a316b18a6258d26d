// Program entry: the run sequence, the headless capture, the self-test
// report, and finding the external setup file.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "draw.h"
#include "entry.h"
#include "fake_platform.h"
#include "screen.h"

namespace fs = std::filesystem;

namespace {

// Fixture that swaps every platform call the entry code makes for a recording fake, so each test
// can check the exact call sequence and the program's outputs without a real display.
class EntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both resets run first, so a test that calls SetUp again in its loop starts each row from
        // the same empty call log and default store.
        resetPlatformFakes();
        resetProgramState();
        // Clears the loaded picture handles so each run decodes the slides and logo again and
        // their allocations appear in the call log.
        slideImages[0] = slideImages[1] = logoImage = 0;
        // The task body is dropped and never run, so no background work changes the store while
        // the test reads it.
        startTask = [](void (*)()) {};
        // Keeps a copy of the startup input for later checks and hands back the token 0x70C, which
        // is 1804 in decimal; the shutdown call must receive that same value.
        fakes.GdiplusStartup = [](uintptr_t* token, const gdiplusStartupInput* in, void*) {
            startupInput = *in;
            *token = 0x70C;
            return int32_t(0);
        };
        fakes.GetDC = [](hWnd) { return hDc(0xD0); };
        fakes.CreateCompatibleDC = [](hDc) { return hDc(0xD1); };
        fakes.CreateCompatibleBitmap = [](hDc, int32_t, int32_t) { return hGdiObj(0xB1); };
        // Selecting the fake bitmap 0xB1 returns 0xB0 as the previously selected object; the
        // capture must put 0xB0 back before deleting the bitmap.
        fakes.SelectObject = [](hDc, hGdiObj o) { return hGdiObj(o == 0xB1 ? 0xB0 : 0); };
        fakes.GdipCreateBitmapFromHBITMAP = [](hGdiObj, hGdiObj, gpImage* image) {
            *image = 0x1A;
            return int32_t(0);
        };
        // Saving writes a real file so that the existence check sees it.
        fakes.GdipSaveImageToFile = [](gpImage, const char16_t* path, const guid* enc, const void*) {
            // Keeps the encoder identifier so the test can check it was the PNG one.
            encoder = *enc;
            std::ofstream(toUtf8Path(path)) << "png";
            return int32_t(0);
        };
        // Named after the test, not the process: a death test's child runs
        // the test again in a process of its own and must find the same folder.
        dir = fs::temp_directory_path() /
              ("orv-entry-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // TearDown removes this folder and everything in it.
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    static std::string toUtf8Path(const char16_t* p) {
        std::string out;
        for (; *p; ++p) out += static_cast<char>(*p);  // test paths are ASCII
        return out;
    }
    struct outcome {
        int status;
        std::string out, err;
    };
    // Prepends the program name as the first argument, as a real command line has it, and returns
    // the exit status with both captured streams.
    outcome run(std::vector<std::string> args) {
        args.insert(args.begin(), "win32setup");
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int status = runMain(args);
        return {status, testing::internal::GetCapturedStdout(), testing::internal::GetCapturedStderr()};
    }
    // Number of recorded calls to one platform function during the run.
    size_t count(const std::string& name) { return recordedCalls({name}).size(); }

    // Static so the fakes, which capture nothing, can still store into them.
    static gdiplusStartupInput startupInput;
    static guid encoder;
    fs::path dir;
};
gdiplusStartupInput EntryTest::startupInput;
guid EntryTest::encoder;

// A bad flag gives status 2 and a usage message, and help gives status 0 with usage on standard
// error; rfind with position 0 tests that the text starts with the prefix.
TEST_F(EntryTest, CommandLineErrorsAndHelpNeverStartGdiplus) {
    auto r = run({"-x"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind("flag provided but not defined: -x\nUsage of win32setup:\n", 0), 0u) << r.err;
    r = run({"-h"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err.rfind("Usage of win32setup:\n", 0), 0u);
    EXPECT_TRUE(r.out.empty());
    // An empty log means argument parsing finishes before any platform call, GDI+ startup
    // included.
    EXPECT_TRUE(recordedCalls().empty());
}

TEST_F(EntryTest, CaptureStartsAndShutsDownGdiplusOnce) {
    const std::string path = (dir / "a.png").string();
    const auto r = run({"-shot", path, "-dryrun", "-selftest"});
    EXPECT_EQ(r.status, 0);
    // Even with the self-test flag given, a capture prints only its own line.
    EXPECT_EQ(r.out, "SHOT written: " + path + "\n");  // and no self-test line
    EXPECT_TRUE(r.err.empty());
    EXPECT_TRUE(dryRun);
    // The shutdown receives 1804, the token that the startup fake returned as 0x70C.
    EXPECT_EQ(recordedCalls({"GdiplusStartup", "GdiplusShutdown"}),
              (std::vector<std::string>{"GdiplusStartup(&, &, null)", "GdiplusShutdown(1804)"}));
    EXPECT_EQ(startupInput.GdiplusVersion, 1u);
    EXPECT_EQ(startupInput.DebugEventCallback, 0u);
    EXPECT_EQ(startupInput.SuppressBackgroundThread, 0);
    EXPECT_EQ(startupInput.SuppressExternalCodecs, 0);
    // The PNG encoder by its class identifier.
    EXPECT_EQ(encoder.Data1, 0x557CF406u);
    EXPECT_EQ(encoder.Data2, 0x1A04u);
    EXPECT_EQ(encoder.Data3, 0x11D3u);
    // The last eight bytes of the identifier are compared as a block.
    const uint8_t tail[8] = {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E};
    EXPECT_EQ(0, memcmp(encoder.Data4, tail, 8));
    // A capture never creates a window.
    EXPECT_EQ(count("CreateWindowExW"), 0u);
}

// The slide pictures and the logo are each allocated with their embedded size, in that order,
// before the first device context is taken.
TEST_F(EntryTest, PicturesAreDecodedInOrderBeforeTheFrame) {
    const std::string path = (dir / "a.png").string();
    run({"-shot", path});
    const auto calls = recordedCalls({"GlobalAlloc", "GetDC"});
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0], "GlobalAlloc(2, " + std::to_string(slideJpegA.size) + ")");
    EXPECT_EQ(calls[1], "GlobalAlloc(2, " + std::to_string(slideJpegB.size) + ")");
    EXPECT_EQ(calls[2], "GlobalAlloc(2, " + std::to_string(logoPng.size) + ")");
    EXPECT_EQ(calls[3], "GetDC(0)");
}

TEST_F(EntryTest, ShotMakesAndReleasesItsSurfaceInOrder) {
    const std::string path = (dir / "b.png").string();
    run({"-shot", path});
    // The handles follow from the fakes: 208 is 0xD0 from GetDC, 209 is 0xD1, 177 is the bitmap
    // 0xB1, 26 is the image 0x1A, and 176 is the object 0xB0 restored before the bitmap is
    // deleted.
    const std::vector<std::string> want = {
        "GetDC(0)",
        "CreateCompatibleDC(208)",
        "CreateCompatibleBitmap(208, 720, 618)",
        "SelectObject(209, 177)",
        "GdipCreateBitmapFromHBITMAP(177, 0, &)",
        "GdipSaveImageToFile(26, \"" + path + "\", &, null)",
        "GdipDisposeImage(26)",
        "SelectObject(209, 176)",
        "DeleteObject(177)",
        "DeleteDC(209)",
        "ReleaseDC(0, 208)",
    };
    const auto calls = recordedCalls({"GetDC", "CreateCompatibleDC", "CreateCompatibleBitmap", "SelectObject",
                                      "GdipCreateBitmapFromHBITMAP", "GdipSaveImageToFile", "GdipDisposeImage",
                                      "DeleteObject", "DeleteDC", "ReleaseDC"});
    // The frame in between selects and deletes fonts and regions of its own;
    // with the default fakes those handles are all 0.
    std::vector<std::string> own;
    // Drops the frame's own selections and deletions of null handles and keeps only the surface's
    // calls.
    for (const auto& c : calls)
        if (c != "SelectObject(209, 0)" && c != "DeleteObject(0)") own.push_back(c);
    EXPECT_EQ(own, want);
}

TEST_F(EntryTest, CaptureThatCannotBeWrittenFailsLoudly) {
    struct row {
        const char* name;
        int32_t convertStatus;
        gpImage image;
        int32_t saveStatus;
        bool writes;
        const char* cause;
    };
    // Each row pairs a conversion or save status with a word that must appear in the error; in the
    // last row the save reports success but the fake writes no file, so only the existence check
    // can catch it.
    const row rows[] = {
        {"no folder", 0, 0x1A, 7, false, "Win32Error"},
        {"access denied", 0, 0x1A, 12, false, "AccessDenied"},
        {"no conversion", 1, 0, 0, false, "converted"},
        {"saved but absent", 0, 0x1A, 0, false, "not there"},
    };
    for (const row& r : rows) {
        SetUp();
        // Static because the captureless fakes below cannot capture the loop variable.
        static row current;
        current = r;
        fakes.GdipCreateBitmapFromHBITMAP = [](hGdiObj, hGdiObj, gpImage* image) {
            *image = current.image;
            return current.convertStatus;
        };
        fakes.GdipSaveImageToFile = [](gpImage, const char16_t*, const guid*, const void*) {
            return current.saveStatus;
        };
        // The "missing" folder is never created, so no row can leave a file behind at this path.
        const std::string path = (dir / "missing" / "x.png").string();
        const auto out = run({"-shot", path});
        EXPECT_EQ(out.status, 1) << r.name;
        EXPECT_EQ(out.out, "") << r.name;
        EXPECT_NE(out.err.find(path), std::string::npos) << r.name << ": " << out.err;
        EXPECT_NE(out.err.find(r.cause), std::string::npos) << r.name << ": " << out.err;
        // The whole error is a single line that names the path and the cause.
        EXPECT_EQ(std::count(out.err.begin(), out.err.end(), '\n'), 1) << r.name;
        // The surface is still released and GDI+ still shut down.
        EXPECT_EQ(count("ReleaseDC"), 1u) << r.name;
        EXPECT_EQ(count("GdiplusShutdown"), 1u) << r.name;
        // Disposal is checked only for rows where conversion produced an image.
        if (r.image) EXPECT_EQ(count("GdipDisposeImage"), 1u) << r.name;
    }
}

TEST_F(EntryTest, CaptureSeedsTheStoreFromTheOptions) {
    struct row {
        std::vector<std::string> args;
        std::string state, status;
        int32_t progress, hover;
        bool sliding;
        double slideT;
        size_t buttons;
    };
    // A state outside the known ones, such as "Done", is stored as given but keeps the welcome
    // status text and gets no buttons. Installing sets progress to 45 and also has no buttons. Any
    // slide position of zero or more turns sliding on, while negative and NaN values leave it off.
    const row rows[] = {
        {{}, "welcome", "Ready to install", 0, -1, false, 0, 2},
        {{"-state", "installing"}, "installing", "Copying files\xE2\x80\xA6", 45, -1, false, 0, 0},
        {{"-state", "done"}, "done", "Orvenly was installed successfully.", 0, -1, false, 0, 2},
        {{"-state", "error"}, "error", "The installation could not be completed.", 0, -1, false, 0, 2},
        {{"-state", "Done", "-hover", "1"}, "Done", "Ready to install", 0, 1, false, 0, 0},
        {{"-hover", "5", "-slidep", "0.5"}, "welcome", "Ready to install", 0, 5, true, 0.5, 2},
        {{"-slidep", "0"}, "welcome", "Ready to install", 0, -1, true, 0, 2},
        {{"-slidep", "2"}, "welcome", "Ready to install", 0, -1, true, 2, 2},  // not clamped
        {{"-slidep", "-0.5"}, "welcome", "Ready to install", 0, -1, false, 0, 2},
        {{"-slidep", "nan"}, "welcome", "Ready to install", 0, -1, false, 0, 2},
    };
    for (const row& r : rows) {
        SetUp();
        std::vector<std::string> args = {"-shot", (dir / "s.png").string()};
        args.insert(args.end(), r.args.begin(), r.args.end());
        EXPECT_EQ(run(args).status, 0);
        // The store is read under the same lock the program uses.
        std::lock_guard<std::mutex> lock(uiMu);
        const std::string what = ::testing::PrintToString(r.args);
        EXPECT_EQ(store.curState, r.state) << what;
        EXPECT_EQ(store.statusText, r.status) << what;
        EXPECT_EQ(store.progress, r.progress) << what;
        EXPECT_EQ(store.hoverIdx, r.hover) << what;
        EXPECT_EQ(store.sliding, r.sliding) << what;
        EXPECT_EQ(store.slideT, r.slideT) << what;
        EXPECT_EQ(store.slideIdx, 0) << what;
        EXPECT_EQ(store.dwellTicks, 0) << what;
        EXPECT_EQ(store.buttons.size(), r.buttons) << what;
    }
}

TEST_F(EntryTest, SelfTestPassReportsPaintsAndIcons) {
    fakes.CreateWindowExW = [](uint32_t, const char16_t*, const char16_t*, uint32_t, int32_t, int32_t, int32_t,
                               int32_t, hWnd, uintptr_t, hModule, void*) { return hWnd(0x51); };
    fakes.RegisterClassExW = [](const wndClassExW*) { return uint16_t(1); };
    // Each update adds 57 paints, which the PASS line then reports.
    fakes.UpdateWindow = [](hWnd) {
        paintCount += 57;
        return int32_t(1);
    };
    // Only the 16-pixel request fails, so the report shows the big icon loaded and the small one
    // not.
    fakes.LoadImageW = [](hModule, uintptr_t, uint32_t, int32_t cx, int32_t, uint32_t) {
        return uintptr_t(cx == 16 ? 0 : 0xB1);  // the small icon fails to load
    };
    const auto r = run({"-selftest"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "SELFTEST: PASS \xE2\x80\x94 native Win32 window rendered (57 paints), no crash. icon big=true "
              "small=false\n");
    EXPECT_EQ(count("GdiplusShutdown"), 1u);
}

TEST_F(EntryTest, WindowModeWithoutSelfTestPrintsNothing) {
    fakes.CreateWindowExW = [](uint32_t, const char16_t*, const char16_t*, uint32_t, int32_t, int32_t, int32_t,
                               int32_t, hWnd, uintptr_t, hModule, void*) { return hWnd(0x51); };
    fakes.RegisterClassExW = [](const wndClassExW*) { return uint16_t(1); };
    const auto r = run({"-dryrun"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(count("GdiplusShutdown"), 1u);
    // A window that cannot be made ends the run at once with status 1,
    // instead of waiting in a loop that nothing could end.
    SetUp();
    const auto failed = run({});
    EXPECT_EQ(failed.status, 1);
    // The message loop is never entered.
    EXPECT_EQ(count("GetMessageW"), 0u);
    EXPECT_EQ(count("GdiplusShutdown"), 1u);
}

TEST_F(EntryTest, SelfTestFailureEndsTheProcessWithStatusOne) {
    // The threadsafe style starts the test binary again for each death-test child, which is why
    // the temporary folder is named after the test.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The window is made but never paints.
    fakes.CreateWindowExW = [](uint32_t, const char16_t*, const char16_t*, uint32_t, int32_t, int32_t, int32_t,
                               int32_t, hWnd, uintptr_t, hModule, void*) { return hWnd(0x51); };
    fakes.RegisterClassExW = [](const wndClassExW*) { return uint16_t(1); };
    // The window exists but the paint count stays 0, so the self-test fails and the process exits
    // with 1.
    EXPECT_EXIT(runMain({"win32setup", "-selftest"}), ::testing::ExitedWithCode(1), "");
    // No window at all: the same FAIL line and status.
    resetPlatformFakes();
    // An empty regular expression accepts any text on standard error.
    EXPECT_EXIT(runMain({"win32setup", "-selftest"}), ::testing::ExitedWithCode(1), "");
}

TEST_F(EntryTest, SelfTestFailureLine) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Standard output of the dying child goes to a file we read afterwards.
    const std::string file = (dir / "out.txt").string();
    EXPECT_EXIT(
        {
            std::fflush(stdout);  // what the child printed before stays out of the file
            const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(fd, STDOUT_FILENO);
            runMain({"win32setup", "-selftest"});
        },
        ::testing::ExitedWithCode(1), "");
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The dash is written as its UTF-8 bytes.
    EXPECT_EQ(text, "SELFTEST: FAIL \xE2\x80\x94 the window never painted.\n");
}

// A regular file and a link to one count as existing. Folders, links to folders, dangling links,
// missing paths, the empty string and a path below a file do not.
TEST_F(EntryTest, FileExists) {
    std::ofstream(dir / "file") << "x";
    fs::create_directory(dir / "folder");
    fs::create_symlink(dir / "file", dir / "link");
    fs::create_symlink(dir / "nowhere", dir / "dangling");
    fs::create_directory_symlink(dir / "folder", dir / "folderlink");
    struct row {
        std::string path;
        bool want;
    };
    const row rows[] = {
        {(dir / "file").string(), true},      {(dir / "link").string(), true},
        {(dir / "folder").string(), false},   {(dir / "folderlink").string(), false},
        {(dir / "dangling").string(), false}, {(dir / "missing").string(), false},
        {"", false},                          {(dir / "file" / "below").string(), false},
        {std::string("a\0b", 3), false},
    };
    // The path is printed with any failure so the failing row can be found.
    for (const row& r : rows) EXPECT_EQ(fileExists(r.path), r.want) << r.path;
}

// A given option wins unchanged; otherwise the setup file is looked for in the executable's
// folder, and an empty result means none was found.
TEST_F(EntryTest, ResolveSetup) {
    const std::string exe = (dir / "bin" / "win32setup.exe").string();
    fs::create_directories(dir / "bin");
    // An option is returned unchanged, whether or not the file exists.
    EXPECT_EQ(resolveSetupBeside("/nowhere/Setup.exe", exe), "/nowhere/Setup.exe");
    // Nothing beside the executable and no fixed path on this machine.
    EXPECT_EQ(resolveSetupBeside("", exe), "");
    EXPECT_EQ(resolveSetupBeside("", ""), "");
    // A folder of that name is passed over.
    fs::create_directory(dir / "bin" / "Orvenly-Setup.exe");
    EXPECT_EQ(resolveSetupBeside("", exe), "");
    fs::remove(dir / "bin" / "Orvenly-Setup.exe");
    // A file beside the executable, joined with one separator.
    std::ofstream(dir / "bin" / "Orvenly-Setup.exe") << "MZ";
    EXPECT_EQ(resolveSetupBeside("", exe), (dir / "bin" / "Orvenly-Setup.exe").string());
    // A "." component in the executable path still yields the same joined path.
    EXPECT_EQ(resolveSetupBeside("", (dir / "bin" / "." / "win32setup.exe").string()),
              (dir / "bin" / "Orvenly-Setup.exe").string());
}

// An empty value for the option resolves exactly as if the option were absent, while a path that
// does not exist is kept as given.
TEST_F(EntryTest, EmptySetupOptionBehavesAsNotGiven) {
    const std::string path = (dir / "c.png").string();
    run({"-setup=", "-shot", path});
    EXPECT_EQ(setupPath, resolveSetup(""));
    run({"-setup", "/no/such/file.exe", "-shot", path});
    EXPECT_EQ(setupPath, "/no/such/file.exe");
}

}  // namespace
