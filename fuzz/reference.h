// Slow, plain versions of escape(), unescape() and the literal check, written
// straight from their definitions, for the fuzz targets to compare against.
#pragma once

#include <string>
#include <string_view>

namespace reference {

inline bool LeftAloneByEscape(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
           std::u16string_view(u"@*_+-./").find(c) != std::u16string_view::npos;
}

inline std::u16string Escape(std::u16string_view text) {
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    std::u16string out;
    for (const char16_t c : text) {
        if (LeftAloneByEscape(c)) {
            out += c;
        } else if (c < 256) {
            out += u'%';
            out += kHex[c / 16];
            out += kHex[c % 16];
        } else {
            out += u"%u";
            for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(c >> shift) % 16];
        }
    }
    return out;
}

inline int HexDigitValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// True when `count` hex digits start at s[at], all inside s.
inline bool HexDigitsAt(std::u16string_view s, std::size_t at, std::size_t count) {
    if (at + count > s.size()) return false;
    for (std::size_t k = 0; k < count; ++k)
        if (HexDigitValue(s[at + k]) < 0) return false;
    return true;
}

inline char16_t HexUnitAt(std::u16string_view s, std::size_t at, std::size_t count) {
    unsigned value = 0;
    for (std::size_t k = 0; k < count; ++k) value = value * 16 + static_cast<unsigned>(HexDigitValue(s[at + k]));
    return static_cast<char16_t>(value);
}

// The steps of unescape() as the language defines them, index by index.
inline std::u16string Unescape(std::u16string_view s) {
    std::u16string out;
    for (std::size_t k = 0; k < s.size(); ++k) {
        char16_t c = s[k];
        if (c == u'%') {
            if (k + 6 <= s.size() && s[k + 1] == u'u' && HexDigitsAt(s, k + 2, 4)) {
                c = HexUnitAt(s, k + 2, 4);
                k += 5;
            } else if (HexDigitsAt(s, k + 1, 2)) {
                c = HexUnitAt(s, k + 1, 2);
                k += 2;
            }
        }
        out += c;
    }
    return out;
}

// No bare double quote, no unpaired backslash at the end; a backslash and the
// unit after it count as one pair.
inline bool PassesLiteralCheck(std::u16string_view line) {
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == u'"') return false;
        if (line[i] == u'\\') {
            if (i + 1 == line.size()) return false;
            ++i;
        }
    }
    return true;
}

// A line holding none of these is its own literal value (or, with a bare CR
// or LF, a syntax error).
inline bool HasLiteralSpecials(std::u16string_view line) {
    return line.find_first_of(u"\\\"\r\n") != std::u16string_view::npos;
}

inline bool HasNoBackslash(std::u16string_view line) { return line.find(u'\\') == std::u16string_view::npos; }

// The result for a line without backslashes, which the literal reader takes
// as it stands: a bare quote, CR or LF makes the line fail.
inline std::u16string_view LiteralValueWithoutBackslash(std::u16string_view line, bool& valid) {
    valid = line.find_first_of(u"\"\r\n") == std::u16string_view::npos;
    return valid ? line : std::u16string_view{};
}

}  // namespace reference
