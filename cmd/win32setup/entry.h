// Program entry and run modes.
#pragma once

#include <string>
#include <vector>

// The whole run of the program for the given arguments (UTF-8, program path
// first); returns the exit status. Writes the command-line messages itself.
int runMain(const std::vector<std::string>& args);

// The external setup file: the option when it is not empty, else an
// "Orvenly-Setup.exe" file beside the running executable, else the file at
// the product's fixed development path, else "".
std::string resolveSetup(const std::string& option);

// resolveSetup with the executable's path given ("" when unknown).
std::string resolveSetupBeside(const std::string& option, const std::string& exePath);

// True when the path names an existing entry that is not a directory
// (following links); false on any failure.
bool fileExists(const std::string& path);
