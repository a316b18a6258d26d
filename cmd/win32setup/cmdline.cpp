// The command line: option syntax, number syntax, the usage listing and the
// quoting of values in messages.
//
// The grammar is the one of the usual "-name", "--name", "-name=value" and
// "-name value" options. Integers and floating-point numbers follow the usual
// programming-language literal syntax (base prefixes, digit-separating
// underscores, hexadecimal floats, inf and nan), and every error message and
// the listing are fixed byte for byte.

#include "cmdline.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>

#include "text.h"

namespace {

// ---------------------------------------------------------------------------
// Option table

enum class optionKind { text, boolean, integer, floating };

struct optionDef {
    const char* name;
    optionKind kind;
    const char* help;
    const char* defaultText;  // nullptr when the default is the type's zero value
};

// In listing order (alphabetical by name).
constexpr optionDef optionDefs[] = {
    {"dryrun", optionKind::boolean, "preview the UI without actually installing", nullptr},
    {"hover", optionKind::integer, "for -shot: button index to render as hovered (-1 = none)", "-1"},
    {"selftest", optionKind::boolean, "render for a moment, auto-close, and report (headless check)",
     nullptr},
    {"setup", optionKind::text, "path to the production Orvenly-Setup.exe", nullptr},
    {"shot", optionKind::text, "render one frame to this PNG path and exit (headless visual check)",
     nullptr},
    {"slidep", optionKind::floating, "for -shot: slide progress 0..1 to render mid-transition", "-1"},
    {"state", optionKind::text, "state to render for -shot: welcome|installing|done|error",
     "welcome"},
};

const optionDef* findOption(const std::string& name) {
    for (const optionDef& def : optionDefs) {
        if (name == def.name) return &def;
    }
    return nullptr;
}

const char* typeWord(optionKind kind) {
    switch (kind) {
        case optionKind::text: return "string";
        case optionKind::integer: return "int";
        case optionKind::floating: return "float";
        case optionKind::boolean: break;
    }
    return "";
}

// ---------------------------------------------------------------------------
// Numbers

enum class numStatus { ok, syntax, range };

const char* reasonText(numStatus status) {
    return status == numStatus::range ? "value out of range" : "parse error";
}

char lowerAscii(char c) { return static_cast<char>(c | ('x' - 'X')); }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Underscores may only separate digits, or follow a base prefix, and the
// number may not end with one. `s` may carry a sign and a prefix.
bool underscoresOk(const std::string& s, size_t end) {
    char saw = '^';  // '^' start, '0' digit or prefix, '_' underscore, '!' other
    size_t i = 0;
    if (end >= 1 && (s[0] == '-' || s[0] == '+')) i = 1;
    bool hex = false;
    if (end - i >= 2 && s[i] == '0' &&
        (lowerAscii(s[i + 1]) == 'b' || lowerAscii(s[i + 1]) == 'o' || lowerAscii(s[i + 1]) == 'x')) {
        hex = lowerAscii(s[i + 1]) == 'x';
        i += 2;
        saw = '0';
    }
    for (; i < end; ++i) {
        const char c = s[i];
        if (isDigit(c) || (hex && lowerAscii(c) >= 'a' && lowerAscii(c) <= 'f')) {
            saw = '0';
            continue;
        }
        if (c == '_') {
            if (saw != '0') return false;
            saw = '_';
            continue;
        }
        if (saw == '_') return false;
        saw = '!';
    }
    return saw != '_';
}

// Signed 32-bit integer; base from the prefix ("0x", "0o", "0b", a bare
// leading "0" for octal, else decimal).
numStatus parseInt32(const std::string& s, int32_t& out) {
    if (s.empty()) return numStatus::syntax;
    size_t i = 0;
    bool neg = false;
    if (s[0] == '+') {
        i = 1;
    } else if (s[0] == '-') {
        neg = true;
        i = 1;
    }
    const size_t start = i;  // the unsigned part
    if (i == s.size()) return numStatus::syntax;
    uint32_t base = 10;
    if (s[i] == '0') {
        const bool room = s.size() - i >= 3;
        const char p = room ? lowerAscii(s[i + 1]) : 0;
        if (p == 'b') {
            base = 2, i += 2;
        } else if (p == 'o') {
            base = 8, i += 2;
        } else if (p == 'x') {
            base = 16, i += 2;
        } else {
            base = 8, i += 1;
        }
    }
    // The magnitude is accumulated as an unsigned 32-bit value; exceeding it
    // is reported at once, before any later character is looked at.
    const uint64_t maxMagnitude = 0xFFFFFFFFu;
    uint64_t n = 0;
    bool underscores = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        uint32_t d;
        if (c == '_') {
            underscores = true;
            continue;
        } else if (isDigit(c)) {
            d = static_cast<uint32_t>(c - '0');
        } else if (lowerAscii(c) >= 'a' && lowerAscii(c) <= 'z') {
            d = static_cast<uint32_t>(lowerAscii(c) - 'a' + 10);
        } else {
            return numStatus::syntax;
        }
        if (d >= base) return numStatus::syntax;
        n = n * base + d;
        if (n > maxMagnitude) return numStatus::range;
    }
    if (underscores && !underscoresOk(s.substr(start), s.size() - start)) return numStatus::syntax;
    if (!neg && n > 0x7FFFFFFFu) return numStatus::range;
    if (neg && n > 0x80000000u) return numStatus::range;
    out = neg ? static_cast<int32_t>(-static_cast<int64_t>(n)) : static_cast<int32_t>(n);
    return numStatus::ok;
}

bool parseBool(const std::string& s, bool& out) {
    static constexpr const char* trueWords[] = {"1", "t", "T", "TRUE", "true", "True"};
    static constexpr const char* falseWords[] = {"0", "f", "F", "FALSE", "false", "False"};
    for (const char* w : trueWords) {
        if (s == w) {
            out = true;
            return true;
        }
    }
    for (const char* w : falseWords) {
        if (s == w) {
            out = false;
            return true;
        }
    }
    return false;
}

// Minimal unsigned big integer, little-endian 32-bit limbs, enough for an
// exact decimal-to-binary conversion.
struct bigUint {
    std::vector<uint32_t> limbs;

    void trim() {
        while (!limbs.empty() && limbs.back() == 0) limbs.pop_back();
    }
    bool isZero() const { return limbs.empty(); }
    void mulAdd(uint32_t m, uint32_t a) {
        uint64_t carry = a;
        for (uint32_t& limb : limbs) {
            const uint64_t v = static_cast<uint64_t>(limb) * m + carry;
            limb = static_cast<uint32_t>(v);
            carry = v >> 32;
        }
        if (carry) limbs.push_back(static_cast<uint32_t>(carry));
    }
    void mulPow10(long k) {
        for (; k >= 9; k -= 9) mulAdd(1000000000u, 0);
        static constexpr uint32_t small[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
        if (k > 0) mulAdd(small[k], 0);
    }
    void shiftLeft(long bits) {
        if (isZero() || bits <= 0) return;
        const size_t words = static_cast<size_t>(bits / 32);
        const unsigned rest = static_cast<unsigned>(bits % 32);
        if (rest) {
            uint32_t carry = 0;
            for (uint32_t& limb : limbs) {
                const uint32_t next = limb >> (32 - rest);
                limb = (limb << rest) | carry;
                carry = next;
            }
            if (carry) limbs.push_back(carry);
        }
        limbs.insert(limbs.begin(), words, 0u);
    }
    void shiftRight1() {
        for (size_t i = 0; i < limbs.size(); ++i) {
            limbs[i] >>= 1;
            if (i + 1 < limbs.size()) limbs[i] |= limbs[i + 1] << 31;
        }
        trim();
    }
    long bitLength() const {
        if (isZero()) return 0;
        long n = static_cast<long>(limbs.size() - 1) * 32;
        for (uint32_t top = limbs.back(); top; top >>= 1) ++n;
        return n;
    }
    // Requires *this >= other.
    void subtract(const bigUint& other) {
        int64_t borrow = 0;
        for (size_t i = 0; i < limbs.size(); ++i) {
            int64_t v = static_cast<int64_t>(limbs[i]) - borrow - (i < other.limbs.size() ? other.limbs[i] : 0);
            borrow = v < 0;
            if (v < 0) v += int64_t(1) << 32;
            limbs[i] = static_cast<uint32_t>(v);
        }
        trim();
    }
    static int compare(const bigUint& a, const bigUint& b) {
        if (a.limbs.size() != b.limbs.size()) return a.limbs.size() < b.limbs.size() ? -1 : 1;
        for (size_t i = a.limbs.size(); i-- > 0;) {
            if (a.limbs[i] != b.limbs[i]) return a.limbs[i] < b.limbs[i] ? -1 : 1;
        }
        return 0;
    }
};

// Digits of a decimal mantissa kept for the conversion. Correct rounding
// never needs more than about 770 significant digits; further non-zero digits
// only matter as "something follows", which one extra digit 1 records.
constexpr size_t maxKeptDigits = 800;

double doubleFromBits(uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

constexpr uint64_t signBit = uint64_t(1) << 63;
constexpr uint64_t infinityBits = uint64_t(0x7FF) << 52;

// mant * 2^exp2, a value that is exact in a double unless it is too large
// (mant <= 2^53; a mantissa below 2^52 only with the subnormal exponent).
// Built bit by bit: no floating-point arithmetic, whose precision is not the
// same on every target.
double assembleDouble(bool neg, uint64_t mant, long exp2, bool& overflow) {
    uint64_t bits = 0;
    overflow = false;
    if (mant >= uint64_t(1) << 53) {  // a rounding carry: 2^53 exactly
        mant >>= 1;
        ++exp2;
    }
    if (mant >= uint64_t(1) << 52) {
        const long biased = exp2 + 52 + 1023;
        if (biased >= 0x7FF) {
            overflow = true;
            bits = infinityBits;
        } else {
            bits = (static_cast<uint64_t>(biased) << 52) | (mant & ((uint64_t(1) << 52) - 1));
        }
    } else {
        bits = mant;  // subnormal or zero: exp2 is -1074
    }
    return doubleFromBits(neg ? bits | signBit : bits);
}

// 0.<digits> * 10^dp, rounded to the nearest double (ties to even).
// `digits` has no leading zero. Sets `overflow` when the result is infinite.
double decimalToDouble(const std::string& digits, long dp, bool neg, bool& overflow) {
    overflow = false;
    const double zero = doubleFromBits(neg ? signBit : 0);
    if (digits.empty()) return zero;
    if (dp > 310) {
        overflow = true;
        return doubleFromBits(neg ? infinityBits | signBit : infinityBits);
    }
    if (dp < -330) return zero;

    bigUint num;
    for (char c : digits) num.mulAdd(10, static_cast<uint32_t>(c - '0'));
    bigUint den;
    den.limbs.push_back(1);
    const long exp10 = dp - static_cast<long>(digits.size());
    if (exp10 >= 0) {
        num.mulPow10(exp10);
    } else {
        den.mulPow10(-exp10);
    }

    // Find s with 2^63 <= num * 2^s / den < 2^64, then take that quotient q
    // and whether a remainder is left.
    long s = 63 - (num.bitLength() - den.bitLength());
    bigUint a, b;
    for (;;) {
        a = num;
        b = den;
        if (s >= 0) {
            a.shiftLeft(s);
        } else {
            b.shiftLeft(-s);
        }
        bigUint limit = b;
        limit.shiftLeft(63);
        if (bigUint::compare(a, limit) >= 0) break;
        ++s;
    }
    b.shiftLeft(63);
    uint64_t q = 0;
    for (int bit = 63; bit >= 0; --bit) {
        if (bigUint::compare(a, b) >= 0) {
            a.subtract(b);
            q |= uint64_t(1) << bit;
        }
        b.shiftRight1();
    }
    const bool sticky = !a.isZero();

    // value = (q + fraction) * 2^-s. Keep 53 bits, fewer for subnormals
    // (whose last bit weighs 2^-1074).
    const long shift = std::max(11L, s - 1074);
    uint64_t mant;
    bool roundUp;
    if (shift > 64) {
        mant = 0;
        roundUp = false;  // q < 2^64 <= half of the last kept bit
    } else {
        const uint64_t rem = shift == 64 ? q : q & ((uint64_t(1) << shift) - 1);
        const uint64_t half = uint64_t(1) << (shift - 1);
        mant = shift == 64 ? 0 : q >> shift;
        roundUp = rem > half || (rem == half && (sticky || (mant & 1)));
    }
    if (roundUp) ++mant;
    return assembleDouble(neg, mant, shift - s, overflow);
}

// Hexadecimal mantissa * 2^exp, `trunc` when non-zero bits were dropped from
// the mantissa, rounded to the nearest double (ties to even).
double hexToDouble(uint64_t mantissa, int64_t exp, bool neg, bool trunc, bool& overflow) {
    const int mantBits = 52;
    const int64_t bias = -1023;
    const int64_t maxExp = (int64_t(1) << 11) + bias - 2;  // 1023
    const int64_t minExp = bias + 1;                       // -1022
    exp += mantBits;
    // Leading 1 bit followed by 52 bits and two rounding bits, the last of
    // them sticky.
    while (mantissa != 0 && (mantissa >> (mantBits + 2)) == 0) {
        mantissa <<= 1;
        --exp;
    }
    if (trunc) mantissa |= 1;
    while ((mantissa >> (1 + mantBits + 2)) != 0) {
        mantissa = (mantissa >> 1) | (mantissa & 1);
        ++exp;
    }
    while (mantissa > 1 && exp < minExp - 2) {
        mantissa = (mantissa >> 1) | (mantissa & 1);
        ++exp;
    }
    uint64_t round = mantissa & 3;
    mantissa >>= 2;
    round |= mantissa & 1;
    exp += 2;
    if (round == 3) {
        ++mantissa;
        if (mantissa == uint64_t(1) << (1 + mantBits)) {
            mantissa >>= 1;
            ++exp;
        }
    }
    if ((mantissa >> mantBits) == 0) exp = bias;  // subnormal or zero
    overflow = exp > maxExp;
    if (overflow) {
        mantissa = uint64_t(1) << mantBits;
        exp = maxExp + 1;
    }
    uint64_t bits = mantissa & ((uint64_t(1) << mantBits) - 1);
    bits |= static_cast<uint64_t>((exp - bias) & 0x7FF) << mantBits;
    return doubleFromBits(neg ? bits | signBit : bits);
}

size_t commonPrefixIgnoreCase(const std::string& s, size_t from, const char* word) {
    size_t n = 0;
    for (; word[n] && from + n < s.size(); ++n) {
        char c = s[from + n];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
        if (c != word[n]) break;
    }
    return n;
}

// "inf", "infinity" (signed or not) and "nan" (unsigned), any letter case.
// Returns the length recognised, 0 when `s` does not start with one of them.
size_t parseSpecial(const std::string& s, double& out) {
    if (s.empty()) return 0;
    size_t i = 0;
    bool neg = false;
    if (s[0] == '+' || s[0] == '-') {
        neg = s[0] == '-';
        i = 1;
    }
    const char first = i < s.size() ? s[i] : 0;
    if (first == 'i' || first == 'I') {
        size_t n = commonPrefixIgnoreCase(s, i, "infinity");
        if (n > 3 && n < 8) n = 3;
        if (n == 3 || n == 8) {
            out = neg ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
            return i + n;
        }
    } else if (i == 0 && (first == 'n' || first == 'N')) {
        if (commonPrefixIgnoreCase(s, 0, "nan") == 3) {
            out = std::numeric_limits<double>::quiet_NaN();
            return 3;
        }
    }
    return 0;
}

// 64-bit floating point: [sign] digits [. digits] [e [sign] digits], or
// [sign] 0x hexdigits [. hexdigits] p [sign] digits, underscores between
// digits; inf, infinity, nan. Out of the double range gives range.
numStatus parseFloat64(const std::string& s, double& out) {
    if (s.empty()) return numStatus::syntax;
    if (const size_t n = parseSpecial(s, out)) return n == s.size() ? numStatus::ok : numStatus::syntax;

    size_t i = 0;
    bool neg = false;
    if (s[0] == '+') {
        i = 1;
    } else if (s[0] == '-') {
        neg = true;
        i = 1;
    }
    bool hex = false;
    int base = 10;
    size_t maxMantDigits = 19;
    char expChar = 'e';
    if (i + 2 < s.size() && s[i] == '0' && lowerAscii(s[i + 1]) == 'x') {
        hex = true;
        base = 16;
        maxMantDigits = 16;
        expChar = 'p';
        i += 2;
    }

    bool underscores = false;
    bool sawDot = false;
    bool sawDigits = false;
    long nd = 0;      // significant digits seen
    long ndMant = 0;  // of those, in `mantissa` (hexadecimal form)
    long dp = 0;      // decimal (or hex) point position relative to the significant digits
    uint64_t mantissa = 0;
    bool trunc = false;
    std::string digits;  // significant decimal digits kept for the conversion
    bool digitsTrunc = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '_') {
            underscores = true;
            continue;
        }
        if (c == '.') {
            if (sawDot) break;
            sawDot = true;
            dp = nd;
            continue;
        }
        int d;
        if (isDigit(c)) {
            d = c - '0';
        } else if (base == 16 && lowerAscii(c) >= 'a' && lowerAscii(c) <= 'f') {
            d = lowerAscii(c) - 'a' + 10;
        } else {
            break;
        }
        sawDigits = true;
        if (d == 0 && nd == 0) {  // leading zero
            --dp;
            continue;
        }
        ++nd;
        if (static_cast<size_t>(ndMant) < maxMantDigits) {
            mantissa = mantissa * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
            ++ndMant;
        } else if (d != 0) {
            trunc = true;
        }
        if (!hex) {
            if (digits.size() < maxKeptDigits) {
                digits += c;
            } else if (d != 0) {
                digitsTrunc = true;
            }
        }
    }
    if (!sawDigits) return numStatus::syntax;
    if (!sawDot) dp = nd;
    if (hex) {
        dp *= 4;
        ndMant *= 4;
    }

    if (i < s.size() && lowerAscii(s[i]) == expChar) {
        ++i;
        if (i >= s.size()) return numStatus::syntax;
        long esign = 1;
        if (s[i] == '+') {
            ++i;
        } else if (s[i] == '-') {
            ++i;
            esign = -1;
        }
        if (i >= s.size() || !isDigit(s[i])) return numStatus::syntax;
        // A huge exponent only needs to be known as huge: it stops growing
        // past five digits.
        long e = 0;
        for (; i < s.size() && (isDigit(s[i]) || s[i] == '_'); ++i) {
            if (s[i] == '_') {
                underscores = true;
                continue;
            }
            if (e < 10000) e = e * 10 + (s[i] - '0');
        }
        dp += e * esign;
    } else if (hex) {
        return numStatus::syntax;  // the binary exponent is mandatory
    }
    if (underscores && !underscoresOk(s, i)) return numStatus::syntax;
    if (i != s.size()) return numStatus::syntax;

    bool overflow = false;
    if (hex) {
        const int64_t exp = mantissa != 0 ? dp - ndMant : 0;
        out = hexToDouble(mantissa, exp, neg, trunc, overflow);
    } else {
        if (digitsTrunc) digits += '1';
        out = decimalToDouble(digits, dp, neg, overflow);
    }
    return overflow ? numStatus::range : numStatus::ok;
}

// ---------------------------------------------------------------------------
// Quoting

struct codeRange {
    char32_t first, last;
};

constexpr codeRange printableRanges[] = {
#include "printable_table.inc"
};

// Letters, marks, numbers, punctuation, symbols and U+0020.
bool isPrintable(char32_t cp) {
    size_t lo = 0, hi = sizeof printableRanges / sizeof printableRanges[0];
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (cp < printableRanges[mid].first) {
            hi = mid;
        } else if (cp > printableRanges[mid].last) {
            lo = mid + 1;
        } else {
            return true;
        }
    }
    return false;
}

constexpr char lowerHex[] = "0123456789abcdef";

void appendHex(std::string& out, uint32_t v, int digits) {
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += lowerHex[(v >> shift) & 0xF];
}

// ---------------------------------------------------------------------------
// Parsing

parseResult failure(const std::string& program, const std::string& line) {
    parseResult r;
    r.outcome = parseOutcome::error;
    r.diagnostics = line + "\n" + usageListing(program);
    r.exitStatus = 2;
    return r;
}

}  // namespace

std::string quoteText(const std::string& text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        char32_t cp;
        const size_t width = decodeUtf8(text, i, cp);
        if (width == 1 && cp == 0xFFFD) {  // not valid UTF-8 here
            out += "\\x";
            appendHex(out, static_cast<unsigned char>(text[i]), 2);
            i += 1;
            continue;
        }
        if (cp == '"' || cp == '\\') {
            out += '\\';
            out += static_cast<char>(cp);
        } else if (isPrintable(cp)) {
            out.append(text, i, width);
        } else {
            switch (cp) {
                case '\a': out += "\\a"; break;
                case '\b': out += "\\b"; break;
                case '\f': out += "\\f"; break;
                case '\n': out += "\\n"; break;
                case '\r': out += "\\r"; break;
                case '\t': out += "\\t"; break;
                case '\v': out += "\\v"; break;
                default:
                    if (cp < 0x20 || cp == 0x7F) {
                        out += "\\x";
                        appendHex(out, cp, 2);
                    } else if (cp < 0x10000) {
                        out += "\\u";
                        appendHex(out, cp, 4);
                    } else {
                        out += "\\U";
                        appendHex(out, cp, 8);
                    }
            }
        }
        i += width;
    }
    out += '"';
    return out;
}

std::string usageListing(const std::string& program) {
    std::string out = "Usage of " + program + ":\n";
    for (const optionDef& def : optionDefs) {
        out += "  -";
        out += def.name;
        if (def.kind != optionKind::boolean) {
            out += ' ';
            out += typeWord(def.kind);
        }
        out += "\n    \t";
        out += def.help;
        if (def.defaultText) {
            out += " (default ";
            out += def.kind == optionKind::text ? quoteText(def.defaultText) : std::string(def.defaultText);
            out += ')';
        }
        out += '\n';
    }
    return out;
}

parseResult parseArgs(const std::vector<std::string>& args) {
    const std::string program = args.empty() ? std::string() : args[0];
    parseResult result;
    for (size_t k = 1; k < args.size();) {
        const std::string& arg = args[k];
        // A non-option or a lone "-" ends the options and is kept as an
        // ordinary argument; "--" ends them and is dropped. Neither is used.
        if (arg.size() < 2 || arg[0] != '-') break;
        size_t dashes = 1;
        if (arg[1] == '-') {
            dashes = 2;
            if (arg.size() == 2) break;
        }
        std::string name = arg.substr(dashes);
        if (name.empty() || name[0] == '-' || name[0] == '=') return failure(program, "bad flag syntax: " + arg);
        ++k;

        bool hasValue = false;
        std::string value;
        const size_t eq = name.find('=', 1);
        if (eq != std::string::npos) {
            hasValue = true;
            value = name.substr(eq + 1);
            name.resize(eq);
        }

        const optionDef* def = findOption(name);
        if (!def) {
            if (name == "h" || name == "help") {
                parseResult help;
                help.outcome = parseOutcome::help;
                help.diagnostics = usageListing(program);
                help.exitStatus = 0;
                return help;
            }
            return failure(program, "flag provided but not defined: -" + name);
        }

        options& o = result.opts;
        if (def->kind == optionKind::boolean) {
            bool v = true;
            if (hasValue && !parseBool(value, v)) {
                return failure(program,
                               "invalid boolean value " + quoteText(value) + " for -" + name + ": parse error");
            }
            (name == "dryrun" ? o.dryrun : o.selftest) = v;
            continue;
        }

        if (!hasValue) {
            if (k == args.size()) return failure(program, "flag needs an argument: -" + name);
            value = args[k++];
        }
        numStatus status = numStatus::ok;
        switch (def->kind) {
            case optionKind::text:
                (name == "setup" ? o.setup : name == "shot" ? o.shot : o.state) = value;
                break;
            case optionKind::integer: {
                int32_t v = 0;
                status = parseInt32(value, v);
                if (status == numStatus::ok) o.hover = v;
                break;
            }
            case optionKind::floating: {
                double v = 0;
                status = parseFloat64(value, v);
                if (status == numStatus::ok) o.slidep = v;
                break;
            }
            case optionKind::boolean: break;
        }
        if (status != numStatus::ok) {
            return failure(program, "invalid value " + quoteText(value) + " for flag -" + name + ": " +
                                        reasonText(status));
        }
    }
    return result;
}
