// Installation: getting the setup package onto disk, running it elevated,
// following it with progress, and launching the installed application.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

// runInstall and launchApp are declared in screen.h, whose actions call them.

// The embedded package counts only when it is longer than this; otherwise
// the external setup file chosen at start is run.
constexpr size_t embeddedPackageThreshold = 4194304;

// What materializeSetup hands back. `cleanup` is always callable, exactly
// once, by the caller: it removes the temporary folder with everything in it
// (silently, leaving behind what cannot be removed), or does nothing. When
// `error` is set, `path` is empty and `cleanup` does nothing.
struct setupFile {
    std::string path;
    std::function<void()> cleanup;
    std::optional<std::string> error;
};

// Decides which file the install job runs. With an embedded package
// (setupPayload longer than embeddedPackageThreshold) it writes the bytes,
// in place from where they lie, to "Orvenly-Setup.exe" in a new folder
// "orv-setup-<random>" of the temporary directory and ignores
// `externalPath`. That folder is made writable by Administrators and SYSTEM
// only, since the file is run elevated while unelevated processes of the
// same user can write to the temporary directory; the folder is held open
// against renaming until `cleanup`. Without an embedded package it returns
// `externalPath` unchanged (possibly empty) and tests nothing. Blocks for as
// long as the write takes: install job only, never the UI thread.
setupFile materializeSetup(const std::string& externalPath);

// The exit code of a finished package, or the reason it could not start
// (then `exitCode` is 0). A start that yields no process handle counts as
// exit code 0 without error.
struct runResult {
    uint32_t exitCode = 0;
    std::optional<std::string> error;  // the system's message for the failure
};

// Starts `path` with the runas verb, `parameters` as its command line, its
// own folder as working folder and its window hidden, then waits without a
// time limit for that one process to end. Blocks the calling task; holds no
// lock.
runResult runElevatedAndWait(const std::string& path, const std::string& parameters);

// The system's text for an error code (US English first, then the default
// language) without trailing line breaks, or "winapi error #<code>".
std::string systemErrorText(uint32_t code);

// One-shot signal from the install job to its creep task: given once, never
// taken back. Shared by both tasks through a shared_ptr, so it outlives
// whichever of the two ends last.
struct stopSignal {
    std::mutex mu;
    std::condition_variable cv;
    bool given = false;  // guarded by mu
};

// Gives the signal and wakes its waiter. Giving it again changes nothing.
void giveStop(stopSignal& stop);

// The body of the creep task of one real run: every 1.3 s, while the value
// is below 92, adds 2 to a value that starts at 6 and stores it with
// setProgress. Returns at its first wait after `stop` is given. Started only
// by runInstall; nobody waits for it.
void creepProgress(std::shared_ptr<stopSignal> stop);

// The install folder recorded by the setup package in its uninstall entry
// (64-bit registry view first, then the 32-bit one), with trailing
// backslashes removed and nothing else changed; "C:\Orvenly" when neither
// view holds a usable value. Reads the registry on every call.
std::string installTargetDir();

// The folder part of a Windows path: the path without its last element,
// keeping the separator of a root ("C:\", "\"); "." when there is none.
std::string folderPart(const std::string& path);

// --- Time ---------------------------------------------------------------------
// Every pause of the installation goes through these two, so that tests can
// run the job without waiting in real time. Both point at real waits in the
// program; they are plain pointers, safe to use while the process exits.

// The install job's fixed pauses (the dry run's steps, the moment at 100).
extern void (*installSleep)(std::chrono::milliseconds duration);

// The creep task's ticker: waits until `deadline` or until `stop` is given,
// whichever comes first. True when the signal is given (it wins when both are
// due), false for a tick.
extern bool (*creepWait)(stopSignal& stop, std::chrono::steady_clock::time_point deadline);

// The real implementations behind the two pointers above.
void sleepFor(std::chrono::milliseconds duration);
bool waitTickOrStop(stopSignal& stop, std::chrono::steady_clock::time_point deadline);
