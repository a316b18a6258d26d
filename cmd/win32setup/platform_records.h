// The system's records and handle types, declared by the program itself so
// that it never includes <windows.h>. Every field mirrors the platform's own
// record in order, width and signedness; sizes are asserted below for both
// Windows targets, and platform_abi_check.cpp compares them field by field
// against the toolchain's headers.
#pragma once

#include <cstddef>
#include <cstdint>

// Callbacks and table entries use the system's calling convention. It only
// differs from the default on 32-bit Windows.
#if defined(_WIN32) && !defined(_WIN64)
#define ORV_STDCALL __attribute__((stdcall))
#else
#define ORV_STDCALL
#endif

// Handles are pointer-sized opaque values; 0 means "none".
using hWnd = uintptr_t;
using hDc = uintptr_t;
using hGdiObj = uintptr_t;  // bitmap, brush, font or region
using hModule = uintptr_t;
using iconHandle = uintptr_t;
using cursorHandle = uintptr_t;
using hGlobal = uintptr_t;
using hKey = uintptr_t;
using hProcessHandle = uintptr_t;
using gpImage = uintptr_t;     // GpImage*
using gpGraphics = uintptr_t;  // GpGraphics*
using gpBrush = uintptr_t;     // GpBrush*

using wndProcFn = intptr_t(ORV_STDCALL*)(hWnd, uint32_t, uintptr_t, intptr_t);

// POINT
struct point {
    int32_t x;
    int32_t y;
};

// RECT
struct rect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// Gdiplus::Rect (integer rectangle)
struct rectI {
    int32_t X;
    int32_t Y;
    int32_t Width;
    int32_t Height;
};

// GUID / CLSID
struct guid {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};

// WNDCLASSEXW
struct wndClassExW {
    uint32_t cbSize;
    uint32_t style;
    wndProcFn lpfnWndProc;
    int32_t cbClsExtra;
    int32_t cbWndExtra;
    hModule hInstance;
    iconHandle hIcon;
    cursorHandle hCursor;
    hGdiObj hbrBackground;
    const char16_t* lpszMenuName;
    const char16_t* lpszClassName;
    iconHandle hIconSm;
};

// MSG
struct msg {
    hWnd hwnd;
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
    uint32_t time;
    point pt;
};

// PAINTSTRUCT
struct paintStruct {
    hDc hdc;
    int32_t fErase;
    rect rcPaint;
    int32_t fRestore;
    int32_t fIncUpdate;
    uint8_t rgbReserved[32];
};

// TRACKMOUSEEVENT
struct trackMouseEvent {
    uint32_t cbSize;
    uint32_t dwFlags;
    hWnd hwndTrack;
    uint32_t dwHoverTime;
};

// SHELLEXECUTEINFOW
struct shellExecuteInfo {
    uint32_t cbSize;
    uint32_t fMask;
    hWnd hwnd;
    const char16_t* lpVerb;
    const char16_t* lpFile;
    const char16_t* lpParameters;
    const char16_t* lpDirectory;
    int32_t nShow;
    uintptr_t hInstApp;
    uintptr_t lpIDList;
    const char16_t* lpClass;
    hKey hkeyClass;
    uint32_t dwHotKey;
    uintptr_t hIconMonitor;
    hProcessHandle hProcess;
};

// Gdiplus::GdiplusStartupInput
struct gdiplusStartupInput {
    uint32_t GdiplusVersion;
    uintptr_t DebugEventCallback;
    int32_t SuppressBackgroundThread;
    int32_t SuppressExternalCodecs;
};

// SECURITY_ATTRIBUTES
struct securityAttributes {
    uint32_t nLength;
    void* lpSecurityDescriptor;
    int32_t bInheritHandle;
};

#if defined(_WIN32)
#if defined(_WIN64)
static_assert(sizeof(void*) == 8);
static_assert(sizeof(wndClassExW) == 80);
static_assert(sizeof(shellExecuteInfo) == 112);
static_assert(sizeof(msg) == 48);
static_assert(sizeof(paintStruct) == 72);
static_assert(sizeof(trackMouseEvent) == 24);
static_assert(sizeof(gdiplusStartupInput) == 24);
static_assert(sizeof(securityAttributes) == 24);
#else
static_assert(sizeof(void*) == 4);
static_assert(sizeof(wndClassExW) == 48);
static_assert(sizeof(shellExecuteInfo) == 60);
static_assert(sizeof(msg) == 28);
static_assert(sizeof(paintStruct) == 64);
static_assert(sizeof(trackMouseEvent) == 16);
static_assert(sizeof(gdiplusStartupInput) == 16);
static_assert(sizeof(securityAttributes) == 12);
#endif
#endif
static_assert(sizeof(point) == 8 && sizeof(rect) == 16 && sizeof(rectI) == 16);
static_assert(sizeof(guid) == 16);
