// Program entry and run modes.
#pragma once

#include <string>
#include <vector>

#include "platform_records.h"

// The whole run of the program for the given arguments (UTF-8, program path
// first); returns the exit status. Writes the command-line messages itself.
int runMain(const std::vector<std::string>& args);

// The external setup file: the option when it is not empty, else an
// "Orvenly-Setup.exe" file beside the running executable, else the file at
// the product's fixed development path, else "".
std::string resolveSetup(const std::string& option);

// resolveSetup with the executable's path given ("" when unknown).
std::string resolveSetupBeside(const std::string& option, const std::string& exePath);

// Renders one frame of the store off-screen and saves it as PNG at `path`.
// On failure `failure` (when given) receives the cause; no file is left.
void shot(const std::string& path, std::string* failure);

// Encodes a GDI bitmap as PNG into the file at `path`. Returns false, with
// the cause in `failure`, when nothing was written.
bool savePNG(hGdiObj bitmap, const std::string& path, std::string* failure);

// True when the path names an existing entry that is not a directory
// (following links); false on any failure.
bool fileExists(const std::string& path);
