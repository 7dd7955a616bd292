#include "conversion/escape.h"

#include <array>
#include <cstdint>

namespace conversion::detail {
namespace {

constexpr char16_t kHexDigits[] = u"0123456789ABCDEF";

// Output width of each unit below 256: 1 for the 69 units escape() leaves
// alone, 3 for "%XX". Every unit from 256 up takes 6 ("%uXXXX").
constexpr std::array<std::uint8_t, 256> kEscapedWidth = [] {
    std::array<std::uint8_t, 256> width{};
    for (unsigned c = 0; c < 256; ++c) width[c] = 3;
    for (unsigned c = 'A'; c <= 'Z'; ++c) width[c] = 1;
    for (unsigned c = 'a'; c <= 'z'; ++c) width[c] = 1;
    for (unsigned c = '0'; c <= '9'; ++c) width[c] = 1;
    for (char c : {'@', '*', '_', '+', '-', '.', '/'}) width[static_cast<unsigned char>(c)] = 1;
    return width;
}();

constexpr std::size_t EscapedWidth(char16_t c) { return c < 256 ? kEscapedWidth[c] : 6; }

// Value of a hex digit, or -1.
constexpr int HexValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// The unit named by `count` hex digits at `p`, or -1 when one is not a digit.
long HexUnit(const char16_t* p, int count) {
    long value = 0;
    for (int k = 0; k < count; ++k) {
        const int digit = HexValue(p[k]);
        if (digit < 0) return -1;
        value = value * 16 + digit;
    }
    return value;
}

}  // namespace

std::u16string Escape(std::u16string_view text) {
    std::size_t length = 0;
    for (const char16_t c : text) length += EscapedWidth(c);
    if (length == text.size()) return std::u16string(text);

    std::u16string out(length, u'\0');
    char16_t* o = out.data();
    for (const char16_t c : text) {
        switch (EscapedWidth(c)) {
            case 1:
                *o++ = c;
                break;
            case 3:
                o[0] = u'%';
                o[1] = kHexDigits[c >> 4];
                o[2] = kHexDigits[c & 0xF];
                o += 3;
                break;
            default:
                o[0] = u'%';
                o[1] = u'u';
                o[2] = kHexDigits[c >> 12];
                o[3] = kHexDigits[(c >> 8) & 0xF];
                o[4] = kHexDigits[(c >> 4) & 0xF];
                o[5] = kHexDigits[c & 0xF];
                o += 6;
                break;
        }
    }
    return out;
}

std::u16string Unescape(std::u16string_view text) {
    const std::size_t firstPercent = text.find(u'%');
    if (firstPercent == std::u16string_view::npos) return std::u16string(text);

    // The result is never longer than the input.
    std::u16string out(text.size(), u'\0');
    char16_t* o = out.data();
    const char16_t* p = text.data();
    const char16_t* const end = p + text.size();
    for (const char16_t* stop = p + firstPercent; p < stop;) *o++ = *p++;
    while (p < end) {
        if (*p == u'%') {
            const std::size_t left = static_cast<std::size_t>(end - p);
            if (left >= 6 && p[1] == u'u') {
                const long unit = HexUnit(p + 2, 4);
                if (unit >= 0) {
                    *o++ = static_cast<char16_t>(unit);
                    p += 6;
                    continue;
                }
            }
            if (left >= 3) {
                const long unit = HexUnit(p + 1, 2);
                if (unit >= 0) {
                    *o++ = static_cast<char16_t>(unit);
                    p += 3;
                    continue;
                }
            }
        }
        *o++ = *p++;
    }
    out.resize(static_cast<std::size_t>(o - out.data()));
    return out;
}

}  // namespace conversion::detail
