/*
 * Routes every system call made through sys into a shared log and then on to the current test's
 * override. Each function in platform_funcs.inc gets a record_ function that formats its arguments
 * into one line, appends it under logMu, and then calls the matching entry of fakes or returns
 * zero; resetPlatformFakes installs those functions in sys and empties the log and the overrides.
 * recordedCalls copies the log out, whole or filtered by name, and resetProgramState puts
 * program-wide values back under uiMu.
 */
#include "fake_platform.h"

#include <sstream>
#include <type_traits>

#include "text.h"

fakeOverrides fakes;

namespace {

std::mutex logMu;
std::vector<std::string>& callLog() {
    static std::vector<std::string> log;
    return log;
}

std::string fmt(const char16_t* s) { return s ? "\"" + toUtf8(s) + "\"" : "null"; }
// Without the non-const forwarders a char16_t* or rect* argument would match the template better
// and print only as "&".
std::string fmt(char16_t* s) { return fmt(static_cast<const char16_t*>(s)); }
std::string fmt(const rect* r) {
    if (!r) return "null";
    std::ostringstream o;
    o << "{" << r->left << "," << r->top << "," << r->right << "," << r->bottom << "}";
    return o.str();
}
std::string fmt(rect* r) { return fmt(static_cast<const rect*>(r)); }
std::string fmt(const rectI* r) {
    if (!r) return "null";
    std::ostringstream o;
    o << "{" << r->X << "," << r->Y << "," << r->Width << "," << r->Height << "}";
    return o.str();
}
template <typename T>
std::string fmt(T v) {
    if constexpr (std::is_pointer_v<T>) {
        return v ? "&" : "null";
    } else if constexpr (std::is_same_v<T, bool>) {
        return v ? "true" : "false";
    } else {
        return std::to_string(v);
    }
}

struct recorder {
    const char* name;
    template <typename... A>
    void operator()(A... a) const {
        std::string line = name;
        line += "(";
        bool first = true;
        ((line += (first ? "" : ", ") + fmt(a), first = false), ...);
        line += ")";
        std::lock_guard<std::mutex> lock(logMu);
        callLog().push_back(line);
    }
};

#define ORV_FN(lib, ret, name, params, args)      \
    ret ORV_STDCALL record_##name params {        \
        recorder{#name} args;                     \
        if (fakes.name) return fakes.name args;   \
        return static_cast<ret>(0);               \
    }
#include "platform_funcs.inc"
#undef ORV_FN

}  // namespace

void resetPlatformFakes() {
    fakes = fakeOverrides{};
#define ORV_FN(lib, ret, name, params, args) sys.name = record_##name;
#include "platform_funcs.inc"
#undef ORV_FN
    clearRecordedCalls();
}

std::vector<std::string> recordedCalls() {
    std::lock_guard<std::mutex> lock(logMu);
    return callLog();
}

std::vector<std::string> recordedCalls(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    for (const std::string& call : recordedCalls()) {
        const std::string name = call.substr(0, call.find('('));
        for (const std::string& n : names)
            if (n == name) out.push_back(call);
    }
    return out;
}

void clearRecordedCalls() {
    std::lock_guard<std::mutex> lock(logMu);
    callLog().clear();
}

#include "screen.h"

void resetProgramState() {
    // Initialized only on the first call, so it keeps startTask as it was then, and every later
    // reset restores that value.
    static void (*const originalStartTask)(void (*)()) = startTask;
    std::lock_guard<std::mutex> lock(uiMu);
    store = screenStore{};
    mainWnd = 0;
    handCursor = 0;
    dryRun = false;
    setupPath.clear();
    paintCount = 0;
    startTask = originalStartTask;
}
