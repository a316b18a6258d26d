// Stand-in setup package, Orvenly-Setup.exe. It does what the front-end
// relies on a setup package to do, and nothing more:
//
//   - accepts /VERYSILENT /SUPPRESSMSGBOXES /NORESTART /NOCANCEL (and ignores
//     anything else) and never shows a window;
//   - installs into %ProgramFiles%\Orvenly, or into the folder named by the
//     environment variable ORV_STANDIN_DIR: places Orvenly.exe there (carried
//     inside this program) and a log "orvenly-setup.log" with its command
//     line and working folder;
//   - writes the uninstall entry under HKEY_LOCAL_MACHINE, in the registry view
//     of its own bitness, with "InstallLocation" ending in a backslash;
//   - ends with exit code 0.
//
// For the failure paths of the front-end: ORV_STANDIN_DELAY_MS=<n> makes it
// sleep n milliseconds first; ORV_STANDIN_EXIT=<n> then makes it end with
// exit code n (decimal, or hexadecimal with 0x) without installing anything;
// ORV_STANDIN_FAIL_ONCE=<file> makes only the first run fail (see main).
// Its own failures end with the codes below.
#include <windows.h>

#include <cstdint>
#include <cwchar>
#include <string>

// The application's bytes, and padding that lifts this program past the
// front-end's 4 MiB threshold for an embedded package.
#define ORV_STR2(x) #x
#define ORV_STR(x) ORV_STR2(x)
#define ORV_ASM_SYM(name) ORV_STR(__USER_LABEL_PREFIX__) #name

__asm__(".section .rdata,\"dr\"\n"
        ".balign 16\n"
        ".globl " ORV_ASM_SYM(orvStandinAppBegin) "\n"
        ".globl " ORV_ASM_SYM(orvStandinAppEnd) "\n"
        ORV_ASM_SYM(orvStandinAppBegin) ":\n"
        ".incbin \"" ORV_STANDIN_APP_FILE "\"\n"
        ORV_ASM_SYM(orvStandinAppEnd) ":\n"
        ".balign 16\n"
        ".globl " ORV_ASM_SYM(orvStandinPadding) "\n"
        ORV_ASM_SYM(orvStandinPadding) ":\n"
        ".fill 5242880, 1, 0\n"
        ".text\n");

extern "C" {
extern const unsigned char orvStandinAppBegin[], orvStandinAppEnd[];
extern const unsigned char orvStandinPadding[];
}

namespace {

enum exitCode : int {
    installed = 0,
    folderFailed = 10,  // the install folder could not be made
    appFailed = 11,     // Orvenly.exe could not be written
    registryFailed = 12,  // the uninstall entry could not be written
};

const wchar_t* const uninstallKey =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{7E2C9A1B-4D3F-4E6A-9C2D-1A2B3C4D5E6F}_is1";

// Keeps the padding in the image whatever the linker is told about unused
// sections.
const unsigned char* volatile keepPadding = orvStandinPadding;

bool envVar(const wchar_t* name, std::wstring& value) {
    const DWORD n = GetEnvironmentVariableW(name, nullptr, 0);
    if (n == 0) return false;
    value.assign(n, L'\0');
    value.resize(GetEnvironmentVariableW(name, &value[0], n));
    return true;
}

bool envNumber(const wchar_t* name, uint32_t& number) {
    std::wstring text;
    if (!envVar(name, text) || text.empty()) return false;
    wchar_t* end = nullptr;
    number = static_cast<uint32_t>(std::wcstoul(text.c_str(), &end, 0));
    return end && *end == L'\0';
}

std::wstring installFolder() {
    std::wstring dir;
    if (!envVar(L"ORV_STANDIN_DIR", dir) || dir.empty()) {
        std::wstring programFiles;
        if (!envVar(L"ProgramFiles", programFiles) || programFiles.empty()) programFiles = L"C:\\Program Files";
        dir = programFiles + L"\\Orvenly";
    }
    while (dir.size() > 3 && (dir.back() == L'\\' || dir.back() == L'/')) dir.pop_back();
    return dir;
}

bool isFolder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Makes the folder and every missing folder above it.
bool makeFolders(const std::wstring& dir) {
    for (size_t i = 0; i <= dir.size(); ++i) {
        if (i < dir.size() && dir[i] != L'\\' && dir[i] != L'/') continue;
        const std::wstring prefix = dir.substr(0, i);
        if (prefix.empty() || prefix.back() == L':' || isFolder(prefix)) continue;
        if (!CreateDirectoryW(prefix.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
    }
    return isFolder(dir);
}

bool writeFile(const std::wstring& path, const void* data, size_t size) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const unsigned char* p = static_cast<const unsigned char*>(data);
    bool ok = true;
    while (ok && size > 0) {
        DWORD written = 0;
        const DWORD chunk = size > (1u << 20) ? (1u << 20) : static_cast<DWORD>(size);
        ok = WriteFile(file, p, chunk, &written, nullptr) && written > 0;
        p += written;
        size -= written;
    }
    return CloseHandle(file) && ok;
}

std::string utf8(const std::wstring& s) {
    if (s.empty()) return "";
    const int n = WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
    std::string out(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), &out[0], n, nullptr, nullptr);
    return out;
}

bool setString(HKEY key, const wchar_t* name, const std::wstring& value) {
    const DWORD bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), bytes) == ERROR_SUCCESS;
}

// No view flag: the entry lands in the view of this program's own bitness,
// as an installer of that bitness would write it.
bool writeUninstallEntry(const std::wstring& dir) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, uninstallKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return false;
    const bool ok = setString(key, L"InstallLocation", dir + L"\\") && setString(key, L"DisplayName", L"Orvenly") &&
                    setString(key, L"DisplayVersion", L"1.0.0") && setString(key, L"Publisher", L"Orvenly") &&
                    setString(key, L"DisplayIcon", dir + L"\\Orvenly.exe");
    RegCloseKey(key);
    return ok;
}

std::wstring workingFolder() {
    const DWORD n = GetCurrentDirectoryW(0, nullptr);
    if (n == 0) return L"";
    std::wstring dir(n, L'\0');
    dir.resize(GetCurrentDirectoryW(n, &dir[0]));
    return dir;
}

}  // namespace

int main() {
    (void)keepPadding;
    // The switches ask for what this program always does: no window, no
    // message box, no restart, no cancel button.
    const std::wstring commandLine = GetCommandLineW();

    uint32_t number = 0;
    if (envNumber(L"ORV_STANDIN_DELAY_MS", number)) Sleep(number);
    if (envNumber(L"ORV_STANDIN_EXIT", number)) return static_cast<int>(number);
    // Fails the first run only: with no file at ORV_STANDIN_FAIL_ONCE, makes
    // it and ends with ORV_STANDIN_FAIL_CODE (default 1); later runs install.
    std::wstring failOnce;
    if (envVar(L"ORV_STANDIN_FAIL_ONCE", failOnce) && !failOnce.empty()) {
        const HANDLE flag = CreateFileW(failOnce.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        if (flag != INVALID_HANDLE_VALUE) {
            CloseHandle(flag);
            return envNumber(L"ORV_STANDIN_FAIL_CODE", number) ? static_cast<int>(number) : 1;
        }
    }

    const std::wstring dir = installFolder();
    if (!makeFolders(dir)) return folderFailed;
    const size_t appSize = static_cast<size_t>(orvStandinAppEnd - orvStandinAppBegin);
    if (!writeFile(dir + L"\\Orvenly.exe", orvStandinAppBegin, appSize)) return appFailed;
    const std::string log = "command line: " + utf8(commandLine) + "\r\n" + "working folder: " + utf8(workingFolder()) +
                            "\r\n";
    writeFile(dir + L"\\orvenly-setup.log", log.data(), log.size());  // a note for tests; not part of the install
    if (!writeUninstallEntry(dir)) return registryFailed;
    return installed;
}
