// Text conversion. Inside the program text is UTF-8; every platform call gets
// NUL-terminated UTF-16.
#pragma once

#include <string>

// UTF-8 to UTF-16. Bytes that are not valid UTF-8 become U+FFFD each.
std::u16string toUtf16(const std::string& utf8);

// Like toUtf16, but fails (returns false) for a text holding a NUL
// character, which a NUL-terminated string cannot carry.
bool toUtf16NoNul(const std::string& utf8, std::u16string& out);

// UTF-16 to UTF-8. Unpaired surrogates become U+FFFD.
std::string toUtf8(const std::u16string& utf16);
std::string toUtf8(const char16_t* utf16);

// Appends the UTF-8 encoding of a code point (which must be valid).
void appendUtf8(std::string& out, char32_t cp);

// Decodes one code point at s[i] (i < s.size()). Returns its length in bytes
// (1 to 4) and stores the code point, or returns 1 with U+FFFD for a byte
// that does not start a valid sequence (overlong forms, surrogates and values
// above U+10FFFF are invalid).
size_t decodeUtf8(const std::string& s, size_t i, char32_t& cp);
