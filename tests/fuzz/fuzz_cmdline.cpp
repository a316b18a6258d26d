// Fuzz target for the command line. The input is an argument vector with NUL
// bytes between the arguments (the first one is the program path).
//
// Checked for every input:
// - the exit status belongs to the outcome, and the diagnostics have the form
//   of the outcome: empty for run, the listing for help, one message line and
//   the listing for an error;
// - an error message names something that is really in the arguments;
// - the options of a run survive a round trip through "-name=value" form,
//   numbers included, and do not change when "--" and more are appended;
// - quoteText gives valid UTF-8 between double quotes without raw control
//   bytes, and unquoting it gives the text back.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cmdline.h"
#include "text.h"

namespace {

// Writes which invariant broke and the detail through quoteText, so newlines, control bytes and
// non-UTF-8 bytes from the input stay on one readable line, then aborts so the fuzzer keeps the
// input as a crash.
[[noreturn]] void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "invariant broken: %s\n%s\n", what, quoteText(detail).c_str());
    std::abort();
}

// The detail is optional; when it is left out, fail prints the quoted empty string on its second
// line.
void check(bool ok, const char* what, const std::string& detail = std::string()) {
    if (!ok) fail(what, detail);
}

// compare clamps the length to what s holds, so a shorter s compares unequal instead of throwing;
// an empty prefix matches every string.
bool startsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

bool endsWith(const std::string& s, const std::string& suffix) {
    // The size test comes first because s.size() - suffix.size() is unsigned and would wrap around
    // for a short s.
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool isValidUtf8(const std::string& s) {
    // Counts the text invalid only where decoding takes a single byte and yields U+FFFD; an
    // encoded U+FFFD is three bytes long, so a real one in the text passes.
    for (size_t i = 0; i < s.size();) {
        char32_t cp;
        const size_t n = decodeUtf8(s, i, cp);
        if (n == 1 && cp == 0xFFFD) return false;
        i += n;
    }
    return true;
}

// Maps a hex digit to its value, for example 'c' to 12; -1 makes unquote reject the escape.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;  // only lower-case hex digits are written
}

// Undoes quoteText; false when `q` is not in its form.
bool unquote(const std::string& q, std::string& out) {
    // Cleared first so a failed call never leaves text from an earlier one.
    out.clear();
    // Needs an opening and a closing quote; a lone '"' is one byte and fails.
    if (q.size() < 2 || q.front() != '"' || q.back() != '"') return false;
    for (size_t i = 1; i + 1 < q.size();) {
        const char c = q[i];
        if (c == '"') return false;  // an unescaped quote inside
        if (c != '\\') {
            out += c;
            ++i;
            continue;
        }
        // The escape letter must come before the closing quote: for the three bytes `"\"` i is 1
        // and 1 + 2 >= 3, so the backslash cannot swallow the closing quote.
        if (i + 2 >= q.size()) return false;
        const char e = q[i + 1];
        i += 2;
        switch (e) {
            case 'a': out += '\a'; continue;
            case 'b': out += '\b'; continue;
            case 'f': out += '\f'; continue;
            case 'n': out += '\n'; continue;
            case 'r': out += '\r'; continue;
            case 't': out += '\t'; continue;
            case 'v': out += '\v'; continue;
            case '\\': out += '\\'; continue;
            case '"': out += '"'; continue;
            default: break;
        }
        const size_t digits = e == 'x' ? 2 : e == 'u' ? 4 : e == 'U' ? 8 : 0;
        // All digits must lie before the closing quote: for the five bytes `"\x4"` i is 3 after
        // the letter and 3 + 2 >= 5.
        if (digits == 0 || i + digits >= q.size()) return false;
        uint32_t v = 0;
        for (size_t k = 0; k < digits; ++k) {
            const int h = hexValue(q[i + k]);
            if (h < 0) return false;
            v = v * 16 + static_cast<uint32_t>(h);
        }
        i += digits;
        if (e == 'x') {
            // \x stands for one raw byte, which may be a control byte or a byte that is not UTF-8,
            // so it is appended as it is rather than encoded.
            out += static_cast<char>(v);
        } else {
            // \u and \U carry runes that are valid but were not printable;
            // ASCII never needs them.
            if (v < 0x80 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return false;
            // \U is accepted only for runes from 0x10000 up; a smaller rune written with eight
            // digits is rejected.
            if (e == 'U' && v < 0x10000) return false;
            if (e == 'u' && v >= 0x10000) return false;
            // Encodes the rune as UTF-8, undoing the escape.
            appendUtf8(out, v);
        }
    }
    return true;
}

void checkQuote(const std::string& text) {
    // Every quoting must be valid UTF-8, hold no byte below 0x20 and no DEL, and unquote to the
    // exact input; bytes from 0x80 up stay allowed because printable runes are kept as UTF-8.
    const std::string q = quoteText(text);
    check(isValidUtf8(q), "quoted text is not UTF-8", text);
    for (char c : q) {
        const unsigned char b = static_cast<unsigned char>(c);
        check(b >= 0x20 && b != 0x7F, "quoted text holds a control byte", text);
    }
    std::string back;
    check(unquote(q, back), "quoted text has a malformed escape", q);
    check(back == text, "unquoting does not give the text back", text);
}

bool sameDouble(double a, double b) {
    // Any NaN equals any NaN; every other value must match bit for bit, so -0.0 and +0.0 differ
    // although == would call them equal.
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool sameOptions(const options& a, const options& b) {
    // Field by field; slidep goes through sameDouble because == fails for NaN and cannot tell the
    // zeros apart.
    return a.setup == b.setup && a.dryrun == b.dryrun && a.selftest == b.selftest && a.shot == b.shot &&
           a.state == b.state && a.hover == b.hover && sameDouble(a.slidep, b.slidep);
}

std::string shortest(double d) {
    // NaN gets a fixed spelling because %g may print a sign for it, and the parser takes "nan" but
    // rejects "-nan".
    if (std::isnan(d)) return "nan";
    char buf[64];
    // 17 significant digits are enough for any finite double to read back to the same value;
    // infinities print as inf or infinity with a sign, spellings the parser takes.
    std::snprintf(buf, sizeof buf, "%.17g", d);
    return buf;
}

bool argNames(const std::vector<std::string>& args, const std::string& name) {
    // Starts at 1 to skip the program path. Matches "-name", "--name" or either with "=value": for
    // name "x", "--x=5" matches but "-xy" does not.
    for (size_t k = 1; k < args.size(); ++k) {
        const std::string& a = args[k];
        for (const std::string dashes : {"-", "--"}) {
            if (a == dashes + name || startsWith(a, dashes + name + "=")) return true;
        }
    }
    return false;
}

bool argIs(const std::vector<std::string>& args, const std::string& text) {
    for (size_t k = 1; k < args.size(); ++k) {
        if (args[k] == text) return true;
    }
    return false;
}

// The message line of an error, checked against the arguments.
void checkErrorLine(const std::vector<std::string>& args, const std::string& line) {
    // Only these five message forms are accepted; any other line fails at the end.
    const std::string notDefined = "flag provided but not defined: -";
    const std::string badSyntax = "bad flag syntax: ";
    const std::string needsArgument = "flag needs an argument: -";
    const std::string invalidValue = "invalid value ";
    const std::string invalidBool = "invalid boolean value ";

    if (startsWith(line, notDefined)) {
        const std::string name = line.substr(notDefined.size());
        // A name starting with '-' or '=' would come from "---..." or "-=..." arguments, which are
        // reported as bad syntax instead.
        check(!name.empty() && name[0] != '-' && name[0] != '=', "undefined name is malformed", line);
        // The reported name stops at the first '=': "-a=b=c" is reported as "a".
        check(name.find('=') == std::string::npos, "undefined name holds its value", line);
        // Neither an option nor a help name may ever be called undefined.
        for (const char* defined : {"setup", "dryrun", "selftest", "shot", "state", "hover", "slidep", "h", "help"}) {
            check(name != defined, "a defined name is reported as undefined", line);
        }
        // The name must appear in a flag argument, so an error never names text that was not
        // given.
        check(argNames(args, name), "undefined name is not among the arguments", line);
    } else if (startsWith(line, badSyntax)) {
        const std::string arg = line.substr(badSyntax.size());
        // Bad syntax is expected only for arguments beginning with "---", "-=" or "--=", and the
        // whole argument is reported.
        check(startsWith(arg, "---") || startsWith(arg, "-=") || startsWith(arg, "--="),
              "bad syntax reported for a well-formed argument", line);
        check(argIs(args, arg), "bad argument is not among the arguments", line);
    } else if (startsWith(line, needsArgument)) {
        const std::string name = line.substr(needsArgument.size());
        // Only options that take a value can lack one; the booleans and help never do.
        check(name == "setup" || name == "shot" || name == "state" || name == "hover" || name == "slidep",
              "missing value reported for an option that takes none", line);
        // A value is taken whatever it looks like, so it can be missing only when the flag is the
        // last argument; "-hover=" gives an invalid value instead.
        check(args.back() == "-" + name || args.back() == "--" + name, "missing value but arguments follow", line);
    } else if (startsWith(line, invalidValue) || startsWith(line, invalidBool)) {
        const bool boolean = startsWith(line, invalidBool);
        // The two forms differ in their prefix and in " for -" against " for flag -"; the quoted
        // value starts right after the prefix.
        const size_t open = (boolean ? invalidBool : invalidValue).size();
        const std::string forWord = boolean ? " for -" : " for flag -";
        // The quoted value ends at the last '"' before " for": the quoted
        // text holds no unescaped quote, so search from the end.
        const size_t forAt = line.rfind(forWord);
        check(forAt != std::string::npos && forAt > open, "invalid value line is malformed", line);
        std::string value;
        // The value is unquoted back to raw bytes so it can be matched exactly against the
        // arguments.
        check(unquote(line.substr(open, forAt - open), value), "invalid value is not quoted", line);
        const std::string rest = line.substr(forAt + forWord.size());
        // The name runs from the " for -" to the first ": ", the reason from there to the end.
        const size_t colon = rest.find(": ");
        check(colon != std::string::npos, "invalid value line has no reason", line);
        const std::string name = rest.substr(0, colon);
        const std::string reason = rest.substr(colon + 2);
        if (boolean) {
            check(name == "dryrun" || name == "selftest", "boolean error for a non-boolean option", line);
            // Booleans only fail to parse; numbers may also be out of range.
            check(reason == "parse error", "boolean error with a wrong reason", line);
            // A boolean takes its value only in "=value" form, so the value must come from
            // "-name=value" or "--name=value".
            check(argIs(args, "-" + name + "=" + value) || argIs(args, "--" + name + "=" + value),
                  "bad boolean value is not among the arguments", line);
        } else {
            check(name == "hover" || name == "slidep", "number error for a non-number option", line);
            check(reason == "parse error" || reason == "value out of range", "number error with a wrong reason", line);
            // A number may come as the separate next argument or after '=', so the plain value
            // also counts.
            check(argIs(args, value) || argIs(args, "-" + name + "=" + value) || argIs(args, "--" + name + "=" + value),
                  "bad number is not among the arguments", line);
        }
    } else {
        fail("unknown error line", line);
    }
}

void checkParse(const std::vector<std::string>& args) {
    const parseResult r = parseArgs(args);
    // With no arguments at all the listing names the empty program.
    const std::string program = args.empty() ? std::string() : args[0];
    const std::string listing = usageListing(program);
    check(startsWith(listing, "Usage of " + program + ":\n"), "listing does not name the program", program);

    switch (r.outcome) {
        case parseOutcome::run: {
            // A run exits with 0 and writes nothing.
            check(r.exitStatus == 0, "run with a non-zero status");
            check(r.diagnostics.empty(), "run with diagnostics", r.diagnostics);

            // The same options, spelled out one by one, give the same result.
            const options& o = r.opts;
            // Rebuilds the options under a fixed program name using each spelling in turn: one and
            // two dashes, "=value" and a separate value, true/false and 1/0. shot and hover go as
            // separate arguments, which holds even when they begin with '-', since a value is
            // taken whatever it looks like.
            const std::vector<std::string> canonical = {
                "prog",
                "-setup=" + o.setup,
                "--dryrun=" + std::string(o.dryrun ? "true" : "false"),
                "-selftest=" + std::string(o.selftest ? "1" : "0"),
                "-shot",
                o.shot,
                "--state=" + o.state,
                "-hover",
                std::to_string(o.hover),
                "-slidep=" + shortest(o.slidep),
            };
            // The rebuilt list must run with the same options, so every printed form, number
            // spellings included, has to read back exactly.
            const parseResult again = parseArgs(canonical);
            check(again.outcome == parseOutcome::run, "canonical form does not parse", again.diagnostics);
            // The detail is the reparsed slidep, the field a formatting loss would change.
            check(sameOptions(o, again.opts), "canonical form gives other options", shortest(again.opts.slidep));

            // Whatever follows a finished parse and "--" is ignored.
            std::vector<std::string> longer = args.empty() ? std::vector<std::string>{""} : args;
            longer.insert(longer.end(), {"--", "-x", "---", "-h"});
            const parseResult more = parseArgs(longer);
            check(more.outcome == parseOutcome::run && sameOptions(o, more.opts), "trailing arguments were used");
            break;
        }
        case parseOutcome::help:
            check(r.exitStatus == 0, "help with a non-zero status");
            check(r.diagnostics == listing, "help is not the listing", r.diagnostics);
            // Help can only come from an argument that names h or help.
            check(argNames(args, "h") || argNames(args, "help"), "help without a help request");
            break;
        case parseOutcome::error: {
            // Errors exit with 2 and end with the listing.
            check(r.exitStatus == 2, "error with a status other than 2");
            check(endsWith(r.diagnostics, listing), "error does not end with the listing", r.diagnostics);
            // What precedes the listing is the message; it must end with a newline, which is cut
            // off before the line is checked.
            const std::string message = r.diagnostics.substr(0, r.diagnostics.size() - listing.size());
            check(!message.empty() && message.back() == '\n', "error line does not end the line", message);
            checkErrorLine(args, message.substr(0, message.size() - 1));
            break;
        }
        default:
            fail("unknown outcome", std::string());
    }
}

}  // namespace

// Splits the input at every NUL, so n NULs give n + 1 arguments, empty ones included: "p\0-x"
// gives {"p", "-x"} and an empty input gives {""}.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);

    std::vector<std::string> args;
    size_t start = 0;
    for (;;) {
        const size_t nul = input.find('\0', start);
        args.push_back(input.substr(start, nul == std::string::npos ? std::string::npos : nul - start));
        if (nul == std::string::npos) break;
        start = nul + 1;
    }
    checkParse(args);
    // Every argument, the program path included, also goes through the quoting round trip.
    for (const std::string& a : args) checkQuote(a);
    return 0;
}
