// The installation module: extraction into a private temporary folder, the
// elevated run, the install job with its creeping progress, the install
// location lookup and the launch of the installed application.
//
// The Windows calls of the extraction are carried out by the fakes on the
// real file system of a scratch temporary directory, so what ends up on disk
// (and what is left behind) is checked as it is.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "assets.h"
#include "fake_platform.h"
#include "install.h"
#include "screen.h"
#include "text.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Drives the install module through fakes of the Windows calls: extracting an embedded package
// into a fresh folder under a per-test temporary directory, the elevated start and its exit code,
// the install job with its progress bar, the registry lookup of the install folder and the app
// launch. The fixture points TMPDIR at a scratch folder and resets the fakes, program state, creep
// clock and event log for every test and table row. finishRun must follow any run that started a
// creep task, so that thread is gone before the fakes change. Repaints become strings in a shared
// event log, and a probe hands out creep ticks on demand, so each test compares one exact
// sequence.
const std::string switches = "/VERYSILENT /SUPPRESSMSGBOXES /NORESTART /NOCANCEL";
// Status shown while the package runs; startFromInstallingScreen seeds the log with it, so a
// repaint that keeps it is logged as a progress step.
const std::string copying = "Copying files\xE2\x80\xA6";
// End text of a dry run, expected right after the last bar step.
const std::string preview = "Orvenly is ready. (Preview \xE2\x80\x94 nothing was written.)";
// End text after the package exits with code 0.
const std::string installed = "Orvenly was installed successfully.";
// Key the install-location fakes insist on, opened under HKEY_LOCAL_MACHINE in either view.
const std::u16string uninstallKey =
    u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{7E2C9A1B-4D3F-4E6A-9C2D-1A2B3C4D5E6F}_is1";

// Checked as a bit of the share mode passed for the folder hold.
constexpr uint32_t FILE_SHARE_DELETE = 0x4;
// Disposition that makes the fake open with O_EXCL, so an existing file fails instead of being
// reused.
constexpr uint32_t CREATE_NEW = 1;
// Marks a directory open; the fakes use it to tell the folder hold from the package file.
constexpr uint32_t FILE_FLAG_BACKUP_SEMANTICS = 0x02000000;
// All bits set; the CreateFileW fakes return it on failure.
constexpr uintptr_t INVALID_HANDLE = ~uintptr_t(0);
// Process handles such as 77 lie below this value, so CloseHandle closes a descriptor only for
// values at or above it.
constexpr uintptr_t fdBase = 0x100000;  // fake file handles are fdBase + descriptor
// Process handle given out by the ShellExecuteExW fakes; recorded calls show it as 77.
constexpr hProcessHandle processHandle = 77;
// Last-error codes the fakes store for failed writes and for refused folders or opens.
constexpr uint32_t ERROR_DISK_FULL = 112;
constexpr uint32_t ERROR_ACCESS_DENIED = 5;

// --- What the screen went through ------------------------------------------------------
// Every repaint request is turned into one event: "<state>: <status>" when
// the state or the status changed since the last one, else "progress <n>".
// Pauses of the job add "sleep <ms>".

std::mutex eventMu;
// Holds repaints and pauses in the order they happened, whether they came from the job thread or
// the creep thread.
std::vector<std::string> events;           // guarded by eventMu
// State and status of the last logged change; a repaint matching both is logged as a progress
// step.
std::string lastState, lastStatus;         // guarded by eventMu
// Set by the ShellExecuteExW fake from lpDirectory, so the end snapshot can check whether the
// extracted folder still exists.
std::string packageDir;                    // guarded by eventMu: folder of the started package
// Records, at the first end state, whether the creep task had been told to stop and whether the
// package folder was still on disk.
struct finalSnapshot {
    bool seen = false;
    bool stopGiven = false;
    bool folderPresent = false;
};
finalSnapshot atFinal;  // guarded by eventMu: taken at the first change to "done" or "error"

// Locks eventMu, since pauses are logged from the job thread while repaints may come from the
// creep thread.
void addEvent(const std::string& e) {
    std::lock_guard<std::mutex> lock(eventMu);
    events.push_back(e);
}

// Returns a copy, so the caller compares it after the lock is dropped.
std::vector<std::string> takeEvents() {
    std::lock_guard<std::mutex> lock(eventMu);
    return events;
}

// Replaces installSleep in tests: logs the pause in milliseconds without waiting, for example
// "sleep 80" between dry-run steps.
void recordSleep(std::chrono::milliseconds ms) { addEvent("sleep " + std::to_string(ms.count())); }

// --- The creep task's clock ------------------------------------------------------------
// Delivers `ticksLeft` ticks at once, then blocks on the real signal.

struct creepProbe {
    // Guards every field below; cv lets the test thread wait for the creep thread to reach a
    // point.
    std::mutex mu;
    std::condition_variable cv;
    // Each probeWait call made while this is positive spends one and returns false, a tick, at
    // once.
    int ticksLeft = 0;
    // Last stop signal passed to probeWait; the end snapshot reads it to learn whether the job
    // gave the stop.
    stopSignal* signal = nullptr;
    bool blockAfterTicks = true;  // else report the signal once the ticks are used up
    bool waiting = false;         // blocked on the signal
    bool ended = false;           // the signal came
    // Deadline of every call, used to check the creep period and to show that dry runs and runs
    // without a package start no creep task.
    std::vector<std::chrono::steady_clock::time_point> deadlines;
};
// Allocated once and never destroyed, so it outlives any creep thread at program exit; freshRun
// resets its fields for each run.
creepProbe& probe = *new creepProbe();

// Creep clock for tests, returning false for a tick and true for the stop. It records each
// deadline and the signal and spends ticks while any are left. After that it either reports the
// stop at once or marks itself waiting and blocks on the real waitTickOrStop. The one-hour
// deadline means only the signal ends that wait within a test.
bool probeWait(stopSignal& stop, std::chrono::steady_clock::time_point deadline) {
    {
        std::lock_guard<std::mutex> lock(probe.mu);
        probe.deadlines.push_back(deadline);
        probe.signal = &stop;
        if (probe.ticksLeft > 0) {
            --probe.ticksLeft;
            return false;
        }
        // With blockAfterTicks off, the call after the last tick ends the task, so creepProgress
        // can run to its end on the calling thread.
        if (!probe.blockAfterTicks) return true;
        probe.waiting = true;
    }
    // Notified after the lock is released; waitProbe then sees waiting set.
    probe.cv.notify_all();
    const bool stopped = waitTickOrStop(stop, std::chrono::steady_clock::now() + 1h);
    {
        std::lock_guard<std::mutex> lock(probe.mu);
        // ended tells finishRun the task has left its wait, so its fakes may be replaced.
        probe.ended = true;
    }
    probe.cv.notify_all();
    return stopped;
}

// Waits up to 10 s for the predicate under probe.mu; false means the creep thread never got there,
// and the caller reports it instead of hanging.
template <typename Pred>
bool waitProbe(Pred pred) {
    std::unique_lock<std::mutex> lock(probe.mu);
    return probe.cv.wait_for(lock, 10s, pred);
}

// Reads given under the signal's own mutex.
bool stopGiven(stopSignal& s) {
    std::lock_guard<std::mutex> lock(s.mu);
    return s.given;
}

// Stands for a package that keeps running until the creep task waits for
// its next tick.
void packageRunsUntilCreepWaits() {
    // Called from inside a package fake, it holds the package until the creep thread blocks. All
    // ticks handed out are therefore logged before the package returns, which fixes the event
    // order.
    EXPECT_TRUE(waitProbe([] { return probe.waiting; })) << "the creep task never started waiting";
}

// --- Fake file system --------------------------------------------------------------------

uint32_t lastError = 0;
// Only its address matters: the descriptor fake hands it out, and the test expects LocalFree with
// that same address.
int fakeDescriptor;  // stands for the security descriptor the system would allocate

// Every handle the CreateFileW fake gave out that CloseHandle has not taken back; never destroyed,
// like the probe.
std::set<uintptr_t>& openHandles = *new std::set<uintptr_t>();

// A null pointer becomes the empty string, so unused fields of a start record read as "".
std::string u8(const char16_t* s) { return s ? toUtf8(s) : std::string(); }

// Backs the extraction calls with the POSIX file system under TMPDIR; GetLastError reports
// whatever the last failing fake stored in lastError.
void installFileFakes() {
    fakes.GetLastError = [] { return lastError; };
    // Always succeeds and hands out fakeDescriptor's address.
    fakes.ConvertStringSecurityDescriptorToSecurityDescriptorW = [](const char16_t*, uint32_t, void** d, uint32_t*) {
        *d = &fakeDescriptor;
        return 1;
    };
    // Fills the buffer from random_device, so each run gets a fresh folder name; 1 means success.
    fakes.SystemFunction036 = [](void* buffer, uint32_t n) -> uint8_t {
        static std::random_device rd;
        for (uint32_t i = 0; i < n; ++i) static_cast<uint8_t*>(buffer)[i] = static_cast<uint8_t>(rd());
        return 1;
    };
    // Creates the folder with mode 0700. An existing path sets 183, which the code under test
    // retries with a new name (see the taken-name test); any other failure sets
    // ERROR_ACCESS_DENIED.
    fakes.CreateDirectoryW = [](const char16_t* path, securityAttributes*) -> int32_t {
        if (::mkdir(u8(path).c_str(), 0700) == 0) return 1;
        lastError = errno == EEXIST ? 183 : ERROR_ACCESS_DENIED;
        return 0;
    };
    fakes.CreateFileW = [](const char16_t* path, uint32_t, uint32_t, securityAttributes*, uint32_t disposition,
                           uint32_t flags, uintptr_t) -> uintptr_t {
        // A directory open becomes a read-only O_DIRECTORY descriptor. Any other open creates or
        // truncates a file; with CREATE_NEW it fails on an existing file, with 80.
        const int fd = (flags & FILE_FLAG_BACKUP_SEMANTICS)
                           ? ::open(u8(path).c_str(), O_RDONLY | O_DIRECTORY)
                           : ::open(u8(path).c_str(), O_WRONLY | O_CREAT | (disposition == CREATE_NEW ? O_EXCL : O_TRUNC), 0644);
        if (fd < 0) {
            lastError = errno == EEXIST ? 80 : ERROR_ACCESS_DENIED;
            return INVALID_HANDLE;
        }
        // The handle is the descriptor plus fdBase, tracked until CloseHandle.
        openHandles.insert(fdBase + fd);
        return fdBase + fd;
    };
    fakes.WriteFile = [](uintptr_t h, const void* data, uint32_t size, uint32_t* written, void*) -> int32_t {
        // Writes at most size bytes and reports how many; a failed write becomes ERROR_DISK_FULL.
        const ssize_t n = ::write(static_cast<int>(h - fdBase), data, size);
        if (n < 0) {
            lastError = ERROR_DISK_FULL;
            return 0;
        }
        *written = static_cast<uint32_t>(n);
        return 1;
    };
    fakes.CloseHandle = [](hProcessHandle h) -> int32_t {
        // Only values at or above fdBase are descriptors. Each must be erased from openHandles
        // exactly once, which flags a second close of the same handle.
        if (h >= fdBase) {
            EXPECT_EQ(openHandles.erase(h), 1u) << "closed twice or never opened: " << h;
            ::close(static_cast<int>(h - fdBase));
        }
        return 1;
    };
}

// Lists the entries whose names begin with orv-setup-, the prefix of the extraction folder.
std::vector<fs::path> setupFolders(const fs::path& tmp) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(tmp))
        if (e.path().filename().string().rfind("orv-setup-", 0) == 0) out.push_back(e.path());
    return out;
}

// Reads the whole file in binary mode, so no bytes are translated.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Bytes that differ from their neighbours and from any shifted copy, so a
// chunk written twice, skipped or out of place shows.
std::vector<uint8_t> makePayload(size_t n) {
    // Xorshift32 with shifts 13, 17 and 5 from a fixed seed; each byte is the low 8 bits of the
    // next state, so the payload is the same on every run.
    std::vector<uint8_t> v(n);
    uint32_t x = 0x12345678;
    for (size_t i = 0; i < n; ++i) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        v[i] = static_cast<uint8_t>(x);
    }
    return v;
}

// --- Fixture -----------------------------------------------------------------------------------

class InstallTest : public ::testing::Test {
protected:
    // Named after the process id and a counter, so test processes and successive tests never share
    // it.
    fs::path tmp;  // the temporary directory as the code under test sees it
    // Owns the bytes setupPayload points at; it must outlive every run that reads the package.
    std::vector<uint8_t> payload;

    // temp_directory_path is read before TMPDIR changes, so tmp lies inside the original temporary
    // directory; the old TMPDIR and the embedded package are saved for TearDown.
    void SetUp() override {
        savedPayload = setupPayload;
        const char* old = std::getenv("TMPDIR");
        hadTmpdir = old != nullptr;
        if (old) oldTmpdir = old;
        static int counter = 0;
        tmp = fs::temp_directory_path() /
              ("orv-install-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        // Removes leftovers from an earlier process that had the same id and counter.
        fs::remove_all(tmp);
        fs::create_directories(tmp);
        ::setenv("TMPDIR", tmp.c_str(), 1);
        freshRun();
    }

    // finishRun comes first, so a live creep thread has ended before the real sleep and wait
    // functions return and the scratch folder is removed.
    void TearDown() override {
        finishRun();
        setupPayload = savedPayload;
        installSleep = sleepFor;
        creepWait = waitTickOrStop;
        if (hadTmpdir)
            ::setenv("TMPDIR", oldTmpdir.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        // The error_code overload ignores removal errors, so TearDown never throws.
        std::error_code ec;
        fs::remove_all(tmp, ec);
    }

    // Fresh fakes, store, clock and event log, for each test and each row of
    // a table.
    void freshRun() {
        // The platform fakes are reset before installFileFakes builds on them; a test that wraps a
        // fake does so after this call and captures these versions.
        resetPlatformFakes();
        resetProgramState();
        // No package unless a test calls embed.
        setupPayload = {nullptr, 0};
        // Pauses are logged and creep ticks come from the probe instead of real time.
        installSleep = recordSleep;
        creepWait = probeWait;
        {
            std::lock_guard<std::mutex> lock(probe.mu);
            probe.ticksLeft = 0;
            probe.blockAfterTicks = true;
            probe.signal = nullptr;
            probe.waiting = probe.ended = false;
            probe.deadlines.clear();
        }
        {
            std::lock_guard<std::mutex> lock(eventMu);
            events.clear();
            packageDir.clear();
            atFinal = {};
        }
        // Descriptors still open are dropped from the set here without closing them; finishRun
        // closes them at the end of each run.
        openHandles.clear();
        lastError = 0;
        installFileFakes();
    }

    // A creep task that was started must be gone before its fakes are
    // replaced; no file handle may outlive the run.
    void finishRun() {
        bool started;
        {
            std::lock_guard<std::mutex> lock(probe.mu);
            started = probe.waiting;
        }
        // Only a task that reached its blocking wait is awaited; the job gives it the stop, and
        // ended shows it returned.
        if (started) {
            EXPECT_TRUE(waitProbe([] { return probe.ended; })) << "the creep task never stopped";
        }
        // Checked before closing, so a handle the code under test left open fails the test; the
        // leftover descriptors are then closed so the next row starts clean.
        EXPECT_TRUE(openHandles.empty()) << openHandles.size() << " file handle(s) left open";
        for (uintptr_t h : openHandles) ::close(static_cast<int>(h - fdBase));
        openHandles.clear();
    }

    // Embeds a pseudo-random package of n bytes; tests pick sizes around 4194304 bytes, the size
    // above which a package counts.
    void embed(size_t n) {
        payload = makePayload(n);
        setupPayload = {payload.data(), payload.size()};
    }

    // The store as doInstall leaves it, then a window to post repaint
    // requests to, each of which becomes an event.
    void startFromInstallingScreen() {
        // Puts the store where doInstall leaves it and seeds lastState and lastStatus to match, so
        // the job's first repaint logs as a progress step, for example "progress 5".
        gotoState("installing", copying);
        {
            std::lock_guard<std::mutex> lock(eventMu);
            lastState = "installing";
            lastStatus = copying;
        }
        // A non-zero window makes the job post repaints; the fake ignores its arguments and reads
        // the store.
        mainWnd = 7;
        // Runs on whichever thread posts. It copies the store under uiMu and then logs under
        // eventMu; the first change to done or error also snapshots the stop signal and the
        // package folder.
        fakes.PostMessageW = [](hWnd, uint32_t, uintptr_t, intptr_t) -> int32_t {
            std::string state, status;
            int32_t progress;
            {
                std::lock_guard<std::mutex> lock(uiMu);
                state = store.curState, status = store.statusText, progress = store.progress;
            }
            std::lock_guard<std::mutex> lock(eventMu);
            if (state != lastState || status != lastStatus) {
                events.push_back(state + ": " + status);
                if ((state == "done" || state == "error") && !atFinal.seen) {
                    atFinal.seen = true;
                    {
                        // probe.mu is taken while eventMu is held; probeWait takes only probe.mu,
                        // so the two locks are never taken in reverse order.
                        std::lock_guard<std::mutex> p(probe.mu);
                        atFinal.stopGiven = probe.signal && stopGiven(*probe.signal);
                    }
                    // An empty packageDir means nothing was started, which counts as no folder.
                    atFinal.folderPresent = !packageDir.empty() && fs::exists(packageDir);
                }
                lastState = state, lastStatus = status;
            } else {
                events.push_back("progress " + std::to_string(progress));
            }
            return 1;
        };
    }

private:
    // Package embedded before the test; TearDown puts it back.
    byteView savedPayload{};
    bool hadTmpdir = false;
    std::string oldTmpdir;
};

// --- Extraction ------------------------------------------------------------------------------

TEST_F(InstallTest, PackageCountsOnlyAboveFourMebibytes) {
    // A package of exactly 4194304 bytes (4 MiB) does not count. With or without an external path,
    // the path comes back unchanged, no folder or file is made and cleanup does nothing visible.
    for (const std::string external : {"", "C:\\dist\\Orvenly-Setup.exe"}) {
        embed(4194304);
        setupFile f = materializeSetup(external);
        EXPECT_FALSE(f.error);
        EXPECT_EQ(f.path, external) << "without a package the external path is run unchanged";
        f.cleanup();
        EXPECT_TRUE(recordedCalls({"CreateDirectoryW", "CreateFileW"}).empty());
        EXPECT_TRUE(setupFolders(tmp).empty());
    }

    // One byte more makes it a package, written into a new folder directly under tmp whose name is
    // orv-setup- followed by 32 lowercase hex digits; the external path is not returned.
    embed(4194305);
    setupFile f = materializeSetup("C:\\dist\\Orvenly-Setup.exe");
    ASSERT_FALSE(f.error) << *f.error;
    const fs::path file = f.path;
    EXPECT_EQ(file.filename(), "Orvenly-Setup.exe");
    EXPECT_EQ(file.parent_path().parent_path(), tmp);
    const std::string folder = file.parent_path().filename().string();
    ASSERT_EQ(folder.size(), std::string("orv-setup-").size() + 32) << folder;
    EXPECT_EQ(folder.rfind("orv-setup-", 0), 0u);
    // The search starts at 10, the length of the prefix.
    EXPECT_EQ(folder.find_first_not_of("0123456789abcdef", 10), std::string::npos) << folder;
    EXPECT_EQ(readFile(file), std::string(payload.begin(), payload.end())) << "the file must hold the package byte for byte";
    f.cleanup();
    // Cleanup removes the whole folder, not just the file.
    EXPECT_FALSE(fs::exists(file.parent_path()));
}

// Wraps the folder, open and close fakes to capture the security attributes, the share modes and
// the moment the hold is released, then checks the order of the five calls that make the folder
// and the file.
TEST_F(InstallTest, FolderIsProtectedFromItsCreationAndHeldUntilCleanup) {
    embed(4194305);
    securityAttributes seen{};
    // Each wrapper keeps the previous fake in its capture and forwards to it, so the work on disk
    // still happens.
    fakes.CreateDirectoryW = [&, mk = fakes.CreateDirectoryW](const char16_t* p, securityAttributes* sa) {
        if (sa) seen = *sa;
        return mk(p, sa);
    };
    uint32_t holdShare = 0, holdFlags = 0, fileDisposition = 0, fileShare = 0xFF;
    uintptr_t hold = 0;
    fakes.CreateFileW = [&, open = fakes.CreateFileW](const char16_t* p, uint32_t a, uint32_t s, securityAttributes* sa,
                                                      uint32_t d, uint32_t fl, uintptr_t t) {
        const uintptr_t h = open(p, a, s, sa, d, fl, t);
        if (fl & FILE_FLAG_BACKUP_SEMANTICS) {
            holdShare = s, holdFlags = fl, hold = h;
        } else {
            fileDisposition = d, fileShare = s;
        }
        return h;
    };
    // Filled after materializeSetup returns; the hold is closed only in cleanup, by which time dir
    // is set.
    std::string dir;
    bool folderThereWhenReleased = false;
    fakes.CloseHandle = [&, close = fakes.CloseHandle](hProcessHandle h) {
        if (h == hold) folderThereWhenReleased = fs::exists(dir);
        return close(h);
    };

    setupFile f = materializeSetup("");
    ASSERT_FALSE(f.error) << *f.error;
    dir = fs::path(f.path).parent_path().string();
    // The recorded LocalFree argument is the address printed as a number, so the expected string
    // is built the same way.
    const std::string descriptor = std::to_string(reinterpret_cast<uintptr_t>(&fakeDescriptor));
    const std::vector<std::string> calls = recordedCalls(
        {"ConvertStringSecurityDescriptorToSecurityDescriptorW", "CreateDirectoryW", "LocalFree", "CreateFileW"});
    // Exactly five calls: one descriptor, one folder, one free and two opens, so there are no
    // retries and no second descriptor.
    ASSERT_EQ(calls.size(), 5u);
    // Owner Administrators, full control for Administrators and SYSTEM
    // inherited by the file, nothing inherited from the temporary directory.
    EXPECT_EQ(calls[0],
              "ConvertStringSecurityDescriptorToSecurityDescriptorW(\"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)\", 1, &, null)");
    EXPECT_EQ(calls[1], "CreateDirectoryW(\"" + dir + "\", &)");
    // The descriptor is freed right after the folder exists, before any file is opened.
    EXPECT_EQ(calls[2], "LocalFree(" + descriptor + ")");
    EXPECT_EQ(calls[3].rfind("CreateFileW(\"" + dir + "\", ", 0), 0u) << "the folder is held before the file is made";
    EXPECT_EQ(calls[4].rfind("CreateFileW(\"" + f.path + "\", ", 0), 0u);
    EXPECT_EQ(seen.nLength, sizeof(securityAttributes));
    EXPECT_EQ(seen.lpSecurityDescriptor, &fakeDescriptor);
    EXPECT_EQ(seen.bInheritHandle, 0);
    // Nobody may rename the held folder away; the package file is new, never
    // one found in place, and nobody writes to it beside us.
    EXPECT_EQ(holdShare & FILE_SHARE_DELETE, 0u);
    EXPECT_NE(holdFlags & FILE_FLAG_BACKUP_SEMANTICS, 0u);
    EXPECT_EQ(fileDisposition, CREATE_NEW);
    EXPECT_EQ(fileShare, 0u);

    // The package file's own handle is already closed once it is written.
    EXPECT_EQ(openHandles, std::set<uintptr_t>{hold}) << "only the hold stays open until cleanup";
    f.cleanup();
    EXPECT_TRUE(folderThereWhenReleased) << "the hold is released before the folder is removed";
    EXPECT_FALSE(fs::exists(dir));
}

TEST_F(InstallTest, TakenFolderNameIsRetriedWithAFreshOne) {
    embed(4194305);
    // The first name is taken already (by someone who guessed it, say): the
    // folder found there must be neither used nor touched.
    std::vector<uint8_t> sequence = {0xAA, 0xAA, 0xBB};
    size_t draws = 0;
    // Each draw fills the whole buffer with one byte value, so a name is that byte's two hex
    // digits repeated; 0xAA gives 32 a's, so a name takes 16 bytes.
    fakes.SystemFunction036 = [&](void* buffer, uint32_t n) -> uint8_t {
        // Draws past the end of the sequence repeat its last value.
        std::memset(buffer, sequence[std::min(draws++, sequence.size() - 1)], n);
        return 1;
    };
    // The folder a draw of 0xAA names, made beforehand with a planted file inside.
    const fs::path taken = tmp / ("orv-setup-" + std::string(32, 'a'));
    fs::create_directory(taken);
    std::ofstream(taken / "Orvenly-Setup.exe") << "planted";

    setupFile first = materializeSetup("");
    ASSERT_FALSE(first.error) << *first.error;
    // The first two draws give 0xAA, and the run ends in the 0xBB folder, so the taken name was
    // passed over.
    EXPECT_EQ(fs::path(first.path).parent_path().filename(), "orv-setup-" + std::string(32, 'b'));
    EXPECT_EQ(readFile(taken / "Orvenly-Setup.exe"), "planted");
    first.cleanup();
    // Cleanup removes only the run's own folder; the taken one stays.
    EXPECT_TRUE(fs::exists(taken));

    // A source that keeps giving taken names ends in an error, not a loop.
    draws = 0;
    // Every draw now names the taken folder.
    sequence = {0xAA};
    setupFile stuck = materializeSetup("");
    EXPECT_TRUE(stuck.error);
    EXPECT_EQ(stuck.path, "");
    // No folder of the failed run remains, only the planted one.
    EXPECT_EQ(setupFolders(tmp), std::vector<fs::path>{taken});
}

TEST_F(InstallTest, TwoRunsUseTwoFoldersAndEachCleanupRemovesItsOwn) {
    embed(4194305);
    setupFile first = materializeSetup("");
    // Both results are alive at once, each holding its own folder.
    setupFile second = materializeSetup("");
    ASSERT_FALSE(first.error);
    ASSERT_FALSE(second.error);
    const fs::path a = fs::path(first.path).parent_path(), b = fs::path(second.path).parent_path();
    EXPECT_NE(a, b);
    first.cleanup();
    EXPECT_FALSE(fs::exists(a));
    // The first run's cleanup leaves the second package untouched.
    EXPECT_EQ(readFile(second.path).size(), payload.size());
    // A folder held by an open descriptor can still be removed on this file system, so the hold is
    // still in openHandles when cleanup runs.
    fs::remove_all(b);  // gone already: cleanup still releases its hold, silently
    second.cleanup();
    EXPECT_FALSE(fs::exists(b));
}

// A payload of 9 MiB plus 12345 bytes, with each write cut to 1000003 bytes, forces many partial
// writes. Each written range must be released through VirtualUnlock exactly as it was written.
TEST_F(InstallTest, ShortWritesAreContinuedAndEveryWrittenRangeLeavesTheWorkingSet) {
    embed(9 * 1048576 + 12345);
    std::vector<std::pair<size_t, size_t>> written, released;
    fakes.WriteFile = [&, write = fakes.WriteFile](uintptr_t h, const void* d, uint32_t n, uint32_t* w, void* o) {
        const int32_t ok = write(h, d, std::min<uint32_t>(n, 1000003), w, o);  // the system may write less than asked
        // Records the offset into the payload and the count the fake reported, so a partial write
        // is recorded as partial.
        written.emplace_back(static_cast<const uint8_t*>(d) - payload.data(), *w);
        return ok;
    };
    // Always reports failure, yet the extraction must still succeed, so a failed release does not
    // count as an error.
    fakes.VirtualUnlock = [&](const void* p, uintptr_t n) -> int32_t {
        released.emplace_back(static_cast<const uint8_t*>(p) - payload.data(), n);
        return 0;
    };
    setupFile f = materializeSetup("");
    ASSERT_FALSE(f.error) << *f.error;
    EXPECT_EQ(readFile(f.path), std::string(payload.begin(), payload.end()));
    // The same ranges in the same order, so each range is released after it is written and none
    // twice.
    EXPECT_EQ(released, written);
    size_t end = 0;
    for (const auto& [offset, n] : released) {
        EXPECT_EQ(offset, end) << "released ranges must follow each other";
        end = offset + n;
    }
    // The ranges end exactly at the payload's size, so every short write was continued.
    EXPECT_EQ(end, payload.size());
    f.cleanup();
}

// Each row breaks one step of extraction. Every failure must give an error and an empty path,
// leave no folder and no handle, try the folder at most once, and free the descriptor once
// whenever one was made.
TEST_F(InstallTest, FailuresLeaveNothingBehind) {
    struct row {
        const char* what;
        std::function<void()> breakIt;
        bool triesFolder;
        // Every row but the first makes a descriptor, so LocalFree is expected once there.
        bool allocatesDescriptor = true;
    };
    const std::vector<row> rows = {
        {"access rules cannot be built",
         [] { fakes.ConvertStringSecurityDescriptorToSecurityDescriptorW = [](auto...) { return 0; }; }, false, false},
        {"no random source", [] { fakes.SystemFunction036 = [](auto...) -> uint8_t { return 0; }; }, false},
        {"folder refused",
         [] {
             // Refused with access denied, which is not a taken name, so no second name is tried.
             fakes.CreateDirectoryW = [](auto...) {
                 lastError = ERROR_ACCESS_DENIED;
                 return 0;
             };
         },
         true},
        {"folder cannot be opened",
         [] {
             // Only the directory open fails; the folder already exists and must be removed again.
             fakes.CreateFileW = [open = fakes.CreateFileW](const char16_t* p, uint32_t a, uint32_t s,
                                                            securityAttributes* sa, uint32_t d, uint32_t fl, uintptr_t t) {
                 if (fl & FILE_FLAG_BACKUP_SEMANTICS) {
                     lastError = ERROR_ACCESS_DENIED;
                     return INVALID_HANDLE;
                 }
                 return open(p, a, s, sa, d, fl, t);
             };
         },
         true},
        {"file cannot be created",
         [] {
             // The hold succeeds but the package file cannot be created, so the held folder must
             // be released and removed.
             fakes.CreateFileW = [open = fakes.CreateFileW](const char16_t* p, uint32_t a, uint32_t s,
                                                            securityAttributes* sa, uint32_t d, uint32_t fl, uintptr_t t) {
                 if (fl & FILE_FLAG_BACKUP_SEMANTICS) return open(p, a, s, sa, d, fl, t);
                 lastError = ERROR_ACCESS_DENIED;
                 return INVALID_HANDLE;
             };
         },
         true},
        {"disk full after the first chunk",
         [] {
             // The first WriteFile call goes through and every later one fails; this row needs the
             // payload to take more than one call.
             fakes.WriteFile = [write = fakes.WriteFile, calls = 0](uintptr_t h, const void* d, uint32_t n, uint32_t* w,
                                                                   void* o) mutable {
                 if (calls++ == 0) return write(h, d, n, w, o);
                 lastError = ERROR_DISK_FULL;
                 return 0;
             };
         },
         true},
        {"write reports no progress",
         [] {
             // Claims success but writes nothing; the row expects an error, so the write loop must
             // treat a zero count as a failure rather than retry forever.
             fakes.WriteFile = [](uintptr_t, const void*, uint32_t, uint32_t* w, void*) {
                 *w = 0;
                 return 1;
             };
         },
         true},
        {"closing the file fails",
         [] {
             // Shared by both wrappers, so the close fake knows which handle is the package file
             // rather than the hold.
             auto file = std::make_shared<uintptr_t>(0);
             fakes.CreateFileW = [file, open = fakes.CreateFileW](const char16_t* p, uint32_t a, uint32_t s,
                                                                  securityAttributes* sa, uint32_t d, uint32_t fl,
                                                                  uintptr_t t) {
                 const uintptr_t h = open(p, a, s, sa, d, fl, t);
                 if (!(fl & FILE_FLAG_BACKUP_SEMANTICS)) *file = h;
                 return h;
             };
             // A deferred write error surfaces at the close; the handle is
             // gone all the same.
             fakes.CloseHandle = [file, close = fakes.CloseHandle](hProcessHandle h) {
                 // The real close runs first, so the descriptor is gone even though the call
                 // reports failure.
                 const int32_t ok = close(h);
                 if (h != *file) return ok;
                 lastError = ERROR_DISK_FULL;
                 return 0;
             };
         },
         true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // Fresh fakes first, so each row changes a single step.
        freshRun();
        r.breakIt();
        // A package of 8388609 bytes.
        embed(4194305 + 4194304);
        setupFile f = materializeSetup("C:\\dist\\Orvenly-Setup.exe");
        EXPECT_TRUE(f.error);
        EXPECT_EQ(f.path, "");
        f.cleanup();
        EXPECT_TRUE(setupFolders(tmp).empty()) << "a folder was left behind";
        EXPECT_TRUE(openHandles.empty()) << "a handle was left open";
        // Rows that break a step after the descriptor and the random draw must have tried the
        // folder; the first two must not.
        EXPECT_EQ(!recordedCalls({"CreateDirectoryW"}).empty(), r.triesFolder);
        EXPECT_EQ(recordedCalls({"LocalFree"}).size(), r.allocatesDescriptor ? 1u : 0u)
            << "the descriptor is freed once, whatever happens after it was made";
        EXPECT_LE(recordedCalls({"CreateDirectoryW"}).size(), 1u) << "only a taken name is worth another try";
    }
}

// --- Elevated run --------------------------------------------------------------------------------

// The record as the system received it.
struct startRecord {
    // Fields copied out of shellExecuteInfo during the call, so they can be checked after its
    // pointers are gone.
    uint32_t cbSize = 0, fMask = 0;
    // The defaults differ from every expected value (hwnd 0, nShow 0 or 1), so a record the fake
    // never filled fails the checks.
    hWnd hwnd = 1;
    std::string verb, file, parameters, directory;
    // Tells a null lpParameters from an empty string, since u8 turns both into "".
    bool parametersNull = false;
    int32_t nShow = -1;
    bool restZero = false;  // every field the call does not use is 0 or null
};

// The fakes call it before setting hProcess, so restZero sees the record as the code under test
// filled it.
startRecord readStart(const shellExecuteInfo* i) {
    startRecord r;
    r.cbSize = i->cbSize, r.fMask = i->fMask, r.hwnd = i->hwnd;
    r.verb = u8(i->lpVerb), r.file = u8(i->lpFile), r.parameters = u8(i->lpParameters);
    r.parametersNull = i->lpParameters == nullptr;
    r.directory = u8(i->lpDirectory), r.nShow = i->nShow;
    r.restZero = i->hInstApp == 0 && i->lpIDList == 0 && i->lpClass == nullptr && i->hkeyClass == 0 &&
                 i->dwHotKey == 0 && i->hIconMonitor == 0 && i->hProcess == 0;
    return r;
}

TEST_F(InstallTest, ElevatedRunStartsHiddenWithRunasAndReturnsTheExitCode) {
    const std::string path = "C:\\Users\\ana\\AppData\\Local\\Temp\\orv-setup-0f\\Orvenly-Setup.exe";
    struct row {
        const char* what;
        bool queryWorks;
        uint32_t code;
        uint32_t expected;
    };
    // An exit code with all bits set comes back as 4294967295, not as a negative number; a failed
    // exit-code query yields 0 with no error.
    for (const row& r : {row{"exit 0", true, 0, 0}, row{"exit 3", true, 3, 3},
                         row{"all bits set", true, 0xFFFFFFFFu, 0xFFFFFFFFu}, row{"query fails", false, 9, 0}}) {
        SCOPED_TRACE(r.what);
        resetPlatformFakes();
        startRecord seen;
        // Gives back a process handle, so the wait, the exit-code query and the close must follow.
        fakes.ShellExecuteExW = [&](shellExecuteInfo* i) {
            seen = readStart(i);
            i->hProcess = processHandle;
            return 1;
        };
        fakes.GetExitCodeProcess = [&](hProcessHandle, uint32_t* c) -> int32_t {
            if (!r.queryWorks) return 0;
            *c = r.code;
            return 1;
        };
        const runResult result = runElevatedAndWait(path, switches);
        EXPECT_FALSE(result.error);
        EXPECT_EQ(result.exitCode, r.expected);
        EXPECT_EQ(seen.cbSize, sizeof(shellExecuteInfo));
        EXPECT_EQ(seen.fMask, 0x40u);
        // No window is given, and nShow 0 starts the package hidden.
        EXPECT_EQ(seen.hwnd, 0u);
        EXPECT_EQ(seen.verb, "runas");
        EXPECT_EQ(seen.file, path);
        EXPECT_EQ(seen.parameters, switches);
        // The working directory is the package's folder, cut from the path by folderPart.
        EXPECT_EQ(seen.directory, "C:\\Users\\ana\\AppData\\Local\\Temp\\orv-setup-0f");
        EXPECT_EQ(seen.nShow, 0);
        EXPECT_TRUE(seen.restZero);
        // Waits on handle 77, queries its exit code and closes it, in that order, even when the
        // query fails.
        EXPECT_EQ(recordedCalls({"WaitForSingleObject", "GetExitCodeProcess", "CloseHandle"}),
                  (std::vector<std::string>{"WaitForSingleObject(77, 4294967295)", "GetExitCodeProcess(77, &)",
                                            "CloseHandle(77)"}));
    }
}

TEST_F(InstallTest, StartWithoutProcessHandleCountsAsExitZeroWithoutWaiting) {
    // A successful start that leaves hProcess 0 has nothing to wait on, so the result is exit code
    // 0 with no handle calls.
    fakes.ShellExecuteExW = [](shellExecuteInfo*) { return 1; };
    const runResult result = runElevatedAndWait("C:\\t\\Orvenly-Setup.exe", switches);
    EXPECT_FALSE(result.error);
    EXPECT_EQ(result.exitCode, 0u);
    EXPECT_TRUE(recordedCalls({"WaitForSingleObject", "GetExitCodeProcess", "CloseHandle"}).empty());
}

TEST_F(InstallTest, FailedStartGivesTheSystemsTextUsEnglishFirst) {
    struct row {
        uint32_t code;
        const char16_t* english;   // null: no text in that language
        const char16_t* fallback;  // text in the system's default language
        std::string expected;
        std::vector<uint32_t> languages;
    };
    // Language 1033 is asked first, and language 0 only when that gives no text. Trailing line
    // breaks are cut, non-ASCII text comes back as UTF-8, and with no text in either language the
    // error shows the number.
    const std::vector<row> rows = {
        {1223, u"The operation was canceled by the user.\r\n", u"Vorgang abgebrochen.\r\n",
         "The operation was canceled by the user.", {1033}},
        {2, nullptr, u"Das System kann die angegebene Datei nicht finden.\r\n\r\n",
         "Das System kann die angegebene Datei nicht finden.", {1033, 0}},
        {5, nullptr, u"Acc\u00e8s refus\u00e9.\n", "Acc\xC3\xA8s refus\xC3\xA9.", {1033, 0}},
        {1155, nullptr, nullptr, "winapi error #1155", {1033, 0}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.code);
        resetPlatformFakes();
        fakes.GetLastError = [] { return lastError; };
        fakes.ShellExecuteExW = [&](shellExecuteInfo*) {
            lastError = r.code;
            return 0;
        };
        fakes.FormatMessageW = [&](uint32_t, const void*, uint32_t, uint32_t language, char16_t* buffer, uint32_t size,
                                   void*) -> uint32_t {
            // 0x409 is 1033, the first language asked for, so only that call can get the English
            // text.
            const char16_t* text = language == 0x409 ? r.english : r.fallback;
            if (!text) return 0;
            // Copies at most size - 1 units plus a terminating NUL.
            const std::u16string t = std::u16string(text).substr(0, size - 1);
            std::copy(t.begin(), t.end(), buffer);
            buffer[t.size()] = 0;
            return static_cast<uint32_t>(t.size());
        };
        const runResult result = runElevatedAndWait("C:\\t\\Orvenly-Setup.exe", switches);
        ASSERT_TRUE(result.error);
        EXPECT_EQ(*result.error, r.expected);
        // A failed start reports exit code 0 alongside the error.
        EXPECT_EQ(result.exitCode, 0u);
        // From the system's table, ignoring inserts, into 300 UTF-16 units.
        const std::vector<std::string> calls = recordedCalls({"FormatMessageW"});
        ASSERT_EQ(calls.size(), r.languages.size());
        // Each call carries the error code and the language; the buffer argument between them
        // varies and is not compared.
        for (size_t i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i].rfind("FormatMessageW(12800, null, " + std::to_string(r.code) + ", " +
                                         std::to_string(r.languages[i]) + ", ",
                                     0),
                      0u)
                << calls[i];
            EXPECT_EQ(calls[i].substr(calls[i].size() - 12), ", 300, null)") << calls[i];
        }
        // A failed start never waits for or closes anything.
        EXPECT_TRUE(recordedCalls({"WaitForSingleObject", "CloseHandle"}).empty());
    }
}

TEST(FolderPart, DropsTheLastElementAndKeepsRoots) {
    // folderPart drops everything after the last separator of either kind and collapses a doubled
    // one. It keeps a drive root, a share or "/", and gives "." for a bare name.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"C:\\Temp\\orv-setup-1\\Orvenly-Setup.exe", "C:\\Temp\\orv-setup-1"},
        {"C:\\Orvenly-Setup.exe", "C:\\"},
        {"C:\\Temp\\\\Orvenly-Setup.exe", "C:\\Temp"},
        {"C:/Temp/Orvenly-Setup.exe", "C:/Temp"},
        {"\\\\server\\share\\Orvenly-Setup.exe", "\\\\server\\share"},
        {"/tmp/orv-setup-1/Orvenly-Setup.exe", "/tmp/orv-setup-1"},
        {"/Orvenly-Setup.exe", "/"},
        {"Orvenly-Setup.exe", "."},
    };
    for (const auto& [path, folder] : rows) EXPECT_EQ(folderPart(path), folder) << path;
}

// --- The install job ------------------------------------------------------------------------------

TEST_F(InstallTest, DryRunWalksTheBarAndTouchesNothing) {
    // Set before the job starts.
    dryRun = true;
    embed(4194305);
    startFromInstallingScreen();
    runInstall();
    std::vector<std::string> expected;
    // 24 steps from 6 to 98 by 4, each followed by an 80 ms pause; the bar never shows 100 in a
    // dry run.
    for (int p = 6; p <= 98; p += 4) {
        expected.push_back("progress " + std::to_string(p));
        expected.push_back("sleep 80");
    }
    expected.push_back("done: " + preview);
    EXPECT_EQ(takeEvents(), expected);
    // Nothing is extracted or started.
    EXPECT_TRUE(recordedCalls({"CreateDirectoryW", "CreateFileW", "ShellExecuteExW"}).empty());
    EXPECT_TRUE(setupFolders(tmp).empty());
    std::lock_guard<std::mutex> lock(probe.mu);
    EXPECT_TRUE(probe.deadlines.empty()) << "a dry run starts no creep task";
}

TEST_F(InstallTest, MissingPackageEndsAtOnceWithTheBarUntouched) {
    struct row {
        const char* what;
        size_t embedded;
        bool folderRefused;
    };
    // An embedded block of exactly 4 MiB is no package, and with no setupPath there is nothing to
    // run; a package that cannot be written out ends the same way.
    for (const row& r : {row{"no package, no path", 0, false}, row{"package of exactly 4 MiB, no path", 4194304, false},
                         row{"package cannot be written out", 4194305, true}}) {
        SCOPED_TRACE(r.what);
        freshRun();
        if (r.folderRefused)
            fakes.CreateDirectoryW = [](auto...) {
                lastError = ERROR_ACCESS_DENIED;
                return 0;
            };
        embed(r.embedded);
        startFromInstallingScreen();
        runInstall();
        // The error is the only event, so the bar was never set to 5.
        EXPECT_EQ(takeEvents(), std::vector<std::string>{"error: Installer package not found."});
        EXPECT_EQ(store.progress, 0);
        EXPECT_TRUE(recordedCalls({"ShellExecuteExW"}).empty());
        std::lock_guard<std::mutex> lock(probe.mu);
        EXPECT_TRUE(probe.deadlines.empty()) << "no creep task without a package";
    }
}

TEST_F(InstallTest, EachOutcomeStopsTheCreepThenShowsTheEndThenRemovesTheFolder) {
    struct row {
        const char* what;
        bool starts;
        uint32_t error;
        hProcessHandle process;
        uint32_t exitCode;
        std::vector<std::string> ending;
    };
    // Exit codes other than 0 are errors that show the number. A declined elevation shows the
    // start error text without its line break. Exit 0, with or without a handle, fills the bar,
    // pauses 250 ms and shows success.
    const std::vector<row> rows = {
        {"user declines elevation", false, 1223, 0, 0,
         {"error: Could not run the installer: The operation was canceled by the user."}},
        {"exit code 1", true, 0, processHandle, 1, {"error: The installer exited with code 1."}},
        {"exit code with all bits set", true, 0, processHandle, 0xFFFFFFFFu,
         {"error: The installer exited with code 4294967295."}},
        {"exit code 0", true, 0, processHandle, 0, {"progress 100", "sleep 250", "done: " + installed}},
        {"started without a process handle", true, 0, 0, 0, {"progress 100", "sleep 250", "done: " + installed}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        freshRun();
        embed(4194305);
        startFromInstallingScreen();
        startRecord seen;
        // Records the folder for the end snapshot and holds the start until the creep task waits,
        // so the outcome arrives while the task runs.
        fakes.ShellExecuteExW = [&](shellExecuteInfo* i) -> int32_t {
            seen = readStart(i);
            {
                std::lock_guard<std::mutex> lock(eventMu);
                packageDir = u8(i->lpDirectory);
            }
            packageRunsUntilCreepWaits();
            i->hProcess = r.process;
            lastError = r.error;
            // The bool becomes the 1 or 0 that ShellExecuteExW returns.
            return r.starts;
        };
        fakes.GetExitCodeProcess = [&](hProcessHandle, uint32_t* c) {
            *c = r.exitCode;
            return 1;
        };
        // Ignores the language, so the first call already gets the text.
        fakes.FormatMessageW = [](uint32_t, const void*, uint32_t, uint32_t, char16_t* buffer, uint32_t, void*) {
            const std::u16string t = u"The operation was canceled by the user.\r\n";
            std::copy(t.begin(), t.end(), buffer);
            return static_cast<uint32_t>(t.size());
        };

        runInstall();

        // Every outcome begins with the bar at 5, set before the package starts.
        std::vector<std::string> expected = {"progress 5"};
        expected.insert(expected.end(), r.ending.begin(), r.ending.end());
        EXPECT_EQ(takeEvents(), expected);
        EXPECT_EQ(seen.parameters, switches);
        // The extracted package ran from a folder directly under tmp.
        EXPECT_EQ(fs::path(seen.file).parent_path().parent_path(), tmp);
        {
            std::lock_guard<std::mutex> lock(eventMu);
            EXPECT_TRUE(atFinal.seen);
            EXPECT_TRUE(atFinal.stopGiven) << "the creep task is stopped before the end is shown";
            EXPECT_TRUE(atFinal.folderPresent) << "the folder goes only after the end is shown";
        }
        EXPECT_FALSE(fs::exists(seen.directory)) << "the folder is removed when the job ends";
        // Called for each row, so the creep task is gone before the next freshRun replaces the
        // fakes.
        finishRun();
    }
}

TEST_F(InstallTest, ExternalSetupFileIsRunAsGivenAndItsStartFailureShown) {
    // No package is embedded, so the given path is started as it is, from its own folder, and
    // nothing is extracted.
    setupPath = "C:\\Downloads\\Orvenly-Setup.exe";
    startFromInstallingScreen();
    startRecord seen;
    fakes.ShellExecuteExW = [&](shellExecuteInfo* i) {
        seen = readStart(i);
        packageRunsUntilCreepWaits();
        // A failed start with error 2 shows the system text after the start-failure prefix.
        lastError = 2;
        return 0;
    };
    fakes.FormatMessageW = [](uint32_t, const void*, uint32_t, uint32_t, char16_t* buffer, uint32_t, void*) {
        const std::u16string t = u"The system cannot find the file specified.\r\n";
        std::copy(t.begin(), t.end(), buffer);
        return static_cast<uint32_t>(t.size());
    };
    runInstall();
    EXPECT_EQ(seen.file, "C:\\Downloads\\Orvenly-Setup.exe");
    EXPECT_EQ(seen.directory, "C:\\Downloads");
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{
                                "progress 5", "error: Could not run the installer: The system cannot find the file specified."}));
    EXPECT_TRUE(recordedCalls({"CreateDirectoryW"}).empty());
}

TEST_F(InstallTest, BarCreepsWhileThePackageRuns) {
    embed(4194305);
    startFromInstallingScreen();
    {
        std::lock_guard<std::mutex> lock(probe.mu);
        // Three ticks pass before the probe blocks, so three creep steps are logged after the 5.
        probe.ticksLeft = 3;
    }
    fakes.ShellExecuteExW = [](shellExecuteInfo* i) {
        i->hProcess = processHandle;
        return 1;
    };
    // Holds the wait until the creep thread has spent its ticks and blocked, so all three steps
    // come before the end.
    fakes.WaitForSingleObject = [](hProcessHandle, uint32_t) -> uint32_t {
        packageRunsUntilCreepWaits();
        return 0;
    };
    runInstall();
    // Each tick adds 2, starting at 8; once the package ends, the bar jumps to 100.
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"progress 5", "progress 8", "progress 10", "progress 12",
                                                      "progress 100", "sleep 250", "done: " + installed}));
}

TEST_F(InstallTest, CreepClimbsByTwoEachPeriodAndHoldsAt92) {
    // No job runs: creepProgress is called on the test thread with a signal nobody gives.
    startFromInstallingScreen();
    {
        std::lock_guard<std::mutex> lock(probe.mu);
        probe.ticksLeft = 50;
        // After the 50 ticks, the next wait reports the stop and the call returns.
        probe.blockAfterTicks = false;
    }
    const auto before = std::chrono::steady_clock::now();
    creepProgress(std::make_shared<stopSignal>());
    const auto after = std::chrono::steady_clock::now();

    std::vector<std::string> expected;
    for (int p = 8; p <= 92; p += 2) expected.push_back("progress " + std::to_string(p));
    EXPECT_EQ(takeEvents(), expected) << "43 steps to 92, then nothing for the last 7 ticks";
    std::lock_guard<std::mutex> lock(probe.mu);
    // 50 ticks plus the wait that ended the task.
    ASSERT_EQ(probe.deadlines.size(), 51u) << "the signal ends the task at its next wait";
    // The first deadline is 1300 ms after the call, within the bounds measured around it.
    EXPECT_GE(probe.deadlines[0] - before, 1300ms);
    EXPECT_LE(probe.deadlines[0] - after, 1300ms);
    // Each deadline is exactly 1300 ms after the one before, so it is counted from the last
    // deadline rather than from the current time, and a slow tick does not stretch the period.
    for (size_t i = 1; i < probe.deadlines.size(); ++i)
        EXPECT_EQ(probe.deadlines[i] - probe.deadlines[i - 1], 1300ms) << i;
}

TEST(CreepClock, RealWaitTellsTicksFromTheSignal) {
    using clock = std::chrono::steady_clock;
    stopSignal s;
    // No signal and a past deadline: it returns false at once, a tick.
    EXPECT_FALSE(waitTickOrStop(s, clock::now() - 1ms)) << "a due tick";
    giveStop(s);
    EXPECT_TRUE(waitTickOrStop(s, clock::now() - 1ms)) << "with both due, the signal wins";
    // Once the signal is given, a wait with a deadline an hour away returns at once; otherwise the
    // test would hang.
    giveStop(s);
    EXPECT_TRUE(waitTickOrStop(s, clock::now() + 1h));
}

TEST(CreepClock, SignalWakesAWaiterBeforeItsDeadline) {
    using clock = std::chrono::steady_clock;
    stopSignal s;
    const auto deadline = clock::now() + 60s;
    bool stopped = false;
    clock::time_point returned;
    // Waits on another thread with a 60 s deadline, which the stop must cut short.
    std::thread waiter([&] {
        stopped = waitTickOrStop(s, deadline);
        returned = clock::now();
    });
    std::this_thread::sleep_for(20ms);  // most likely already waiting; either way it must end
    giveStop(s);
    waiter.join();
    EXPECT_TRUE(stopped);
    EXPECT_LT(returned, deadline) << "woken by the signal, not by the deadline";
}

TEST_F(InstallTest, CreepTaskWithTheRealClockEndsOnTheSignalWithoutATick) {
    // The real clock, so the first tick comes only after a full period.
    creepWait = waitTickOrStop;
    startFromInstallingScreen();
    auto stop = std::make_shared<stopSignal>();
    std::thread creep(creepProgress, stop);
    // Given right after the start, the signal comes before the first deadline, so no progress is
    // posted.
    giveStop(*stop);
    creep.join();
    EXPECT_TRUE(takeEvents().empty());
}

// --- Install location ----------------------------------------------------------------------------

struct regValue {
    // The registry type and the raw bytes of the value, as RegQueryValueExW returns them.
    uint32_t type;
    std::vector<uint8_t> data;
};

// Encodes each UTF-16 unit as two bytes, low byte first, and adds a two-byte NUL unless told not
// to; u"C:" becomes six bytes.
regValue text(const std::u16string& s, uint32_t type = REG_SZ, bool terminated = true) {
    regValue v{type, {}};
    for (char16_t c : s) v.data.push_back(c & 0xFF), v.data.push_back(c >> 8);
    if (terminated) v.data.push_back(0), v.data.push_back(0);
    return v;
}

struct regView {
    // Whether the key opens at all in this view.
    bool key = false;
    std::optional<regValue> value;  // "InstallLocation" when the key is opened and read
    std::optional<regValue> later;  // what reads after the first one see, if it changes
};

// A key that opens and holds a value that never changes between reads.
regView keyWith(regValue v) { return {true, std::move(v), std::nullopt}; }

class InstallLocationTest : public InstallTest {
protected:
    // Keyed by view bit; views[view] default-builds a missing entry as a key that does not open.
    std::map<uint32_t, regView> views;  // by view bit
    // Calls per view, counting size-only calls, which decide when the fake switches from value to
    // later.
    std::map<uint32_t, int> reads;
    // Keys that opened; each must be matched by a RegCloseKey call.
    int opened = 0;

    void SetUp() override {
        InstallTest::SetUp();
        // Checks the root, the key path and that the access is KEY_QUERY_VALUE plus one view bit.
        // A view without a key fails with 2; an opened key's handle is 0x4000 plus the view bit,
        // so the query fake can find its view.
        fakes.RegOpenKeyExW = [this](hKey root, const char16_t* sub, uint32_t, uint32_t sam, hKey* out) -> int32_t {
            EXPECT_EQ(root, HKEY_LOCAL_MACHINE);
            EXPECT_EQ(std::u16string(sub), uninstallKey);
            const uint32_t view = sam & (KEY_WOW64_64KEY | KEY_WOW64_32KEY);
            EXPECT_EQ(sam & ~view, KEY_QUERY_VALUE);
            if (!views[view].key) return 2;
            ++opened;
            *out = 0x4000 + view;
            return 0;
        };
        fakes.RegQueryValueExW = [this](hKey key, const char16_t* name, uint32_t* reserved, uint32_t* type,
                                        uint8_t* data, uint32_t* size) -> int32_t {
            EXPECT_EQ(reserved, nullptr);
            const uint32_t view = static_cast<uint32_t>(key - 0x4000);
            const regView& v = views[view];
            // Any other value name, or a key without the value, fails with 2.
            if (std::u16string(name) != u"InstallLocation" || !v.value) return 2;
            // A view's first call sees value, and every later call sees later when it is set. A
            // size query counts as a call, so in the growing row the read after it already sees
            // the larger value.
            const regValue& val = (reads[view]++ == 0 || !v.later) ? *v.value : *v.later;
            if (type) *type = val.type;
            const uint32_t need = static_cast<uint32_t>(val.data.size());
            // Null data is a size query: the fake fills in the size and returns success.
            if (!data) {
                *size = need;
                return 0;
            }
            // A buffer that is too small gets 234 and the needed size, so the code must ask again
            // with a bigger buffer.
            if (*size < need) {
                *size = need;
                return 234;
            }
            std::copy(val.data.begin(), val.data.end(), data);
            *size = need;
            return 0;
        };
    }
};

TEST_F(InstallLocationTest, ReadsTheUninstallEntryOfEitherView) {
    // With its trailing backslash the row stores 40004 characters, 80010 bytes including the NUL.
    const std::u16string longDir = u"C:\\" + std::u16string(40000, u'x');
    // "D:\short" with its NUL is 18 bytes; this value with its NUL is 10008 bytes, so the read
    // after the size query runs out of room.
    const std::u16string grownDir = u"D:\\" + std::u16string(5000, u'y');
    // Type 4 with four bytes, which the row treats as a number instead of a string.
    regValue dword{4, {1, 0, 0, 0}};
    struct row {
        const char* what;
        regView v64, v32;
        std::string expected;
    };
    // Only trailing backslashes are cut, never spaces. An empty, blank, non-string or absent value
    // sends the lookup to the 32-bit view, and with nothing usable in either view the default
    // folder comes back. A value made only of backslashes comes back empty, so the blank check
    // happens before the cut.
    const std::vector<row> rows = {
        {"one trailing backslash", keyWith(text(u"C:\\Program Files\\Orvenly\\")), {}, "C:\\Program Files\\Orvenly"},
        {"several trailing backslashes", keyWith(text(u"D:\\Apps\\Orvenly\\\\\\")), {}, "D:\\Apps\\Orvenly"},
        {"spaces at both ends stay", keyWith(text(u" C:\\Orvenly ")), {}, " C:\\Orvenly "},
        {"a space after the last backslash keeps it", keyWith(text(u"C:\\Orvenly\\ ")), {}, "C:\\Orvenly\\ "},
        {"blank 64-bit value", keyWith(text(u" \t ")), keyWith(text(u"C:\\Program Files (x86)\\Orvenly\\")),
         "C:\\Program Files (x86)\\Orvenly"},
        {"empty 64-bit value", keyWith(regValue{REG_SZ, {}}), keyWith(text(u"E:\\Orvenly")), "E:\\Orvenly"},
        {"number instead of a string", keyWith(dword), keyWith(text(u"C:\\x86")), "C:\\x86"},
        {"64-bit key missing", {}, keyWith(text(u"C:\\x86\\")), "C:\\x86"},
        {"expandable string stays unexpanded", keyWith(text(u"%ProgramFiles%\\Orvenly\\", REG_EXPAND_SZ)), {},
         "%ProgramFiles%\\Orvenly"},
        {"text ends at its first NUL", keyWith(text(std::u16string(u"C:\\A\0C:\\B", 9))), {}, "C:\\A"},
        {"stored without a terminating NUL", keyWith(text(u"C:\\NoNul", REG_SZ, false)), {}, "C:\\NoNul"},
        {"non-ASCII folder", keyWith(text(u"C:\\Programme\\\u00D6rvenly\\")), {}, "C:\\Programme\\\xC3\x96rvenly"},
        {"long value", keyWith(text(longDir + u"\\")), {}, toUtf8(longDir)},
        {"value grows between size query and read", {true, text(u"D:\\short"), text(grownDir)}, {}, toUtf8(grownDir)},
        {"keys without the value", {true, {}, {}}, {true, {}, {}}, "C:\\Orvenly"},
        {"only white space in both views", keyWith(text(u"\u00A0")), keyWith(text(u"\r\n")), "C:\\Orvenly"},
        {"no entry at all", {}, {}, "C:\\Orvenly"},
        {"only backslashes", keyWith(text(u"\\\\")), {}, ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // Each row replaces both views and clears the counters and the call log, so the counts
        // cover this lookup only.
        views = {{KEY_WOW64_64KEY, r.v64}, {KEY_WOW64_32KEY, r.v32}};
        reads.clear();
        opened = 0;
        clearRecordedCalls();
        EXPECT_EQ(installTargetDir(), r.expected);
        EXPECT_EQ(static_cast<int>(recordedCalls({"RegCloseKey"}).size()), opened) << "every opened key is closed";
        const std::vector<std::string> opens = recordedCalls({"RegOpenKeyExW"});
        ASSERT_FALSE(opens.empty());
        // The first open uses the 64-bit view and a second, if any, the 32-bit view; there are
        // never more than two.
        EXPECT_NE(opens[0].find(", 0, 257, &)"), std::string::npos) << "64-bit view first: " << opens[0];
        if (opens.size() > 1) {
            EXPECT_NE(opens[1].find(", 0, 513, &)"), std::string::npos) << opens[1];
        }
        EXPECT_LE(opens.size(), 2u);
    }
}

// --- Launch ------------------------------------------------------------------------------------------

TEST_F(InstallLocationTest, LaunchStartsTheAppOnlyWhenItIsAFileInTheRecordedFolder) {
    // home gets the app only in the first row; spaced holds it throughout, and its name ends in a
    // space.
    const fs::path home = tmp / "Orvenly";
    const fs::path spaced = tmp / "Orvenly ";
    fs::create_directories(home);
    fs::create_directories(spaced);
    std::ofstream(spaced / "Orvenly.exe") << "MZ";
    struct row {
        const char* what;
        std::string recorded;
        std::function<void()> prepare;
        std::string started;  // "" when nothing may start
    };
    // The rows share home and must run in order: the first writes the app, the second deletes it,
    // the third puts a folder in its place.
    const std::vector<row> rows = {
        {"app present, folder recorded with a trailing backslash", home.string() + "\\",
         [&] { std::ofstream(home / "Orvenly.exe") << "MZ"; }, (home / "Orvenly.exe").string()},
        {"app missing", home.string(), [&] { fs::remove(home / "Orvenly.exe"); }, ""},
        {"Orvenly.exe is a folder", home.string(), [&] { fs::create_directory(home / "Orvenly.exe"); }, ""},
        {"the trailing space is part of the folder", spaced.string(), [] {}, (spaced / "Orvenly.exe").string()},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        r.prepare();
        // Only the 64-bit view has a key, holding the row's folder as text.
        views = {{KEY_WOW64_64KEY, keyWith(text(toUtf16(r.recorded)))}};
        std::vector<startRecord> starts;
        fakes.ShellExecuteExW = [&](shellExecuteInfo* i) {
            starts.push_back(readStart(i));
            return 1;
        };
        clearRecordedCalls();
        launchApp();
        // Nothing may start when the app is missing or is not a regular file.
        if (r.started.empty()) {
            EXPECT_TRUE(starts.empty());
            continue;
        }
        ASSERT_EQ(starts.size(), 1u);
        const startRecord& s = starts[0];
        EXPECT_EQ(s.cbSize, sizeof(shellExecuteInfo));
        // The app is opened with no mask, no parameters, its own folder as the working directory
        // and nShow 1.
        EXPECT_EQ(s.fMask, 0u);
        EXPECT_EQ(s.hwnd, 0u);
        EXPECT_EQ(s.verb, "open");
        EXPECT_EQ(s.file, r.started);
        EXPECT_TRUE(s.parametersNull);
        EXPECT_EQ(s.directory, fs::path(r.started).parent_path().string());
        EXPECT_EQ(s.nShow, 1);
        EXPECT_TRUE(s.restZero);
        EXPECT_TRUE(recordedCalls({"WaitForSingleObject", "CloseHandle"}).empty()) << "nothing is waited for";
    }
}

}  // namespace
