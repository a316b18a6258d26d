// The command line: seven options, their usage listing and every message.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Values of the options after parsing; the initialisers are the defaults.
struct options {
    std::string setup;          // path to the production Orvenly-Setup.exe
    bool dryrun = false;        // preview the UI without actually installing
    bool selftest = false;      // render for a moment, auto-close, and report
    std::string shot;           // render one frame to this PNG path and exit
    std::string state = "welcome";
    int32_t hover = -1;
    double slidep = -1;
};

enum class parseOutcome {
    run,    // options parsed; go on
    help,   // -h / -help: the listing is in `diagnostics`, exit status 0
    error,  // one error line then the listing in `diagnostics`, exit status 2
};

struct parseResult {
    parseOutcome outcome = parseOutcome::run;
    options opts;
    std::string diagnostics;  // exact bytes for standard error ("" when run)
    int exitStatus = 0;       // 0 for run and help, 2 for error
};

// Parses `args` (UTF-8, args[0] the program path as given on the command
// line; an empty vector counts as a program path of ""). Never touches the
// process: the caller writes `diagnostics` and ends with `exitStatus`.
parseResult parseArgs(const std::vector<std::string>& args);

// The usage listing, starting with "Usage of <program>:".
std::string usageListing(const std::string& program);

// `text` in double quotes with special characters escaped, as the messages
// quote values (the %q of the messages).
std::string quoteText(const std::string& text);
