// Stand-in for the installed application, Orvenly.exe. It shows nothing: it
// writes "orvenly-started.txt" beside itself (or into %TEMP% when its own
// folder is not writable) with its command line, working folder and the time,
// so an end-to-end test can tell that, how and from where it was started.
#include <windows.h>

#include <string>

namespace {

// Doubles the buffer until the path fits: a result equal to the buffer size means it was cut
// short. An empty result makes writeMarker fail, so main falls back to the temp folder.
std::wstring ownFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
        if (n == 0) return L"";
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? L"" : path.substr(0, slash);
}

// GetTempPathW returns a length above MAX_PATH + 1 only when the path does not fit, so that case
// counts as no folder.
std::wstring tempFolder() {
    wchar_t buffer[MAX_PATH + 2];
    const DWORD n = GetTempPathW(MAX_PATH + 2, buffer);
    if (n == 0 || n > MAX_PATH + 1) return L"";
    std::wstring dir(buffer, n);
    while (!dir.empty() && dir.back() == L'\\') dir.pop_back();
    return dir;
}

std::wstring workingFolder() {
    // The first call reports the size including the terminator; the second returns the length
    // without it, so the resize drops the null.
    const DWORD n = GetCurrentDirectoryW(0, nullptr);
    if (n == 0) return L"";
    std::wstring dir(n, L'\0');
    dir.resize(GetCurrentDirectoryW(n, &dir[0]));
    return dir;
}

std::string utf8(const std::wstring& s) {
    if (s.empty()) return "";
    const int n = WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
    std::string out(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), &out[0], n, nullptr, nullptr);
    return out;
}

bool writeMarker(const std::wstring& folder, const std::string& text) {
    if (folder.empty()) return false;
    const std::wstring path = folder + L"\\orvenly-started.txt";
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    // A short write counts as failure. The handle is closed either way.
    const bool ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                    written == text.size();
    return CloseHandle(file) && ok;
}

}  // namespace

int main() {
    SYSTEMTIME t;
    GetSystemTime(&t);
    char when[32];
    // The stamp is in UTC and takes 20 characters, which fits the 32-byte buffer.
    wsprintfA(when, "%04u-%02u-%02uT%02u:%02u:%02uZ", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
    const std::string text = "started: " + std::string(when) + "\r\n" +
                             "command line: " + utf8(GetCommandLineW()) + "\r\n" +
                             "working folder: " + utf8(workingFolder()) + "\r\n";
    // The temp folder is tried only when writing beside the program fails; exit code 1 means both
    // attempts failed.
    if (writeMarker(ownFolder(), text) || writeMarker(tempFolder(), text)) return 0;
    return 1;
}
