// Recording fakes for the table of system functions. Every entry of `sys`
// logs its call as "Name(arg, arg, ...)" and then runs the test's override
// for that function, if any, or returns zero.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform.h"

struct fakeOverrides {
#define ORV_FN(lib, ret, name, params, args) std::function<ret params> name;
#include "platform_funcs.inc"
#undef ORV_FN
};

// Overrides of the current test; cleared by resetPlatformFakes.
extern fakeOverrides fakes;

// Points every entry of `sys` at its recorder, clears the log and the
// overrides. Call at the start of each test.
void resetPlatformFakes();

// The calls recorded so far, in order, e.g. "PostMessageW(7, 32768, 0, 0)".
// Integers print in decimal, UTF-16 strings as "quoted UTF-8", rect and
// rectI records as {a,b,c,d}, other pointers as & (or null).
std::vector<std::string> recordedCalls();

// Only the recorded calls of the named functions, in order.
std::vector<std::string> recordedCalls(const std::vector<std::string>& names);

void clearRecordedCalls();

// Puts the program-wide values back to their start values: the screen store,
// mainWnd, handCursor, dryRun, setupPath, paintCount and startTask.
void resetProgramState();
