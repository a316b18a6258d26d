/*
 * Converts between UTF-8 and UTF-16 one code point at a time. decodeUtf8 reads a sequence and
 * appendUtf8 writes one. A bad byte costs exactly one byte and one U+FFFD, so decoding picks up
 * again at the next byte.
 */
#include "text.h"

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

size_t decodeUtf8(const std::string& s, size_t i, char32_t& cp) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    cp = 0xFFFD;
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    size_t len;
    char32_t min, v;
    // The lead byte's range fixes the length: C0 and C1 could only start overlong forms, and leads
    // above F4 would exceed U+10FFFF.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2, min = 0x80, v = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3, min = 0x800, v = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4, min = 0x10000, v = b0 & 0x07;
    } else {
        return 1;
    }
    // A sequence cut off by the end of the text is invalid, so only its lead byte is replaced.
    if (i + len > s.size()) return 1;
    for (size_t k = 1; k < len; ++k) {
        const unsigned char b = byte(i + k);
        if ((b & 0xC0) != 0x80) return 1;
        v = (v << 6) | (b & 0x3F);
    }
    // For example, E0 80 80 decodes to 0, below 0x800, so it is overlong; ED A0 80 decodes to
    // D800, a surrogate.
    if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 1;
    cp = v;
    return len;
}

std::u16string toUtf16(const std::string& utf8) {
    std::u16string out;
    // A code point never takes more UTF-16 units than UTF-8 bytes, so this reserve is an upper
    // bound.
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp;
        i += decodeUtf8(utf8, i, cp);
        // U+1F600 gives 0xF600 after the subtraction. Its top ten bits, 0x3D, make D83D, and its
        // low ten bits, 0x200, make DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

bool toUtf16NoNul(const std::string& utf8, std::u16string& out) {
    if (utf8.find('\0') != std::string::npos) return false;
    out = toUtf16(utf8);
    return true;
}

std::string toUtf8(const std::u16string& utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (size_t i = 0; i < utf16.size(); ++i) {
        char32_t c = utf16[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            // This inverts the split in toUtf16, so D83D DE00 gives back U+1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        appendUtf8(out, c);
    }
    return out;
}

std::string toUtf8(const char16_t* utf16) {
    // A null pointer gives an empty string.
    return utf16 ? toUtf8(std::u16string(utf16)) : std::string();
}
