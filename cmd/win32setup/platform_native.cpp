// Native (Linux) side of the seam: the program's logic is compiled and tested
// here against fakes. Every table entry starts as a stub that does nothing and
// returns zero; tests replace entries with recording fakes.
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "platform.h"

namespace {
#define ORV_FN(lib, ret, name, params, args) \
    ret ORV_STDCALL stub_##name params { return static_cast<ret>(0); }
#include "platform_funcs.inc"
#undef ORV_FN
}  // namespace

platformTable sys = {
#define ORV_FN(lib, ret, name, params, args) stub_##name,
#include "platform_funcs.inc"
#undef ORV_FN
};

std::vector<std::string> osArgs(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

void osWrite(int stream, const std::string& bytes) {
    const int fd = stream == 2 ? STDERR_FILENO : STDOUT_FILENO;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

void osExit(int status) { ::_exit(status); }

std::string osExecutablePath() {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}
