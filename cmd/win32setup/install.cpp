#include "install.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <thread>

#include "assets.h"
#include "entry.h"
#include "platform.h"
#include "screen.h"
#include "text.h"

namespace fs = std::filesystem;

namespace {

// --- Constants of the system that platform.h does not carry ----------------------
constexpr uint32_t ERROR_ALREADY_EXISTS = 183;
constexpr uint32_t GENERIC_WRITE = 0x40000000;
constexpr uint32_t FILE_LIST_DIRECTORY = 0x0001;
constexpr uint32_t FILE_SHARE_READ = 0x1;
constexpr uint32_t FILE_SHARE_WRITE = 0x2;
constexpr uint32_t CREATE_NEW = 1;
constexpr uint32_t OPEN_EXISTING = 3;
constexpr uint32_t FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr uint32_t FILE_FLAG_BACKUP_SEMANTICS = 0x02000000;
constexpr uintptr_t INVALID_HANDLE_VALUE = ~uintptr_t(0);
constexpr uint32_t SDDL_REVISION_1 = 1;
constexpr uint32_t LANG_EN_US = 0x409;

// --- The package on disk ----------------------------------------------------------

const char* const packageName = "Orvenly-Setup.exe";
const char* const folderPrefix = "orv-setup-";

// Owner and full control for Administrators and SYSTEM only, inherited by the
// file, and nothing taken over from the temporary directory (which the user
// controls). No entry for the user is needed: this process and the package it
// starts with runas both run with the elevated token, which holds
// Administrators. The owner is set explicitly because an owner may always
// rewrite the DACL; should the token be unable to own the folder as
// Administrators, creating it fails rather than leaving a folder the user
// could take over.
const char16_t folderSddl[] = u"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)";

// 128 random bits: a name that no other process can guess ahead of us. A
// clash therefore means someone made the name first, or the random source is
// broken; a few attempts separate the two.
constexpr size_t nameRandomBytes = 16;
constexpr int folderAttempts = 8;

// Bytes per write. Each written range is dropped from the working set right
// away, so this also bounds how much of the package stays resident.
constexpr size_t writeChunk = size_t(1) << 20;

bool validHandle(uintptr_t h) { return h != 0 && h != INVALID_HANDLE_VALUE; }

std::string failure(const std::string& what, uint32_t code) { return what + ": " + systemErrorText(code); }

void removeTree(const fs::path& dir) {
    std::error_code ec;
    fs::remove_all(dir, ec);  // what cannot be removed stays behind, unreported
}

std::string hexOf(const uint8_t* bytes, size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0xF];
    }
    return out;
}

struct madeFolder {
    fs::path dir;
    uintptr_t hold = 0;  // the folder, open without FILE_SHARE_DELETE
    std::optional<std::string> error;
};

// Makes a new folder "orv-setup-<random>" in `base`, protected from its
// creation on, and opens it. The open handle keeps it from being renamed or
// replaced while the package is written and run: the user may rename entries
// of the temporary directory (it grants the user delete-child), even ones
// the user cannot open.
madeFolder makePrivateFolder(const fs::path& base) {
    madeFolder out;
    void* descriptor = nullptr;
    if (!sys.ConvertStringSecurityDescriptorToSecurityDescriptorW(folderSddl, SDDL_REVISION_1, &descriptor, nullptr)) {
        out.error = failure("cannot build the folder's access rules", sys.GetLastError());
        return out;
    }
    securityAttributes sa{sizeof(securityAttributes), descriptor, 0};
    bool made = false;
    for (int attempt = 0; attempt < folderAttempts && !out.error && !made; ++attempt) {
        uint8_t random[nameRandomBytes];
        if (!sys.SystemFunction036(random, sizeof random)) {
            out.error = "no random source for the folder name";
            break;
        }
        out.dir = base / (folderPrefix + hexOf(random, sizeof random));
        if (sys.CreateDirectoryW(toUtf16(out.dir.u8string()).c_str(), &sa)) {
            made = true;
        } else {
            const uint32_t code = sys.GetLastError();
            if (code != ERROR_ALREADY_EXISTS) out.error = failure("cannot create " + out.dir.u8string(), code);
        }
    }
    sys.LocalFree(reinterpret_cast<uintptr_t>(descriptor));
    if (!made) {
        if (!out.error) out.error = "no unused folder name in " + base.u8string();
        out.dir.clear();
        return out;
    }
    out.hold = sys.CreateFileW(toUtf16(out.dir.u8string()).c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, 0);
    if (!validHandle(out.hold)) {
        out.error = failure("cannot open " + out.dir.u8string(), sys.GetLastError());
        removeTree(out.dir);
        out.dir.clear();
        out.hold = 0;
    }
    return out;
}

// Writes `bytes` to a new file at `path`, straight from where they lie.
// Whatever has been written is released from the working set at once: the
// package is read through the program's own image, and leaving those pages
// resident would grow the process by the package's size.
std::optional<std::string> writeNewFile(const fs::path& path, byteView bytes) {
    const uintptr_t file = sys.CreateFileW(toUtf16(path.u8string()).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                           FILE_ATTRIBUTE_NORMAL, 0);
    if (!validHandle(file)) return failure("cannot create " + path.u8string(), sys.GetLastError());
    size_t done = 0;
    while (done < bytes.size) {
        const uint32_t want = static_cast<uint32_t>(std::min(bytes.size - done, writeChunk));
        uint32_t written = 0;
        if (!sys.WriteFile(file, bytes.data + done, want, &written, nullptr)) {
            const uint32_t code = sys.GetLastError();
            sys.CloseHandle(file);
            return failure("cannot write " + path.u8string(), code);
        }
        if (written == 0 || written > want) {
            // A write that reports no progress would loop for ever.
            sys.CloseHandle(file);
            return "cannot write " + path.u8string() + ": the write made no progress";
        }
        sys.VirtualUnlock(bytes.data + done, written);  // "not locked" is the expected answer
        done += written;
    }
    if (!sys.CloseHandle(file)) return failure("cannot finish " + path.u8string(), sys.GetLastError());
    return std::nullopt;
}

// --- The package run ----------------------------------------------------------------

const char* const packageSwitches = "/VERYSILENT /SUPPRESSMSGBOXES /NORESTART /NOCANCEL";

constexpr int32_t progressPackageReady = 5;
constexpr int32_t dryRunFirst = 6;
constexpr int32_t dryRunStep = 4;
constexpr std::chrono::milliseconds dryRunPause{80};
constexpr std::chrono::milliseconds donePause{250};

constexpr std::chrono::nanoseconds creepPeriod{1300000000};
constexpr int32_t creepStart = 6;
constexpr int32_t creepStep = 2;
constexpr int32_t creepCeiling = 92;

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// Joins as the system at hand does: backslashes on Windows, slashes where the
// program is built for its tests.
std::string joinPath(const std::string& dir, const std::string& name) {
#if defined(_WIN32)
    const char sep = '\\';
#else
    const char sep = '/';
#endif
    if (dir.empty() || isSeparator(dir.back())) return dir + name;
    return dir + sep + name;
}

void startCreep(std::shared_ptr<stopSignal> stop) {
    try {
        std::thread(creepProgress, std::move(stop)).detach();
    } catch (const std::system_error&) {
        // Without a creep task the bar stays at 5; the installation itself
        // goes on.
    }
}

// --- The uninstall entry --------------------------------------------------------------

const char16_t* const uninstallKey =
    u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{7E2C9A1B-4D3F-4E6A-9C2D-1A2B3C4D5E6F}_is1";
const char16_t* const installLocationValue = u"InstallLocation";
const char* const fallbackInstallDir = "C:\\Orvenly";

bool isStringType(uint32_t type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

// Reads a REG_SZ or REG_EXPAND_SZ value whole, whatever its length, as stored
// (no expansion), up to its first NUL. The value may change between asking
// for its size and reading it, hence the loop.
bool readStringValue(hKey key, const char16_t* name, std::u16string& out) {
    uint32_t type = 0;
    uint32_t size = 0;
    if (sys.RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || !isStringType(type))
        return false;
    std::vector<uint8_t> data;
    for (;;) {
        // Room for a NUL the stored value may lack, and for an odd size.
        data.assign(size_t(size) + 4, 0);
        uint32_t got = size;
        const int32_t rc = sys.RegQueryValueExW(key, name, nullptr, &type, data.data(), &got);
        if (rc == ERROR_MORE_DATA && got > size) {
            size = got;
            continue;
        }
        if (rc != ERROR_SUCCESS || !isStringType(type)) return false;
        const size_t units = std::min<size_t>(got, size) / 2;
        out.clear();
        for (size_t i = 0; i < units; ++i) {
            const char16_t u = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
            if (u == 0) break;
            out += u;
        }
        return true;
    }
}

bool isWhiteSpace(char16_t c) {
    switch (c) {
    case u'\t': case u'\n': case u'\v': case u'\f': case u'\r': case u' ':
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

bool isBlank(const std::u16string& s) { return std::all_of(s.begin(), s.end(), isWhiteSpace); }

}  // namespace

// --- Time ---------------------------------------------------------------------------

void sleepFor(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

bool waitTickOrStop(stopSignal& stop, std::chrono::steady_clock::time_point deadline) {
    std::unique_lock<std::mutex> lock(stop.mu);
    return stop.cv.wait_until(lock, deadline, [&] { return stop.given; });
}

void (*installSleep)(std::chrono::milliseconds) = sleepFor;
bool (*creepWait)(stopSignal&, std::chrono::steady_clock::time_point) = waitTickOrStop;

void giveStop(stopSignal& stop) {
    {
        std::lock_guard<std::mutex> lock(stop.mu);
        stop.given = true;
    }
    stop.cv.notify_all();
}

// --- Extraction -------------------------------------------------------------------------

setupFile materializeSetup(const std::string& externalPath) {
    const byteView payload = setupPayload;
    auto nothing = [] {};
    if (payload.size <= embeddedPackageThreshold) return {externalPath, nothing, std::nullopt};

    std::error_code ec;
    const fs::path base = fs::temp_directory_path(ec);
    if (ec) return {"", nothing, "no temporary directory: " + ec.message()};

    madeFolder folder = makePrivateFolder(base);
    if (folder.error) return {"", nothing, folder.error};

    const fs::path file = folder.dir / packageName;
    if (auto error = writeNewFile(file, payload)) {
        sys.CloseHandle(folder.hold);
        removeTree(folder.dir);
        return {"", nothing, error};
    }
    const uintptr_t hold = folder.hold;
    const fs::path dir = folder.dir;
    return {file.u8string(),
            [hold, dir] {
                sys.CloseHandle(hold);
                removeTree(dir);
            },
            std::nullopt};
}

// --- Elevated run ---------------------------------------------------------------------------

std::string systemErrorText(uint32_t code) {
    constexpr uint32_t flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ARGUMENT_ARRAY | FORMAT_MESSAGE_IGNORE_INSERTS;
    constexpr uint32_t capacity = 300;
    for (const uint32_t language : {LANG_EN_US, 0u}) {
        char16_t buffer[capacity] = {};
        const uint32_t n = sys.FormatMessageW(flags, nullptr, code, language, buffer, capacity, nullptr);
        std::u16string text(buffer, std::min(n, capacity));
        while (!text.empty() && (text.back() == u'\r' || text.back() == u'\n')) text.pop_back();
        if (!text.empty()) return toUtf8(text);
    }
    return "winapi error #" + std::to_string(code);
}

std::string folderPart(const std::string& path) {
    size_t end = path.size();
    while (end > 0 && !isSeparator(path[end - 1])) --end;  // drop the last element
    if (end == 0) return ".";
    const char lastSeparator = path[end - 1];
    while (end > 0 && isSeparator(path[end - 1])) --end;  // and the separators before it
    const std::string head = path.substr(0, end);
    // A root keeps its separator: "C:\" and "\" name folders, "C:" and "" do not.
    if (head.empty() || (head.size() == 2 && head[1] == ':')) return head + lastSeparator;
    return head;
}

runResult runElevatedAndWait(const std::string& path, const std::string& parameters) {
    const std::u16string verb = u"runas";
    const std::u16string file = toUtf16(path);
    const std::u16string params = toUtf16(parameters);
    const std::u16string dir = toUtf16(folderPart(path));

    shellExecuteInfo info{};
    info.cbSize = sizeof(shellExecuteInfo);
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = verb.c_str();
    info.lpFile = file.c_str();
    info.lpParameters = params.c_str();
    info.lpDirectory = dir.c_str();
    info.nShow = SW_HIDE;
    if (!sys.ShellExecuteExW(&info)) {
        const uint32_t code = sys.GetLastError();
        return {0, systemErrorText(code)};
    }
    if (info.hProcess == 0) return {0, std::nullopt};

    sys.WaitForSingleObject(info.hProcess, INFINITE);
    uint32_t exitCode = 0;
    sys.GetExitCodeProcess(info.hProcess, &exitCode);  // on failure the code stays 0
    sys.CloseHandle(info.hProcess);
    return {exitCode, std::nullopt};
}

// --- The install job ----------------------------------------------------------------------

void creepProgress(std::shared_ptr<stopSignal> stop) {
    using clock = std::chrono::steady_clock;
    int32_t value = creepStart;
    auto next = clock::now() + creepPeriod;
    while (!creepWait(*stop, next)) {
        if (value < creepCeiling) {
            value += creepStep;
            setProgress(value);
        }
        // A ticker that fell behind (the machine slept) delivers one late tick
        // and keeps its phase; it does not catch up on the missed ones.
        next += creepPeriod;
        const auto now = clock::now();
        while (next <= now) next += creepPeriod;
    }
}

void runInstall() {
    if (dryRun) {
        for (int32_t p = dryRunFirst; p <= 100; p += dryRunStep) {
            setProgress(p);
            installSleep(dryRunPause);
        }
        gotoState("done", "Orvenly is ready. (Preview \xE2\x80\x94 nothing was written.)");
        return;
    }

    setupFile package = materializeSetup(setupPath);
    if (package.error || package.path.empty()) {
        gotoState("error", "Installer package not found.");
        package.cleanup();
        return;
    }

    setProgress(progressPackageReady);
    auto stop = std::make_shared<stopSignal>();
    startCreep(stop);
    const runResult result = runElevatedAndWait(package.path, packageSwitches);
    giveStop(*stop);

    if (result.error) {
        gotoState("error", "Could not run the installer: " + *result.error);
    } else if (result.exitCode != 0) {
        gotoState("error", "The installer exited with code " + std::to_string(result.exitCode) + ".");
    } else {
        setProgress(100);
        installSleep(donePause);
        gotoState("done", "Orvenly was installed successfully.");
    }
    // The final screen is up before the folder goes: removing it can take a
    // moment and the user need not wait for it.
    package.cleanup();
}

// --- Install location and launch ------------------------------------------------------------

std::string installTargetDir() {
    for (const uint32_t view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
        hKey key = 0;
        if (sys.RegOpenKeyExW(HKEY_LOCAL_MACHINE, uninstallKey, 0, KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS)
            continue;
        std::u16string value;
        const bool read = readStringValue(key, installLocationValue, value);
        sys.RegCloseKey(key);
        if (!read || isBlank(value)) continue;
        while (!value.empty() && value.back() == u'\\') value.pop_back();
        return toUtf8(value);
    }
    return fallbackInstallDir;
}

void launchApp() {
    const std::string app = joinPath(installTargetDir(), "Orvenly.exe");
    if (!fileExists(app)) return;
    const std::u16string verb = u"open";
    const std::u16string file = toUtf16(app);
    const std::u16string dir = toUtf16(folderPart(app));
    shellExecuteInfo info{};
    info.cbSize = sizeof(shellExecuteInfo);
    info.fMask = 0;
    info.lpVerb = verb.c_str();
    info.lpFile = file.c_str();
    info.lpDirectory = dir.c_str();
    info.nShow = SW_SHOWNORMAL;
    sys.ShellExecuteExW(&info);  // a failed start has no remedy here: doLaunch closes the window either way
}
