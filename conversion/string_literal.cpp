#include "conversion/string_literal.h"

namespace conversion::detail {
namespace {

constexpr char16_t kLineSeparator = 0x2028;
constexpr char16_t kParagraphSeparator = 0x2029;
constexpr char32_t kMaxCodePoint = 0x10FFFF;

bool IsOctalDigit(char16_t c) { return c >= u'0' && c <= u'7'; }

// Value of a hex digit, or -1.
int HexValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// Reads exactly `count` hex digits at `pos`; advances past them on success.
std::optional<char16_t> ReadFixedHex(std::u16string_view s, std::size_t& pos, std::size_t count) {
    if (s.size() - pos < count) return std::nullopt;
    unsigned value = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const int digit = HexValue(s[pos + k]);
        if (digit < 0) return std::nullopt;
        value = value * 16 + static_cast<unsigned>(digit);
    }
    pos += count;
    return static_cast<char16_t>(value);
}

// Reads "{hex digits}" at `pos` (on the brace): one or more digits, any
// number of leading zeros, a value of at most U+10FFFF. A value above that
// is told apart from the other faults as soon as a digit takes it there,
// whatever follows, as V8 does.
std::optional<char32_t> ReadBracedCodePoint(std::u16string_view s, std::size_t& pos, LiteralStop& why) {
    std::size_t i = pos + 1;
    char32_t value = 0;
    std::size_t digits = 0;
    for (; i < s.size(); ++i, ++digits) {
        const int digit = HexValue(s[i]);
        if (digit < 0) break;
        value = value * 16 + static_cast<char32_t>(digit);
        if (value > kMaxCodePoint) {
            why = LiteralStop::CodePointTooLarge;
            return std::nullopt;
        }
    }
    if (digits == 0 || i == s.size() || s[i] != u'}') {
        why = LiteralStop::BadUnicodeEscape;
        return std::nullopt;
    }
    pos = i + 1;
    return value;
}

void AppendCodePoint(std::u16string& out, char32_t cp) {
    if (cp <= 0xFFFF) {
        out.push_back(static_cast<char16_t>(cp));
        return;
    }
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
}

// Legacy octal escape (Annex B): a first digit 0-3 takes up to two more
// octal digits, 4-7 up to one more. "\0" before 8 or 9 is U+0000 and the
// digit stays, as does the 8 of "\28".
char16_t ReadOctal(std::u16string_view s, std::size_t& pos) {
    const char16_t first = s[pos++];
    unsigned value = first - u'0';
    const std::size_t maxDigits = first <= u'3' ? 3 : 2;
    for (std::size_t digits = 1; digits < maxDigits && pos < s.size() && IsOctalDigit(s[pos]); ++digits) {
        value = value * 8 + (s[pos++] - u'0');
    }
    return static_cast<char16_t>(value);
}

// Reads one escape sequence; `pos` is on the unit after the backslash. On
// a bad escape returns false with `why` set; `pos` is then anywhere.
bool ReadEscape(std::u16string_view s, std::size_t& pos, std::u16string& out, LiteralStop& why) {
    const char16_t c = s[pos];
    switch (c) {
        case u'\r':  // line continuation; CR LF counts as one terminator
            ++pos;
            if (pos < s.size() && s[pos] == u'\n') ++pos;
            return true;
        case u'\n':
        case kLineSeparator:
        case kParagraphSeparator:
            ++pos;
            return true;
        case u'b': out.push_back(u'\b'); ++pos; return true;
        case u't': out.push_back(u'\t'); ++pos; return true;
        case u'n': out.push_back(u'\n'); ++pos; return true;
        case u'v': out.push_back(u'\v'); ++pos; return true;
        case u'f': out.push_back(u'\f'); ++pos; return true;
        case u'r': out.push_back(u'\r'); ++pos; return true;
        case u'x': {
            ++pos;
            const auto unit = ReadFixedHex(s, pos, 2);
            if (!unit) {
                why = LiteralStop::BadHexEscape;
                return false;
            }
            out.push_back(*unit);
            return true;
        }
        case u'u': {
            ++pos;
            if (pos < s.size() && s[pos] == u'{') {
                const auto cp = ReadBracedCodePoint(s, pos, why);
                if (!cp) return false;
                AppendCodePoint(out, *cp);
                return true;
            }
            const auto unit = ReadFixedHex(s, pos, 4);
            if (!unit) {
                why = LiteralStop::BadUnicodeEscape;
                return false;
            }
            out.push_back(*unit);
            return true;
        }
        default:
            if (IsOctalDigit(c)) {
                out.push_back(ReadOctal(s, pos));
                return true;
            }
            // \8, \9, quotes, the backslash and every other unit stand for
            // themselves.
            out.push_back(c);
            ++pos;
            return true;
    }
}

}  // namespace

std::optional<std::u16string_view> ReadEscapedLiteral(std::u16string_view source, std::size_t start,
                                                      std::size_t& pos, std::u16string& storage, LiteralStop& why) {
    std::size_t i = pos;
    storage.assign(source.substr(start, i - start));
    while (i < source.size()) {
        const char16_t c = source[i];
        if (c == u'"') {
            pos = i;
            return std::u16string_view(storage);
        }
        if (c != u'\\') {
            pos = i;
            why = LiteralStop::LineTerminator;  // a bare CR or LF
            return std::nullopt;
        }
        const std::size_t backslash = i;
        if (++i == source.size()) {
            pos = backslash;
            why = LiteralStop::FinalBackslash;
            return std::nullopt;
        }
        if (!ReadEscape(source, i, storage, why)) {
            pos = backslash;
            return std::nullopt;
        }
        // Copy the plain run up to the next unit that needs a look in one go.
        const std::size_t runEnd = FindLiteralStop(source, i);
        storage.append(source.substr(i, runEnd - i));
        i = runEnd;
    }
    pos = i;
    why = LiteralStop::NoClosingQuote;
    return std::nullopt;
}

}  // namespace conversion::detail
