// Writes the embedded setup package to disk with materializeSetup, the code
// the install job runs, and reports for each run the time of the call and
// the peak resident memory of the process during it. bench_payload.sh builds
// it with a large package embedded by the program's own assets.S and sets the
// figures beside `cp` of the same bytes.
//
//   bench_payload [--runs N] [--keep-resident]
//
// --keep-resident turns off the release of written pages from the working
// set, to show what that release saves.
//
// Output, one line each: "payload_bytes <n>", then per run
// "run <i> ms <t> base_rss_kib <b> peak_rss_kib <p>".
//
// On Windows (the mingw64 build under wine64) the extraction makes its real
// system calls. On Linux the calls of the platform table that the extraction
// makes are carried out by the POSIX equivalents below; everything else is
// the program's own code.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "assets.h"
#include "install.h"
#include "platform.h"

namespace {
int32_t ORV_STDCALL keepResident(const void*, uintptr_t) { return 0; }
}  // namespace

#if defined(_WIN32)

struct processMemoryCounters {  // PROCESS_MEMORY_COUNTERS
    uint32_t cb;
    uint32_t PageFaultCount;
    size_t PeakWorkingSetSize;
    size_t WorkingSetSize;
    size_t QuotaPeakPagedPoolUsage;
    size_t QuotaPagedPoolUsage;
    size_t QuotaPeakNonPagedPoolUsage;
    size_t QuotaNonPagedPoolUsage;
    size_t PagefileUsage;
    size_t PeakPagefileUsage;
};

extern "C" {
__declspec(dllimport) void* ORV_STDCALL GetCurrentProcess();
__declspec(dllimport) int32_t ORV_STDCALL K32GetProcessMemoryInfo(void* process, processMemoryCounters* counters,
                                                                  uint32_t size);
}

namespace {

processMemoryCounters counters() {
    processMemoryCounters c{};
    c.cb = sizeof c;
    K32GetProcessMemoryInfo(GetCurrentProcess(), &c, sizeof c);
    return c;
}

// The system keeps one peak for the whole process: the figure is the peak so
// far, which is the peak of this run as long as the runs do not grow.
void resetPeak() {}
long residentKiB() { return static_cast<long>(counters().WorkingSetSize / 1024); }
long peakKiB() { return static_cast<long>(counters().PeakWorkingSetSize / 1024); }

}  // namespace

#else  // POSIX

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "text.h"

namespace {

thread_local uint32_t lastError = 0;
constexpr uintptr_t handleBase = 0x10000;  // keeps 0 and small numbers free of meaning
constexpr uint32_t FILE_FLAG_BACKUP_SEMANTICS = 0x02000000;
int descriptorStandIn;

uint32_t windowsError(int e) {
    switch (e) {
    case EEXIST: return 183;  // ERROR_ALREADY_EXISTS
    case ENOSPC: return 112;  // ERROR_DISK_FULL
    case ENOENT: return 3;    // ERROR_PATH_NOT_FOUND
    default: return 5;        // ERROR_ACCESS_DENIED
    }
}

uint32_t posixGetLastError() { return lastError; }

int32_t posixConvertSddl(const char16_t*, uint32_t, void** descriptor, uint32_t*) {
    *descriptor = &descriptorStandIn;  // POSIX folders get their mode instead
    return 1;
}

uintptr_t posixLocalFree(uintptr_t) { return 0; }

uint8_t posixRandom(void* buffer, uint32_t n) {
    return getrandom(buffer, n, 0) == static_cast<ssize_t>(n) ? 1 : 0;
}

int32_t posixCreateDirectory(const char16_t* path, securityAttributes*) {
    if (::mkdir(toUtf8(path).c_str(), 0700) == 0) return 1;
    lastError = windowsError(errno);
    return 0;
}

uintptr_t posixCreateFile(const char16_t* path, uint32_t, uint32_t, securityAttributes*, uint32_t, uint32_t flags,
                          uintptr_t) {
    const std::string p = toUtf8(path);
    const int fd = (flags & FILE_FLAG_BACKUP_SEMANTICS) ? ::open(p.c_str(), O_RDONLY | O_DIRECTORY)
                                                        : ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0755);
    if (fd < 0) {
        lastError = windowsError(errno);
        return ~uintptr_t(0);
    }
    return handleBase + static_cast<uintptr_t>(fd);
}

int32_t posixWriteFile(uintptr_t file, const void* data, uint32_t size, uint32_t* written, void*) {
    const ssize_t n = ::write(static_cast<int>(file - handleBase), data, size);
    if (n < 0) {
        lastError = windowsError(errno);
        return 0;
    }
    *written = static_cast<uint32_t>(n);
    return 1;
}

int32_t posixCloseHandle(hProcessHandle h) { return h >= handleBase && ::close(static_cast<int>(h - handleBase)) == 0; }

// What VirtualUnlock does to unlocked pages on Windows: they leave the
// working set and stay in the file cache. Only whole pages inside the range
// are dropped, so nothing beside the package is touched.
int32_t posixVirtualUnlock(const void* address, uintptr_t size) {
    static const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(address) + page - 1) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(address) + size) & ~(page - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
    return 0;
}

void usePosixPlatform() {
    sys.GetLastError = posixGetLastError;
    sys.ConvertStringSecurityDescriptorToSecurityDescriptorW = posixConvertSddl;
    sys.LocalFree = posixLocalFree;
    sys.SystemFunction036 = posixRandom;
    sys.CreateDirectoryW = posixCreateDirectory;
    sys.CreateFileW = posixCreateFile;
    sys.WriteFile = posixWriteFile;
    sys.CloseHandle = posixCloseHandle;
    sys.VirtualUnlock = posixVirtualUnlock;
}

long statusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, n, field) == 0) return std::atol(line.c_str() + n);
    return -1;
}

// Linux keeps a resettable peak: writing 5 to clear_refs starts it afresh.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }
long residentKiB() { return statusKiB("VmRSS:"); }
long peakKiB() { return statusKiB("VmHWM:"); }

}  // namespace

#endif

int main(int argc, char** argv) {
    int runs = 1;
    bool release = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--keep-resident") == 0) {
            release = false;
        } else {
            std::fprintf(stderr, "usage: %s [--runs N] [--keep-resident]\n", argv[0]);
            return 2;
        }
    }
#if !defined(_WIN32)
    usePosixPlatform();
#endif
    if (!release) sys.VirtualUnlock = keepResident;
    std::printf("payload_bytes %zu\n", static_cast<size_t>(setupPayload.size));
    if (setupPayload.size <= embeddedPackageThreshold) {
        std::fprintf(stderr, "no package embedded above the threshold\n");
        return 1;
    }
    for (int i = 1; i <= runs; ++i) {
        const long base = residentKiB();
        resetPeak();
        const auto start = std::chrono::steady_clock::now();
        setupFile file = materializeSetup("");
        const auto stop = std::chrono::steady_clock::now();
        const long peak = peakKiB();
        if (file.error) {
            std::fprintf(stderr, "materializeSetup: %s\n", file.error->c_str());
            return 1;
        }
        file.cleanup();
        const double ms = std::chrono::duration<double, std::milli>(stop - start).count();
        std::printf("run %d ms %.1f base_rss_kib %ld peak_rss_kib %ld\n", i, ms, base, peak);
        std::fflush(stdout);
    }
    return 0;
}
