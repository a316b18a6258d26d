// Windows side of the seam. The import table of the executable names only
// kernel32.dll (for the few functions below, which the binder itself needs)
// and the C runtime; every other system function is bound at its first call,
// from the system directory only, so that a DLL planted beside the program or
// in the current directory is never loaded.
#include <atomic>
#include <cstring>

#include "platform.h"
#include "text.h"

extern "C" {
__declspec(dllimport) void* ORV_STDCALL LoadLibraryExW(const char16_t* name, void* file, uint32_t flags);
__declspec(dllimport) void* ORV_STDCALL GetProcAddress(void* module, const char* name);
__declspec(dllimport) uint32_t ORV_STDCALL GetSystemDirectoryW(char16_t* buffer, uint32_t size);
__declspec(dllimport) void* ORV_STDCALL GetModuleHandleW(const char16_t* name);
__declspec(dllimport) const char16_t* ORV_STDCALL GetCommandLineW();
__declspec(dllimport) void* ORV_STDCALL GetStdHandle(uint32_t which);
__declspec(dllimport) int32_t ORV_STDCALL WriteFile(void* file, const void* data, uint32_t size, uint32_t* written,
                                                    void* overlapped);
__declspec(dllimport) void ORV_STDCALL ExitProcess(uint32_t status);
__declspec(dllimport) uint32_t ORV_STDCALL GetModuleFileNameW(void* module, char16_t* buffer, uint32_t size);
__declspec(dllimport) uint32_t ORV_STDCALL GetLastError();
}

namespace {

constexpr uint32_t LOAD_WITH_ALTERED_SEARCH_PATH = 0x00000008;
constexpr uint32_t LOAD_LIBRARY_SEARCH_SYSTEM32 = 0x00000800;
constexpr uint32_t ERROR_INVALID_PARAMETER = 87;

enum libraryId { lib_kernel32, lib_ole32, lib_user32, lib_gdi32, lib_gdiplus, lib_shell32, lib_advapi32, libCount };

const char16_t* const libraryNames[libCount] = {
    u"kernel32.dll", u"ole32.dll", u"user32.dll", u"gdi32.dll", u"gdiplus.dll", u"shell32.dll", u"advapi32.dll",
};

std::atomic<void*> libraries[libCount];

// Restricts the search for the system libraries' own dependencies to the
// system directory as well, where the system supports it (Windows 8, or 7
// with KB2533623).
void restrictDllSearch() {
    static const bool done = [] {
        using setDefault = int32_t(ORV_STDCALL*)(uint32_t);
        void* k32 = GetModuleHandleW(u"kernel32.dll");
        auto fn = reinterpret_cast<setDefault>(k32 ? GetProcAddress(k32, "SetDefaultDllDirectories") : nullptr);
        if (fn) fn(LOAD_LIBRARY_SEARCH_SYSTEM32);
        return true;
    }();
    (void)done;
}

void* loadSystemLibrary(libraryId id) {
    restrictDllSearch();
    void* module = LoadLibraryExW(libraryNames[id], nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module || GetLastError() != ERROR_INVALID_PARAMETER) return module;
    // Systems without the search flags: load by full path from the system
    // directory, resolving its dependencies from there too.
    char16_t dir[520];
    const uint32_t n = GetSystemDirectoryW(dir, 520);
    if (n == 0 || n >= 520) return nullptr;
    std::u16string path(dir, n);
    path += u'\\';
    path += libraryNames[id];
    return LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

void* bindProc(libraryId id, const char* name) {
    void* module = libraries[id].load(std::memory_order_acquire);
    if (!module) {
        module = loadSystemLibrary(id);
        if (!module) return nullptr;
        void* expected = nullptr;
        // Two threads may load at once; the loader counts references, so the
        // loser's extra reference is harmless.
        if (!libraries[id].compare_exchange_strong(expected, module, std::memory_order_acq_rel)) module = expected;
    }
    return GetProcAddress(module, name);
}

// One binder per function: the function-local static is initialised exactly
// once, thread-safely, at the first call. A function that cannot be found
// behaves like a failing call and returns zero.
#define ORV_FN(lib, ret, name, params, args)                                       \
    ret ORV_STDCALL lazy_##name params {                                           \
        using fnType = ret(ORV_STDCALL*) params;                                   \
        static const fnType bound_ = reinterpret_cast<fnType>(bindProc(lib_##lib, #name)); \
        if (!bound_) return static_cast<ret>(0);                                                 \
        return bound_ args;                                                        \
    }
#include "platform_funcs.inc"
#undef ORV_FN

}  // namespace

platformTable sys = {
#define ORV_FN(lib, ret, name, params, args) lazy_##name,
#include "platform_funcs.inc"
#undef ORV_FN
};

// --- Process services ----------------------------------------------------------

namespace {

// Splits a command line the way the C runtime does: the program name up to
// the first blank (or between quotes, taken literally); then arguments
// separated by blanks, where quotes group, 2n backslashes before a quote give
// n backslashes and a quote that groups, 2n+1 give n and a literal quote, and
// "" inside quotes gives a literal quote.
std::vector<std::u16string> splitCommandLine(const char16_t* p) {
    std::vector<std::u16string> out;
    if (!p) return out;
    std::u16string arg;
    if (*p == u'"') {
        ++p;
        while (*p && *p != u'"') arg += *p++;
        if (*p) ++p;
    } else {
        while (*p && *p != u' ' && *p != u'\t') arg += *p++;
    }
    out.push_back(arg);
    for (;;) {
        while (*p == u' ' || *p == u'\t') ++p;
        if (!*p) break;
        arg.clear();
        bool quoted = false;
        while (*p && (quoted || (*p != u' ' && *p != u'\t'))) {
            size_t slashes = 0;
            while (*p == u'\\') ++slashes, ++p;
            if (*p == u'"') {
                arg.append(slashes / 2, u'\\');
                if (slashes % 2) {
                    arg += u'"';
                    ++p;
                } else if (quoted && p[1] == u'"') {
                    arg += u'"';
                    p += 2;
                } else {
                    quoted = !quoted;
                    ++p;
                }
            } else {
                arg.append(slashes, u'\\');
                if (*p && (quoted || (*p != u' ' && *p != u'\t'))) arg += *p++;
            }
        }
        out.push_back(arg);
    }
    return out;
}

}  // namespace

std::vector<std::string> osArgs(int, char**) {
    std::vector<std::string> args;
    for (const auto& a : splitCommandLine(GetCommandLineW())) args.push_back(toUtf8(a));
    return args;
}

void osWrite(int stream, const std::string& bytes) {
    constexpr uint32_t STD_OUTPUT_HANDLE = static_cast<uint32_t>(-11);
    constexpr uint32_t STD_ERROR_HANDLE = static_cast<uint32_t>(-12);
    void* h = GetStdHandle(stream == 2 ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    if (!h || h == reinterpret_cast<void*>(intptr_t(-1))) return;
    size_t done = 0;
    while (done < bytes.size()) {
        uint32_t written = 0;
        const uint32_t chunk = static_cast<uint32_t>(std::min<size_t>(bytes.size() - done, 1u << 20));
        if (!WriteFile(h, bytes.data() + done, chunk, &written, nullptr) || written == 0) return;
        done += written;
    }
}

void osExit(int status) {
    ExitProcess(static_cast<uint32_t>(status));
    for (;;) {
    }
}

std::string osExecutablePath() {
    std::u16string buf(260, u'\0');
    for (;;) {
        const uint32_t n = GetModuleFileNameW(nullptr, buf.data(), static_cast<uint32_t>(buf.size()));
        if (n == 0) return std::string();
        if (n < buf.size()) {
            buf.resize(n);
            return toUtf8(buf);
        }
        if (buf.size() >= 32768) return std::string();
        buf.resize(buf.size() * 2);
    }
}
