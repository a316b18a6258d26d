/* A DLL planted under a system library's name. If any process ever loads
   it, it leaves a mark: a file named after itself in the folder given by
   ORV_PLANT_MARKS. It also exports a GdiplusStartup that fails, so that a
   program importing it statically can load. */
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID reserved) {
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH) {
        wchar_t dir[MAX_PATH], name[MAX_PATH], mark[2 * MAX_PATH];
        if (GetEnvironmentVariableW(L"ORV_PLANT_MARKS", dir, MAX_PATH) &&
            GetModuleFileNameW(self, name, MAX_PATH)) {
            const wchar_t* base = name;
            for (const wchar_t* p = name; *p; ++p)
                if (*p == L'\\' || *p == L'/') base = p + 1;
            /* kernel32 only: a planted DLL must not depend on another one */
            lstrcpyW(mark, dir);
            lstrcatW(mark, L"\\");
            lstrcatW(mark, base);
            lstrcatW(mark, L".loaded");
            HANDLE h = CreateFileW(mark, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
            if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
        }
    }
    return TRUE;
}

__declspec(dllexport) int WINAPI GdiplusStartup(void* token, const void* input, void* output) {
    (void)token, (void)input, (void)output;
    return 18; /* GdiplusNotInitialized */
}
