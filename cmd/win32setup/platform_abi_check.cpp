// Compile-time check, Windows builds only: the program's own records must
// match the toolchain's declarations of the platform records in size and in
// the offset of every field. This file emits no code.
#include <windows.h>
#include <shellapi.h>
#include <gdiplus.h>

#include <cstddef>

#include "platform_records.h"

// Stops the build with the message "<record> size" when a record of ours and the system's differ
// in size; the system would then read or write past our record, or leave part of it untouched.
#define ORV_SAME_SIZE(ours, theirs) static_assert(sizeof(ours) == sizeof(theirs), #ours " size")
// Compares the offset and the width of one field, so a field at the right offset but of the wrong
// width (a 32-bit slot where the system has a pointer-sized one) also fails; the message names
// "<record>.<field>".
#define ORV_SAME_FIELD(ours, f, theirs, g) \
    static_assert(offsetof(ours, f) == offsetof(theirs, g) && sizeof(ours::f) == sizeof(theirs::g), #ours "." #f)

// point comes first because msg embeds it as pt, and that field's check compares the whole nested
// record by size.
ORV_SAME_SIZE(point, POINT);
ORV_SAME_FIELD(point, x, POINT, x);
ORV_SAME_FIELD(point, y, POINT, y);

ORV_SAME_SIZE(rect, RECT);
ORV_SAME_FIELD(rect, left, RECT, left);
ORV_SAME_FIELD(rect, top, RECT, top);
ORV_SAME_FIELD(rect, right, RECT, right);
ORV_SAME_FIELD(rect, bottom, RECT, bottom);

// For rectI only the total size must equal Gdiplus::Rect.
ORV_SAME_SIZE(rectI, Gdiplus::Rect);

// Data4 is an array, so its check compares the width of all its bytes at once.
ORV_SAME_SIZE(guid, GUID);
ORV_SAME_FIELD(guid, Data1, GUID, Data1);
ORV_SAME_FIELD(guid, Data2, GUID, Data2);
ORV_SAME_FIELD(guid, Data3, GUID, Data3);
ORV_SAME_FIELD(guid, Data4, GUID, Data4);

ORV_SAME_SIZE(wndClassExW, WNDCLASSEXW);
ORV_SAME_FIELD(wndClassExW, cbSize, WNDCLASSEXW, cbSize);
ORV_SAME_FIELD(wndClassExW, style, WNDCLASSEXW, style);
ORV_SAME_FIELD(wndClassExW, lpfnWndProc, WNDCLASSEXW, lpfnWndProc);
ORV_SAME_FIELD(wndClassExW, cbClsExtra, WNDCLASSEXW, cbClsExtra);
ORV_SAME_FIELD(wndClassExW, cbWndExtra, WNDCLASSEXW, cbWndExtra);
ORV_SAME_FIELD(wndClassExW, hInstance, WNDCLASSEXW, hInstance);
ORV_SAME_FIELD(wndClassExW, hIcon, WNDCLASSEXW, hIcon);
ORV_SAME_FIELD(wndClassExW, hCursor, WNDCLASSEXW, hCursor);
ORV_SAME_FIELD(wndClassExW, hbrBackground, WNDCLASSEXW, hbrBackground);
ORV_SAME_FIELD(wndClassExW, lpszMenuName, WNDCLASSEXW, lpszMenuName);
ORV_SAME_FIELD(wndClassExW, lpszClassName, WNDCLASSEXW, lpszClassName);
ORV_SAME_FIELD(wndClassExW, hIconSm, WNDCLASSEXW, hIconSm);

// A msg whose layout drifted would hand the window procedure shifted wParam and lParam values.
ORV_SAME_SIZE(msg, MSG);
ORV_SAME_FIELD(msg, hwnd, MSG, hwnd);
ORV_SAME_FIELD(msg, message, MSG, message);
ORV_SAME_FIELD(msg, wParam, MSG, wParam);
ORV_SAME_FIELD(msg, lParam, MSG, lParam);
ORV_SAME_FIELD(msg, time, MSG, time);
ORV_SAME_FIELD(msg, pt, MSG, pt);

// rgbReserved is an array, so its width is compared as a whole.
ORV_SAME_SIZE(paintStruct, PAINTSTRUCT);
ORV_SAME_FIELD(paintStruct, hdc, PAINTSTRUCT, hdc);
ORV_SAME_FIELD(paintStruct, fErase, PAINTSTRUCT, fErase);
ORV_SAME_FIELD(paintStruct, rcPaint, PAINTSTRUCT, rcPaint);
ORV_SAME_FIELD(paintStruct, fRestore, PAINTSTRUCT, fRestore);
ORV_SAME_FIELD(paintStruct, fIncUpdate, PAINTSTRUCT, fIncUpdate);
ORV_SAME_FIELD(paintStruct, rgbReserved, PAINTSTRUCT, rgbReserved);

ORV_SAME_SIZE(trackMouseEvent, TRACKMOUSEEVENT);
ORV_SAME_FIELD(trackMouseEvent, cbSize, TRACKMOUSEEVENT, cbSize);
ORV_SAME_FIELD(trackMouseEvent, dwFlags, TRACKMOUSEEVENT, dwFlags);
ORV_SAME_FIELD(trackMouseEvent, hwndTrack, TRACKMOUSEEVENT, hwndTrack);
ORV_SAME_FIELD(trackMouseEvent, dwHoverTime, TRACKMOUSEEVENT, dwHoverTime);

// runElevatedAndWait and launchApp set cbSize to sizeof(shellExecuteInfo); the size check keeps
// that the value the system expects for SHELLEXECUTEINFOW.
ORV_SAME_SIZE(shellExecuteInfo, SHELLEXECUTEINFOW);
ORV_SAME_FIELD(shellExecuteInfo, cbSize, SHELLEXECUTEINFOW, cbSize);
ORV_SAME_FIELD(shellExecuteInfo, fMask, SHELLEXECUTEINFOW, fMask);
ORV_SAME_FIELD(shellExecuteInfo, hwnd, SHELLEXECUTEINFOW, hwnd);
ORV_SAME_FIELD(shellExecuteInfo, lpVerb, SHELLEXECUTEINFOW, lpVerb);
ORV_SAME_FIELD(shellExecuteInfo, lpFile, SHELLEXECUTEINFOW, lpFile);
ORV_SAME_FIELD(shellExecuteInfo, lpParameters, SHELLEXECUTEINFOW, lpParameters);
ORV_SAME_FIELD(shellExecuteInfo, lpDirectory, SHELLEXECUTEINFOW, lpDirectory);
ORV_SAME_FIELD(shellExecuteInfo, nShow, SHELLEXECUTEINFOW, nShow);
ORV_SAME_FIELD(shellExecuteInfo, hInstApp, SHELLEXECUTEINFOW, hInstApp);
ORV_SAME_FIELD(shellExecuteInfo, lpIDList, SHELLEXECUTEINFOW, lpIDList);
ORV_SAME_FIELD(shellExecuteInfo, lpClass, SHELLEXECUTEINFOW, lpClass);
ORV_SAME_FIELD(shellExecuteInfo, hkeyClass, SHELLEXECUTEINFOW, hkeyClass);
ORV_SAME_FIELD(shellExecuteInfo, dwHotKey, SHELLEXECUTEINFOW, dwHotKey);
// Our field has a different name from the system's hIcon, which shares its slot with the monitor
// handle; only offset and width must agree.
ORV_SAME_FIELD(shellExecuteInfo, hIconMonitor, SHELLEXECUTEINFOW, hIcon);
// hProcess is read back after ShellExecuteExW with SEE_MASK_NOCLOSEPROCESS, so a wrong offset here
// would make runElevatedAndWait wait on, and close, a wrong value.
ORV_SAME_FIELD(shellExecuteInfo, hProcess, SHELLEXECUTEINFOW, hProcess);

ORV_SAME_SIZE(gdiplusStartupInput, Gdiplus::GdiplusStartupInput);
ORV_SAME_FIELD(gdiplusStartupInput, GdiplusVersion, Gdiplus::GdiplusStartupInput, GdiplusVersion);
ORV_SAME_FIELD(gdiplusStartupInput, DebugEventCallback, Gdiplus::GdiplusStartupInput, DebugEventCallback);
ORV_SAME_FIELD(gdiplusStartupInput, SuppressBackgroundThread, Gdiplus::GdiplusStartupInput, SuppressBackgroundThread);
ORV_SAME_FIELD(gdiplusStartupInput, SuppressExternalCodecs, Gdiplus::GdiplusStartupInput, SuppressExternalCodecs);

// makePrivateFolder fills this record as {sizeof(securityAttributes), descriptor, 0}; its nLength
// is right only while the sizes agree.
ORV_SAME_SIZE(securityAttributes, SECURITY_ATTRIBUTES);
ORV_SAME_FIELD(securityAttributes, nLength, SECURITY_ATTRIBUTES, nLength);
ORV_SAME_FIELD(securityAttributes, lpSecurityDescriptor, SECURITY_ATTRIBUTES, lpSecurityDescriptor);
ORV_SAME_FIELD(securityAttributes, bInheritHandle, SECURITY_ATTRIBUTES, bInheritHandle);
