/* Control program: imports GdiplusStartup statically, the way a program
   that trusts the default search order would. The planted-DLL test runs it
   to show that a planted gdiplus.dll beside a program is indeed loaded and
   marked, so that the absence of marks for win32setup means something. */
#include <windows.h>

__declspec(dllimport) int WINAPI GdiplusStartup(void* token, const void* input, void* output);

int main(void) {
    ULONG_PTR token = 0;
    struct { UINT32 v; void* cb; BOOL a, b; } input = {1, NULL, FALSE, FALSE};
    return GdiplusStartup(&token, &input, NULL) == 0 ? 0 : 3;
}
