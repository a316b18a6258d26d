// Command-line parsing: outcomes, option values and the exact bytes written
// to standard error.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "cmdline.h"

namespace {

using argList = std::vector<std::string>;

// The exact listing for kProgram: a header naming the program, then each option except the help
// names in alphabetical order, as two spaces, a dash, the name and the type word of its value,
// followed by a line of four spaces, a tab and the usage text; a "(default ...)" note appears only
// for hover, slidep and state.
const char* const kListing =
    "Usage of C:\\Tools\\win32setup.exe:\n"
    "  -dryrun\n"
    "    \tpreview the UI without actually installing\n"
    "  -hover int\n"
    "    \tfor -shot: button index to render as hovered (-1 = none) (default -1)\n"
    "  -selftest\n"
    "    \trender for a moment, auto-close, and report (headless check)\n"
    "  -setup string\n"
    "    \tpath to the production Orvenly-Setup.exe\n"
    "  -shot string\n"
    "    \trender one frame to this PNG path and exit (headless visual check)\n"
    "  -slidep float\n"
    "    \tfor -shot: slide progress 0..1 to render mid-transition (default -1)\n"
    "  -state string\n"
    "    \tstate to render for -shot: welcome|installing|done|error (default \"welcome\")\n";

// The same path as the listing's header, so the listing can be compared whole.
const char* const kProgram = "C:\\Tools\\win32setup.exe";

// memcpy reads the raw bits without breaking aliasing rules.
uint64_t bitsOf(double d) {
    uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

// Same double, -0 told apart from +0, any NaN equal to any NaN.
void expectSameDouble(double want, double got) {
    // NaN never compares equal to itself, so any NaN is accepted; other values must match bit for
    // bit, which tells -0.0 from +0.0 in cases such as "-0" and "-1e-400".
    if (std::isnan(want)) {
        EXPECT_TRUE(std::isnan(got)) << got;
    } else {
        EXPECT_EQ(bitsOf(want), bitsOf(got)) << "want " << want << " got " << got;
    }
}

void expectSameOptions(const options& want, const options& got) {
    EXPECT_EQ(want.setup, got.setup);
    EXPECT_EQ(want.dryrun, got.dryrun);
    EXPECT_EQ(want.selftest, got.selftest);
    EXPECT_EQ(want.shot, got.shot);
    EXPECT_EQ(want.state, got.state);
    EXPECT_EQ(want.hover, got.hover);
    expectSameDouble(want.slidep, got.slidep);
}

// Each argument is quoted so empty arguments, spaces and control bytes stay visible in the trace
// of a failing case.
std::string describe(const argList& args) {
    std::string s;
    for (const std::string& a : args) s += quoteText(a) + " ";
    return s;
}

// Parses argv and expects an error whose first line is `line`.
void expectError(const argList& args, const std::string& line) {
    SCOPED_TRACE(describe(args));
    const parseResult r = parseArgs(args);
    EXPECT_EQ(r.outcome, parseOutcome::error);
    EXPECT_EQ(r.exitStatus, 2);
    // An error writes its line, a newline and the listing for args[0], or for the empty program
    // when args is empty.
    EXPECT_EQ(r.diagnostics, line + "\n" + usageListing(args.empty() ? "" : args[0]));
}

TEST(UsageListing, IsExactAndKeepsTheProgramPathUnchanged) {
    EXPECT_EQ(usageListing(kProgram), kListing);

    // A path with a space and a byte that is not UTF-8 goes into the header unchanged, not quoted.
    const std::string odd = "./my setup\xff";
    const std::string listing = usageListing(odd);
    EXPECT_EQ(listing.substr(0, listing.find('\n') + 1), "Usage of ./my setup\xff:\n");
    // From the first newline on, the listing is the same whatever the program path.
    EXPECT_EQ(listing.substr(listing.find('\n')), std::string(kListing).substr(std::string(kListing).find('\n')));
}

TEST(ParseArgs, HelpAndErrorsCarryTheListingForTheGivenProgram) {
    const parseResult help = parseArgs({kProgram, "-h"});
    EXPECT_EQ(help.outcome, parseOutcome::help);
    EXPECT_EQ(help.exitStatus, 0);
    // Help writes exactly the listing, with no message line before it.
    EXPECT_EQ(help.diagnostics, kListing);

    const parseResult error = parseArgs({kProgram, "-x"});
    EXPECT_EQ(error.outcome, parseOutcome::error);
    EXPECT_EQ(error.exitStatus, 2);
    EXPECT_EQ(error.diagnostics, std::string("flag provided but not defined: -x\n") + kListing);

    // Without even a program path the listing names the empty program.
    const parseResult none = parseArgs({});
    EXPECT_EQ(none.outcome, parseOutcome::run);
    EXPECT_EQ(parseArgs({"", "-help"}).diagnostics.substr(0, 11), "Usage of :\n");
}

struct runCase {
    argList args;
    // Applied to a default-constructed options, so each case lists only its changes from the
    // defaults.
    std::function<void(options&)> expect;  // changes from the defaults
};

TEST(ParseArgs, RunsWithTheseValues) {
    // "-shot=" and "-setup=" set empty strings, which equal the defaults; "--" right after -state
    // is its value and does not end the options, while "--" in flag position does; "-slidep=-1"
    // restores the default -1. "1", "t", "T", "TRUE", "true" and "True" are the true spellings,
    // "0", "f", "F", "FALSE", "false" and "False" the false ones.
    const runCase cases[] = {
        {{"p"}, [](options&) {}},
        {{}, [](options&) {}},
        // Both dash forms, "=value" and a separate value.
        {{"p", "-setup", "D:\\Orvenly-Setup.exe"}, [](options& o) { o.setup = "D:\\Orvenly-Setup.exe"; }},
        {{"p", "--setup=a=b"}, [](options& o) { o.setup = "a=b"; }},
        {{"p", "-shot=", "-setup="}, [](options&) {}},
        {{"p", "--shot", "out.png", "-state", "done", "-hover", "1", "-slidep", "0.5"},
         [](options& o) {
             o.shot = "out.png";
             o.state = "done";
             o.hover = 1;
             o.slidep = 0.5;
         }},
        {{"p", "-hover=1", "--slidep=1"}, [](options& o) {
             o.hover = 1;
             o.slidep = 1;
         }},
        // A value is taken whatever it looks like.
        {{"p", "-setup", "-dryrun"}, [](options& o) { o.setup = "-dryrun"; }},
        {{"p", "-state", "--", "-dryrun"}, [](options& o) {
             o.state = "--";
             o.dryrun = true;
         }},
        {{"p", "-shot", "-", "-selftest"}, [](options& o) {
             o.shot = "-";
             o.selftest = true;
         }},
        {{"p", "-state", "", "-hover", "-5"}, [](options& o) {
             o.state = "";
             o.hover = -5;
         }},
        {{"p", "-shot", "-h"}, [](options& o) { o.shot = "-h"; }},
        {{"p", "-slidep", "-1e-3"}, [](options& o) { o.slidep = -1e-3; }},
        {{"p", "-setup", "\xff\xfe x"}, [](options& o) { o.setup = "\xff\xfe x"; }},
        // Booleans.
        {{"p", "-dryrun", "--selftest"}, [](options& o) { o.dryrun = o.selftest = true; }},
        {{"p", "-dryrun=1", "-selftest=t"}, [](options& o) { o.dryrun = o.selftest = true; }},
        {{"p", "-dryrun=T", "-selftest=TRUE"}, [](options& o) { o.dryrun = o.selftest = true; }},
        {{"p", "-dryrun=true", "-selftest=True"}, [](options& o) { o.dryrun = o.selftest = true; }},
        {{"p", "-dryrun", "-dryrun=0", "-selftest", "-selftest=f"}, [](options&) {}},
        {{"p", "-dryrun", "-dryrun=F", "-selftest", "-selftest=FALSE"}, [](options&) {}},
        {{"p", "-dryrun", "-dryrun=false", "-selftest", "-selftest=False"}, [](options&) {}},
        // A boolean never takes the next argument: "false" ends the options.
        {{"p", "-dryrun", "false", "-selftest"}, [](options& o) { o.dryrun = true; }},
        // The last occurrence wins.
        {{"p", "-hover", "1", "--hover=2", "-state=a", "--state", "b", "-setup=x", "-setup", "y"},
         [](options& o) {
             o.hover = 2;
             o.state = "b";
             o.setup = "y";
         }},
        {{"p", "-slidep", "0.25", "-slidep=-1"}, [](options&) {}},
        // The end of the options: later arguments are ignored, bad or not.
        {{"p", "install", "-dryrun"}, [](options&) {}},
        {{"p", "-", "-dryrun"}, [](options&) {}},
        {{"p", "", "-dryrun"}, [](options&) {}},
        {{"p", "--", "-dryrun"}, [](options&) {}},
        {{"p", "-dryrun", "--", "-x", "--", "-hover"}, [](options& o) { o.dryrun = true; }},
        {{"p", "-hover", "7", "x", "-hover=bad", "-h", "---"}, [](options& o) { o.hover = 7; }},
        {{"p", "-selftest", "-", "-h"}, [](options& o) { o.selftest = true; }},
    };
    for (const runCase& c : cases) {
        SCOPED_TRACE(describe(c.args));
        options want;
        c.expect(want);
        // Each case must run, exit with 0 and write nothing to standard error.
        const parseResult r = parseArgs(c.args);
        EXPECT_EQ(r.outcome, parseOutcome::run);
        EXPECT_EQ(r.exitStatus, 0);
        EXPECT_EQ(r.diagnostics, "");
        expectSameOptions(want, r.opts);
    }
}

TEST(ParseArgs, HelpRequests) {
    // h and help are taken with one or two dashes and with any "=value", even "no" or empty; once
    // help is seen the parse stops, so a later "-x" or a "-hover" without a value is never
    // reported.
    const argList cases[] = {
        {"p", "-h"},
        {"p", "--h"},
        {"p", "-help"},
        {"p", "--help"},
        {"p", "-h=1"},
        {"p", "--help=no"},
        {"p", "-help="},
        {"p", "-dryrun", "-hover", "3", "-h", "-x"},  // the help request comes before the bad option
        {"p", "-h", "-hover"},
    };
    for (const argList& args : cases) {
        SCOPED_TRACE(describe(args));
        const parseResult r = parseArgs(args);
        EXPECT_EQ(r.outcome, parseOutcome::help);
        EXPECT_EQ(r.exitStatus, 0);
        // The listing names "p", the program path of every case.
        EXPECT_EQ(r.diagnostics, usageListing("p"));
    }
}

struct errorCase {
    argList args;
    const char* line;
};

TEST(ParseArgs, ErrorLines) {
    // Names are matched case-sensitively, so "-H", "-Help" and "-DryRun" are undefined; a name
    // ends at the first '='; arguments beginning with "---", "-=" or "--=" are bad syntax; a
    // value-taking option as the last argument needs an argument; a boolean "=value" must be an
    // exact spelling, so "tRUE", " true" and "yes" fail.
    const errorCase cases[] = {
        {{"p", "-x"}, "flag provided but not defined: -x"},
        {{"p", "--x=5"}, "flag provided but not defined: -x"},
        {{"p", "-x="}, "flag provided but not defined: -x"},
        {{"p", "-a=b=c"}, "flag provided but not defined: -a"},
        {{"p", "-H"}, "flag provided but not defined: -H"},
        {{"p", "-Help"}, "flag provided but not defined: -Help"},
        {{"p", "-DryRun"}, "flag provided but not defined: -DryRun"},
        {{"p", "-hel"}, "flag provided but not defined: -hel"},
        {{"p", "-dry run"}, "flag provided but not defined: -dry run"},
        {{"p", "-\xff\n"}, "flag provided but not defined: -\xff\n"},  // the name is written as it is
        {{"p", "-x", "-h"}, "flag provided but not defined: -x"},
        {{"p", "-x", "-y"}, "flag provided but not defined: -x"},
        {{"p", "---x"}, "bad flag syntax: ---x"},
        {{"p", "---"}, "bad flag syntax: ---"},
        {{"p", "-=x"}, "bad flag syntax: -=x"},
        {{"p", "--=x"}, "bad flag syntax: --=x"},
        {{"p", "-="}, "bad flag syntax: -="},
        {{"p", "-dryrun", "---dryrun=1"}, "bad flag syntax: ---dryrun=1"},
        {{"p", "-hover"}, "flag needs an argument: -hover"},
        {{"p", "-setup"}, "flag needs an argument: -setup"},
        {{"p", "--shot"}, "flag needs an argument: -shot"},
        {{"p", "-dryrun", "-state"}, "flag needs an argument: -state"},
        {{"p", "-slidep"}, "flag needs an argument: -slidep"},
        {{"p", "-hover", "abc"}, "invalid value \"abc\" for flag -hover: parse error"},
        {{"p", "-hover="}, "invalid value \"\" for flag -hover: parse error"},
        {{"p", "-hover", "-x"}, "invalid value \"-x\" for flag -hover: parse error"},
        {{"p", "--hover", "3000000000"}, "invalid value \"3000000000\" for flag -hover: value out of range"},
        {{"p", "-slidep="}, "invalid value \"\" for flag -slidep: parse error"},
        {{"p", "-slidep", "1e400"}, "invalid value \"1e400\" for flag -slidep: value out of range"},
        {{"p", "-slidep", "0,5"}, "invalid value \"0,5\" for flag -slidep: parse error"},
        {{"p", "-dryrun=yes"}, "invalid boolean value \"yes\" for -dryrun: parse error"},
        {{"p", "-selftest="}, "invalid boolean value \"\" for -selftest: parse error"},
        {{"p", "--dryrun=tRUE"}, "invalid boolean value \"tRUE\" for -dryrun: parse error"},
        {{"p", "-dryrun= true"}, "invalid boolean value \" true\" for -dryrun: parse error"},
        {{"p", "-dryrun=\t1"}, "invalid boolean value \"\\t1\" for -dryrun: parse error"},
        // The first bad argument is the one reported.
        {{"p", "-hover=bad", "-x"}, "invalid value \"bad\" for flag -hover: parse error"},
        {{"p", "-setup", "s", "-dryrun", "-zz", "---"}, "flag provided but not defined: -zz"},
        // Values are quoted in the messages.
        {{"p", "-hover", "\x01\"\\\xc3"}, "invalid value \"\\x01\\\"\\\\\\xc3\" for flag -hover: parse error"},
        {{"p", "-slidep", "\xe2\x80\xa8" "1"}, "invalid value \"\\u20281\" for flag -slidep: parse error"},
        {{"p", "-dryrun=\xc3\xa9"}, "invalid boolean value \"\xc3\xa9\" for -dryrun: parse error"},
    };
    // Each case must exit with 2 and write its line, a newline and the listing for "p".
    for (const errorCase& c : cases) expectError(c.args, c.line);
}

struct intCase {
    const char* text;
    const char* reason;  // nullptr when the value is accepted
    // Read only when reason is null.
    int32_t value;
};

TEST(ParseArgs, IntegerValues) {
    // hover is a signed 32-bit value: "-0x80000000" fits but "0x80000000" does not. The optional
    // sign comes before a 0x, 0o or 0b prefix in either case, and a bare leading 0 means octal, so
    // "010" is 8 and "08" fails. The threshold for early overflow is 32 unsigned bits:
    // "99999999999x" is out of range, while "4294967295x", which still fits 32 unsigned bits,
    // fails on the 'x'.
    const intCase cases[] = {
        {"0", nullptr, 0},
        {"-0", nullptr, 0},
        {"+7", nullptr, 7},
        {"42", nullptr, 42},
        {"-1", nullptr, -1},
        {"2147483647", nullptr, 2147483647},
        {"-2147483648", nullptr, INT32_MIN},
        {"2147483648", "value out of range", 0},
        {"-2147483649", "value out of range", 0},
        {"4294967295", "value out of range", 0},
        {"-4294967296", "value out of range", 0},
        {"99999999999999999999999", "value out of range", 0},
        // Bases.
        {"0x10", nullptr, 16},
        {"0X1f", nullptr, 31},
        {"-0xA", nullptr, -10},
        {"0x7fffffff", nullptr, 2147483647},
        {"0x80000000", "value out of range", 0},
        {"-0x80000000", nullptr, INT32_MIN},
        {"-0x80000001", "value out of range", 0},
        {"0xffffffff", "value out of range", 0},
        {"010", nullptr, 8},
        {"-017", nullptr, -15},
        {"0o17", nullptr, 15},
        {"0O17", nullptr, 15},
        {"0b101", nullptr, 5},
        {"+0B11", nullptr, 3},
        {"-0b10000000000000000000000000000000", nullptr, INT32_MIN},
        {"0b10000000000000000000000000000000", "value out of range", 0},
        {"08", "parse error", 0},
        {"0o8", "parse error", 0},
        {"0b2", "parse error", 0},
        {"0xg", "parse error", 0},
        {"0x", "parse error", 0},  // too short for a prefix: octal "x"
        {"0b", "parse error", 0},
        {"0o", "parse error", 0},
        {"-0x", "parse error", 0},
        {"00", nullptr, 0},
        // Underscores between digits and after a prefix only.
        {"1_000", nullptr, 1000},
        {"-2_147_483_648", nullptr, INT32_MIN},
        {"0x_1F", nullptr, 31},
        {"0b_1_0", nullptr, 2},
        {"0_7", nullptr, 7},
        {"1__0", "parse error", 0},
        {"_1", "parse error", 0},
        {"1_", "parse error", 0},
        {"0x1_", "parse error", 0},
        {"0x_", "parse error", 0},
        {"-_1", "parse error", 0},
        {"_", "parse error", 0},
        // Overflow is found while reading digits, before a later bad
        // character or a misplaced underscore is seen.
        {"99999999999x", "value out of range", 0},
        {"_4294967296", "value out of range", 0},
        {"4294967295x", "parse error", 0},
        {"2147483648x", "parse error", 0},
        // Other malformed numbers.
        {"", "parse error", 0},
        {"+", "parse error", 0},
        {"-", "parse error", 0},
        {"+-5", "parse error", 0},
        {"--5", "parse error", 0},
        {" 5", "parse error", 0},
        {"5 ", "parse error", 0},
        {"1e3", "parse error", 0},
        {"1.0", "parse error", 0},
        {"\xd9\xa3", "parse error", 0},  // ARABIC-INDIC DIGIT THREE
    };
    for (const intCase& c : cases) {
        const argList args = {"p", "-hover", c.text};
        if (c.reason) {
            // The expected line is built with quoteText, so it holds however the program quotes
            // the text.
            expectError(args, std::string("invalid value ") + quoteText(c.text) + " for flag -hover: " + c.reason);
        } else {
            SCOPED_TRACE(c.text);
            const parseResult r = parseArgs(args);
            EXPECT_EQ(r.outcome, parseOutcome::run);
            // hover is compared only for accepted values.
            EXPECT_EQ(r.opts.hover, c.value);
        }
    }
}

struct floatCase {
    const char* text;
    const char* reason;  // nullptr when the value is accepted
    double value;
};

TEST(ParseArgs, FloatValues) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 2^-1074. Half of it lies between the "...327e-324" and "...328e-324" cases, so the first
    // rounds to zero and the second up to minSub.
    const double minSub = std::numeric_limits<double>::denorm_min();
    // "1.7976931348623158e308" still rounds down to it, while "...159e308" lies past the halfway
    // point to 2^1024 and is out of range.
    const double maxFinite = std::numeric_limits<double>::max();
    // 9007199254740993 is 2^53 + 1, halfway between 2^53 and 2^53 + 2, and goes to 2^53, whose
    // last mantissa bit is 0; 2^53 + 3 goes up to 2^53 + 4 for the same reason. Values past the
    // largest finite double are out of range, but values below half the least subnormal become
    // zero with their sign kept. inf, infinity and nan are taken in any case, NaN never with a
    // sign, and trailing text makes a parse error even where the number overflowed.
    const floatCase cases[] = {
        {"0", nullptr, 0.0},
        {"-0", nullptr, -0.0},
        {"0.5", nullptr, 0.5},
        {"+1.5", nullptr, 1.5},
        {".5", nullptr, 0.5},
        {"-.5e-3", nullptr, -0.0005},
        {"5.", nullptr, 5.0},
        {"007", nullptr, 7.0},
        {"1e3", nullptr, 1000.0},
        {"1E+3", nullptr, 1000.0},
        {"25e-1", nullptr, 2.5},
        {"0.1", nullptr, 0.1},
        {"1e22", nullptr, 1e22},
        {"123456789012345678901234567890", nullptr, 123456789012345678901234567890.0},
        {"0.000000000000000000000000000001", nullptr, 1e-30},
        // Rounding to nearest, ties to even.
        {"9007199254740993", nullptr, 9007199254740992.0},
        {"9007199254740995", nullptr, 9007199254740996.0},
        {"9007199254740993.0000000000000000000000000000000000000001", nullptr, 9007199254740994.0},
        // Edges of the range.
        {"1.7976931348623157e308", nullptr, maxFinite},
        {"1.7976931348623158e308", nullptr, maxFinite},
        {"1.7976931348623159e308", "value out of range", 0},
        {"1e308", nullptr, 1e308},
        {"1e309", "value out of range", 0},
        {"1e400", "value out of range", 0},
        {"-1e400", "value out of range", 0},
        {"1e99999999999", "value out of range", 0},
        {"2.2250738585072014e-308", nullptr, std::numeric_limits<double>::min()},
        {"4.9e-324", nullptr, minSub},
        {"2.4703282292062328e-324", nullptr, minSub},
        {"2.4703282292062327e-324", nullptr, 0.0},
        {"1e-400", nullptr, 0.0},
        {"-1e-400", nullptr, -0.0},
        {"0e99999", nullptr, 0.0},
        {"0.0000e-99999", nullptr, 0.0},
        // Underscores.
        {"1_000.5", nullptr, 1000.5},
        {"1e1_0", nullptr, 1e10},
        {"0_1", nullptr, 1.0},
        {"1_e5", "parse error", 0},
        {"1._5", "parse error", 0},
        {"1e_5", "parse error", 0},
        {"_1", "parse error", 0},
        {"1_", "parse error", 0},
        {"1__0", "parse error", 0},
        // Hexadecimal mantissa, binary exponent (mandatory).
        {"0x1p-2", nullptr, 0.25},
        {"0x1.8p1", nullptr, 3.0},
        {"-0X.8P+1", nullptr, -1.0},
        {"0x_1p1_0", nullptr, 1024.0},
        {"0x1.fffffffffffffp1023", nullptr, maxFinite},
        {"0x1.fffffffffffff8p1023", "value out of range", 0},
        {"0x1p1024", "value out of range", 0},
        {"0x1p-1074", nullptr, minSub},
        {"0x1p-1075", nullptr, 0.0},
        {"0x1.000001p-1075", nullptr, minSub},
        {"0x3p-1076", nullptr, minSub},
        {"0x1.00000000000008p0", nullptr, 1.0},
        {"0x1.000000000000080000001p0", nullptr, 1.0000000000000002},
        {"0x0p99999", nullptr, 0.0},
        {"0x1", "parse error", 0},
        {"0x1p", "parse error", 0},
        {"0xp1", "parse error", 0},
        {"0x", "parse error", 0},
        {"0x1e3", "parse error", 0},
        {"0x1_p4", "parse error", 0},
        // Infinity and not-a-number.
        {"inf", nullptr, inf},
        {"+Inf", nullptr, inf},
        {"-INFINITY", nullptr, -inf},
        {"infinity", nullptr, inf},
        {"nan", nullptr, nan},
        {"NaN", nullptr, nan},
        {"nAN", nullptr, nan},
        {"infin", "parse error", 0},
        {"infinityy", "parse error", 0},
        {"infx", "parse error", 0},
        {"-nan", "parse error", 0},
        {"+nan", "parse error", 0},
        {"nanx", "parse error", 0},
        {"in", "parse error", 0},
        // Malformed.
        {"", "parse error", 0},
        {".", "parse error", 0},
        {"-", "parse error", 0},
        {"e5", "parse error", 0},
        {"1e", "parse error", 0},
        {"1e+", "parse error", 0},
        {"1.5e-", "parse error", 0},
        {"1.2.3", "parse error", 0},
        {"--1", "parse error", 0},
        {"+-1", "parse error", 0},
        {" 1", "parse error", 0},
        {"1 ", "parse error", 0},
        {"1f", "parse error", 0},
        {"1e400x", "parse error", 0},  // unparsed text outweighs the overflow
        {"0b1", "parse error", 0},
    };
    for (const floatCase& c : cases) {
        const argList args = {"p", "-slidep", c.text};
        if (c.reason) {
            expectError(args, std::string("invalid value ") + quoteText(c.text) + " for flag -slidep: " + c.reason);
        } else {
            SCOPED_TRACE(c.text);
            const parseResult r = parseArgs(args);
            EXPECT_EQ(r.outcome, parseOutcome::run);
            expectSameDouble(c.value, r.opts.slidep);
        }
    }
}

// The exact decimal expansion of k * 2^-n: k * 5^n digits, point moved n places.
std::string exactTimesPowerOfHalf(unsigned k, int n) {
    // k * 2^-n equals k * 5^n / 10^n, so the digits of k are multiplied by 5 n times, right to
    // left with a carry, and the point is then placed n digits from the end.
    std::string digits = std::to_string(k);  // most significant first
    for (int i = 0; i < n; ++i) {
        unsigned carry = 0;
        for (size_t j = digits.size(); j-- > 0;) {
            // Each step is at most 9 * 5 + 4 = 49, so the carry stays below 5.
            const unsigned v = static_cast<unsigned>(digits[j] - '0') * 5 + carry;
            digits[j] = static_cast<char>('0' + v % 10);
            carry = v / 10;
        }
        // Any carry left becomes a new leading digit.
        while (carry) {
            digits.insert(digits.begin(), static_cast<char>('0' + carry % 10));
            carry /= 10;
        }
    }
    // Zeros are padded in front so at least one digit stays before the point: for k = 1, n = 3 the
    // digits "125" become "0125" and then "0.125".
    if (digits.size() <= static_cast<size_t>(n)) digits.insert(0, static_cast<size_t>(n) + 1 - digits.size(), '0');
    // For k = 3, n = 1 the digits "15" become "1.5".
    digits.insert(digits.size() - static_cast<size_t>(n), ".");
    return digits;
}

TEST(ParseArgs, FloatExponentStopsGrowingPastFiveDigits) {
    // The exponent 100010 counts as 10000: the value stays far below the
    // least subnormal although the digits alone would make it 1e9.
    const std::string tiny = "0." + std::string(100000, '0') + "1e100010";
    const parseResult r = parseArgs({"p", "-slidep", tiny});
    EXPECT_EQ(r.outcome, parseOutcome::run);
    // Exactly +0.0, bit for bit.
    expectSameDouble(0.0, r.opts.slidep);
}

TEST(ParseArgs, FloatValuesHalfwayBetweenDoublesWithManyDigits) {
    const double minSub = std::numeric_limits<double>::denorm_min();
    // A 1 after 2000 zeros, appended to exact halfway digits, puts the value just above the
    // halfway point, so it must round up.
    const std::string beyondPrecision = std::string(2000, '0') + "1";
    // Each exact halfway text must round to even and the same text with a tiny excess must round
    // up, so every digit counts, not only the first seventeen or so. The first 600 characters of 3
    // * 2^-1075 fall just below 1.5 subnormal steps but stay above 0.5, so they round to one step;
    // "1" plus the fraction of 2^-53 is 1 + 2^-53, halfway between 1 and 1.0000000000000002.
    struct {
        std::string text;
        double value;
    } cases[] = {
        // 2^-1075, halfway between 0 and the least subnormal: 750 digits.
        {exactTimesPowerOfHalf(1, 1075), 0.0},
        {exactTimesPowerOfHalf(1, 1075) + beyondPrecision, minSub},
        {"-" + exactTimesPowerOfHalf(1, 1075) + beyondPrecision, -minSub},
        // 3 * 2^-1075, halfway between 1 and 2 subnormal steps: rounds to even.
        {exactTimesPowerOfHalf(3, 1075), 2 * minSub},
        {exactTimesPowerOfHalf(3, 1075).substr(0, 600), minSub},
        // 1 + 2^-53, halfway between 1 and the next double.
        {"1" + exactTimesPowerOfHalf(1, 53).substr(1), 1.0},
        {"1" + exactTimesPowerOfHalf(1, 53).substr(1) + beyondPrecision, 1.0000000000000002},
        {"1" + exactTimesPowerOfHalf(1, 53).substr(1) + beyondPrecision + "e0", 1.0000000000000002},
    };
    // Checks the helper itself: 2^-3 is 0.125 and 3 * 2^-1 is 1.5.
    ASSERT_EQ(exactTimesPowerOfHalf(1, 3), "0.125");
    ASSERT_EQ(exactTimesPowerOfHalf(3, 1), "1.5");
    for (const auto& c : cases) {
        // Only the first 40 characters and the length go into the trace, since the texts run to
        // thousands of bytes.
        SCOPED_TRACE(c.text.substr(0, 40) + "... (" + std::to_string(c.text.size()) + " bytes)");
        const parseResult r = parseArgs({"p", "-slidep", c.text});
        EXPECT_EQ(r.outcome, parseOutcome::run);
        expectSameDouble(c.value, r.opts.slidep);
    }
}

struct quoteCase {
    std::string text;
    std::string quoted;
};

TEST(QuoteText, EscapesWhatIsNotPrintable) {
    const quoteCase cases[] = {
        {"", "\"\""},
        {"plain text 123 ~!@#$%^&*()", "\"plain text 123 ~!@#$%^&*()\""},
        {"a\"b\\c'`", "\"a\\\"b\\\\c'`\""},
        {"\a\b\f\n\r\t\v", "\"\\a\\b\\f\\n\\r\\t\\v\""},
        {std::string("\0\x01\x1b\x1f\x7f", 5), "\"\\x00\\x01\\x1b\\x1f\\x7f\""},
        // Bytes that are not UTF-8, one escape each.
        {"\xff", "\"\\xff\""},
        {"\x80" "a", "\"\\x80a\""},
        {"\xc3", "\"\\xc3\""},
        {"\xe2\x82" "x", "\"\\xe2\\x82x\""},
        {"\xc0\xaf", "\"\\xc0\\xaf\""},
        {"\xe0\x80\x80", "\"\\xe0\\x80\\x80\""},
        {"\xed\xa0\x80", "\"\\xed\\xa0\\x80\""},
        {"\xf4\x90\x80\x80", "\"\\xf4\\x90\\x80\\x80\""},
        {"\xf8\x88\x80\x80\x80", "\"\\xf8\\x88\\x80\\x80\\x80\""},
        // Printable runes are kept as they are.
        {"\xc3\xa9t\xc3\xa9", "\"\xc3\xa9t\xc3\xa9\""},
        {"\xe6\x97\xa5\xe6\x9c\xac", "\"\xe6\x97\xa5\xe6\x9c\xac\""},
        {"e\xcc\x81", "\"e\xcc\x81\""},                   // combining acute accent
        {"\xef\xbf\xbd", "\"\xef\xbf\xbd\""},             // a real U+FFFD
        {"\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""},     // U+1F600 emoji
        {"\xf0\x9f\x8f\xbb", "\"\xf0\x9f\x8f\xbb\""},     // U+1F3FB skin tone modifier
        {"\xf0\xb2\x8e\xaf", "\"\xf0\xb2\x8e\xaf\""},     // U+323AF, last of a CJK block
        {"\xf3\xa0\x84\x80", "\"\xf3\xa0\x84\x80\""},     // U+E0100 variation selector
        {"\xc2\xa1", "\"\xc2\xa1\""},                     // U+00A1
        // Other runes as \u or \U.
        {"\xc2\x80", "\"\\u0080\""},
        {"\xc2\x85", "\"\\u0085\""},
        {"\xc2\xa0", "\"\\u00a0\""},
        {"\xc2\xad", "\"\\u00ad\""},
        {"\xcd\xb8", "\"\\u0378\""},                      // unassigned
        {"\xe2\x80\x8b", "\"\\u200b\""},
        {"\xe2\x80\xa8\xe2\x80\xa9", "\"\\u2028\\u2029\""},
        {"\xe3\x80\x80", "\"\\u3000\""},
        {"\xee\x80\x80", "\"\\ue000\""},                  // private use
        {"\xef\xbb\xbf", "\"\\ufeff\""},
        {"\xef\xbf\xbf", "\"\\uffff\""},
        {"\xf0\xb2\x8e\xb0", "\"\\U000323b0\""},
        {"\xf3\xa0\x80\x81", "\"\\U000e0001\""},          // language tag
        {"\xf3\xb0\x80\x80", "\"\\U000f0000\""},          // private use plane 15
        {"\xf4\x8f\xbf\xbf", "\"\\U0010ffff\""},
        {"a\xc2\xa0" "b\xff" "c\n\xf0\x9f\x98\x80", "\"a\\u00a0b\\xffc\\n\xf0\x9f\x98\x80\""},
    };
    for (const quoteCase& c : cases) {
        // The quoted form is used as the trace, since the raw text may hold bytes that print
        // badly.
        SCOPED_TRACE(c.quoted);
        EXPECT_EQ(quoteText(c.text), c.quoted);
    }
}

}  // namespace
