// The platform seam: constants, the table of system functions and the few
// process services the program needs. Every call into the system goes
// through `sys`; on Windows its entries bind lazily from the system
// directory, in the native build tests replace them with recording fakes.
#pragma once

#include <string>
#include <vector>

#include "platform_records.h"

// --- Messages -------------------------------------------------------------
constexpr uint32_t WM_DESTROY = 0x0002;
constexpr uint32_t WM_PAINT = 0x000F;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_SETCURSOR = 0x0020;
constexpr uint32_t WM_SETICON = 0x0080;
constexpr uint32_t WM_NCLBUTTONDOWN = 0x00A1;
constexpr uint32_t WM_TIMER = 0x0113;
constexpr uint32_t WM_MOUSEMOVE = 0x0200;
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_MOUSELEAVE = 0x02A3;
constexpr uint32_t WM_APP = 0x8000;

// --- Windowing ------------------------------------------------------------
constexpr uint32_t CS_VREDRAW = 0x1;
constexpr uint32_t CS_HREDRAW = 0x2;
constexpr uint32_t CS_DROPSHADOW = 0x20000;
constexpr uint32_t WS_EX_APPWINDOW = 0x40000;
constexpr uint32_t WS_POPUP = 0x80000000;
constexpr uint32_t WS_VISIBLE = 0x10000000;
constexpr int32_t SW_HIDE = 0;
constexpr int32_t SW_SHOWNORMAL = 1;
constexpr int32_t SW_SHOW = 5;
constexpr int32_t SM_CXSCREEN = 0;
constexpr int32_t SM_CYSCREEN = 1;
constexpr uintptr_t IDC_ARROW = 32512;
constexpr uintptr_t IDC_HAND = 32649;
constexpr uint32_t IMAGE_ICON = 1;
constexpr uint32_t LR_DEFAULTSIZE = 0x0040;
constexpr uint32_t LR_SHARED = 0x8000;
constexpr uintptr_t ICON_SMALL = 0;
constexpr uintptr_t ICON_BIG = 1;
constexpr uint32_t TME_LEAVE = 0x2;
constexpr uintptr_t HTCAPTION = 2;

// --- GDI --------------------------------------------------------------------
constexpr uint32_t SRCCOPY = 0x00CC0020;
constexpr int32_t TRANSPARENT = 1;
constexpr uint32_t DEFAULT_CHARSET = 1;
constexpr uint32_t OUT_DEFAULT_PRECIS = 0;
constexpr uint32_t CLIP_DEFAULT_PRECIS = 0;
constexpr uint32_t ANTIALIASED_QUALITY = 4;
constexpr uint32_t DEFAULT_PITCH_FF_DONTCARE = 0;
constexpr uint32_t DT_CENTER = 0x1;
constexpr uint32_t DT_VCENTER = 0x4;
constexpr uint32_t DT_SINGLELINE = 0x20;
constexpr uint32_t DT_NOCLIP = 0x100;

// --- GDI+ -------------------------------------------------------------------
constexpr int32_t SmoothingModeAntiAlias = 4;
constexpr int32_t InterpolationModeHighQualityBicubic = 7;
constexpr int32_t UnitPixel = 2;
constexpr int32_t LinearGradientModeHorizontal = 0;
constexpr int32_t WrapModeTileFlipX = 1;
constexpr int32_t PixelFormat32bppPARGB = 0x000E200B;

// --- Kernel, shell, registry -------------------------------------------------
constexpr uint32_t GMEM_MOVEABLE = 0x2;
constexpr uint32_t INFINITE = 0xFFFFFFFF;
constexpr uint32_t SEE_MASK_NOCLOSEPROCESS = 0x40;
constexpr uint32_t FORMAT_MESSAGE_IGNORE_INSERTS = 0x200;
constexpr uint32_t FORMAT_MESSAGE_FROM_SYSTEM = 0x1000;
constexpr uint32_t FORMAT_MESSAGE_ARGUMENT_ARRAY = 0x2000;
constexpr uint32_t ERROR_FILE_NOT_FOUND = 2;
constexpr uint32_t ERROR_CANCELLED = 1223;
// HKEY_LOCAL_MACHINE is a sign-extended 32-bit value on 64-bit Windows.
constexpr hKey HKEY_LOCAL_MACHINE = static_cast<hKey>(static_cast<intptr_t>(static_cast<int32_t>(0x80000002u)));
constexpr uint32_t KEY_QUERY_VALUE = 0x0001;
constexpr uint32_t KEY_WOW64_64KEY = 0x0100;
constexpr uint32_t KEY_WOW64_32KEY = 0x0200;
constexpr uint32_t REG_SZ = 1;
constexpr uint32_t REG_EXPAND_SZ = 2;
constexpr int32_t ERROR_SUCCESS = 0;
constexpr int32_t ERROR_MORE_DATA = 234;

// --- The table ----------------------------------------------------------------
// One field per system function, each with the system's calling convention.
struct platformTable {
#define ORV_FN(lib, ret, name, params, args) ret(ORV_STDCALL* name) params;
#include "platform_funcs.inc"
#undef ORV_FN
};

// The program's table. On Windows every entry starts as a binder that loads
// its library from the system directory at the first call (thread-safe). In
// the native build every entry starts as a stub that returns zero; tests
// install fakes.
extern platformTable sys;

// --- Process services ---------------------------------------------------------
// The arguments of the process as UTF-8, the program name first. On Windows
// they come from the UTF-16 command line, so non-ASCII paths survive.
std::vector<std::string> osArgs(int argc, char** argv);

// Writes bytes unchanged (no newline translation) to standard output (1) or
// standard error (2). Without such a stream the bytes go nowhere.
void osWrite(int stream, const std::string& bytes);

// Ends the process at once with the status; nothing else runs.
[[noreturn]] void osExit(int status);

// Full path of the running executable as UTF-8; empty when it cannot be had.
std::string osExecutablePath();
