#include "entry.h"

#include <filesystem>
#include <system_error>

#include "cmdline.h"
#include "draw.h"
#include "platform.h"
#include "screen.h"
#include "text.h"
#include "window.h"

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

// GDI+'s built-in PNG encoder.
constexpr guid pngEncoder = {0x557CF406, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};

const char* gdiplusStatusName(int32_t status) {
    static const char* const names[] = {
        "Ok", "GenericError", "InvalidParameter", "OutOfMemory", "ObjectBusy", "InsufficientBuffer",
        "NotImplemented", "Win32Error", "WrongState", "Aborted", "FileNotFound", "ValueOverflow",
        "AccessDenied", "UnknownImageFormat", "FontFamilyNotFound", "FontStyleNotFound", "NotTrueTypeFont",
        "UnsupportedGdiplusVersion", "GdiplusNotInitialized", "PropertyNotFound", "PropertyNotSupported",
        "ProfileNotFound",
    };
    return status >= 0 && status < int32_t(sizeof names / sizeof names[0]) ? names[status] : "unknown status";
}

// Seeds the store from the capture options. No window and no other task
// exist yet; the lock is taken all the same so that the rule "every store
// access holds uiMu" has no exception.
void seedStore(const options& opts) {
    {
        std::lock_guard<std::mutex> lock(uiMu);
        store.curState = opts.state;
        if (opts.state == "done") {
            store.statusText = "Orvenly was installed successfully.";
        } else if (opts.state == "error") {
            store.statusText = "The installation could not be completed.";
        } else if (opts.state == "installing") {
            store.statusText = "Copying files\xE2\x80\xA6";
            store.progress = 45;
        }
    }
    setButtons();
    std::lock_guard<std::mutex> lock(uiMu);
    store.hoverIdx = opts.hover;
    if (opts.slidep >= 0) {  // false for NaN too: no transition
        store.sliding = true;
        store.slideT = opts.slidep;
    }
}

// The headless capture. Returns the exit status.
int runCapture(const options& opts) {
    seedStore(opts);
    std::string failure;
    shot(opts.shot, &failure);
    if (!failure.empty()) {
        osWrite(2, "SHOT failed: could not write " + opts.shot + ": " + failure + "\n");
        return 1;
    }
    osWrite(1, "SHOT written: " + opts.shot + "\n");
    return 0;
}

void selftestReport(const windowRun& run) {
    const int32_t paints = paintCount.load();
    if (paints <= 0) {
        osWrite(1, "SELFTEST: FAIL \xE2\x80\x94 the window never painted.\n");
        osExit(1);
    }
    osWrite(1, "SELFTEST: PASS \xE2\x80\x94 native Win32 window rendered (" + std::to_string(paints) +
                   " paints), no crash. icon big=" + (run.big ? "true" : "false") +
                   " small=" + (run.small ? "true" : "false") + "\n");
}

}  // namespace

bool savePNG(hGdiObj bitmap, const std::string& path, std::string* failure) {
    gpImage image = 0;
    const int32_t converted = sys.GdipCreateBitmapFromHBITMAP(bitmap, 0, &image);
    if (image == 0) {
        if (failure)
            *failure = std::string("the frame could not be converted to an image (GDI+ ") +
                       gdiplusStatusName(converted) + ")";
        return false;
    }
    std::u16string wide;
    int32_t saved = 2;  // InvalidParameter: a path holding NUL cannot be named to the system
    if (toUtf16NoNul(path, wide)) saved = sys.GdipSaveImageToFile(image, wide.c_str(), &pngEncoder, nullptr);
    sys.GdipDisposeImage(image);
    if (saved != 0) {
        if (failure) *failure = std::string("GDI+ could not save the PNG (") + gdiplusStatusName(saved) + ")";
        return false;
    }
    if (!fileExists(path)) {
        if (failure) *failure = "the file is not there after saving";
        return false;
    }
    return true;
}

void shot(const std::string& path, std::string* failure) {
    const hDc screen = sys.GetDC(0);
    const hDc memory = sys.CreateCompatibleDC(screen);
    const hGdiObj bitmap = sys.CreateCompatibleBitmap(screen, 720, 618);
    const hGdiObj replaced = sys.SelectObject(memory, bitmap);
    renderTo(memory);
    savePNG(bitmap, path, failure);
    sys.SelectObject(memory, replaced);
    sys.DeleteObject(bitmap);
    sys.DeleteDC(memory);
    sys.ReleaseDC(0, screen);
}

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
    slideImages[0] = prepareSlide(loadImage(slideJpegA));
    slideImages[1] = prepareSlide(loadImage(slideJpegB));
    logoImage = loadImage(logoPng);

    if (!opts.shot.empty()) return runCapture(opts);

    const windowRun run = runWindow(opts.selftest);
    if (opts.selftest) selftestReport(run);  // a window never made never painted: FAIL, status 1
    return run.opened ? 0 : 1;
}
