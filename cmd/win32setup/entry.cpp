#include "entry.h"

#include <filesystem>
#include <system_error>

#include "cmdline.h"
#include "platform.h"
#include "screen.h"

namespace fs = std::filesystem;

namespace {

const char* const fixedSetupPath = "C:\\MyData\\Projects\\QZ\\desktop\\installer\\dist\\Orvenly-Setup.exe";

// Shuts GDI+ down exactly once when main's scope is left, on every way out
// (also when an exception unwinds it). Ending the process directly skips it.
struct gdiplusSession {
    uintptr_t token = 0;
    gdiplusSession() {
        const gdiplusStartupInput input{1, 0, 0, 0};
        sys.GdiplusStartup(&token, &input, nullptr);  // status deliberately unused: failures show as 0 images
    }
    ~gdiplusSession() { sys.GdiplusShutdown(token); }
    gdiplusSession(const gdiplusSession&) = delete;
    gdiplusSession& operator=(const gdiplusSession&) = delete;
};

}  // namespace

bool fileExists(const std::string& path) {
    std::error_code ec;
    const fs::file_status st = fs::status(fs::u8path(path), ec);
    if (ec || !fs::exists(st)) return false;
    return !fs::is_directory(st);
}

std::string resolveSetupBeside(const std::string& option, const std::string& exePath) {
    if (!option.empty()) return option;
    if (!exePath.empty()) {
        const fs::path beside = (fs::u8path(exePath).parent_path() / "Orvenly-Setup.exe").lexically_normal();
        const std::string candidate = beside.u8string();
        if (fileExists(candidate)) return candidate;
    }
    if (fileExists(fixedSetupPath)) return fixedSetupPath;
    return std::string();
}

std::string resolveSetup(const std::string& option) { return resolveSetupBeside(option, osExecutablePath()); }

int runMain(const std::vector<std::string>& args) {
    // The thread running main is the UI thread for the whole run: it parses,
    // creates the window, runs the message loop and paints.
    const parseResult parsed = parseArgs(args);
    if (parsed.outcome != parseOutcome::run) {
        osWrite(2, parsed.diagnostics);
        return parsed.exitStatus;
    }
    const options& opts = parsed.opts;
    dryRun = opts.dryrun;
    setupPath = resolveSetup(opts.setup);

    gdiplusSession gdiplus;
    return 0;
}
