// Slow, plain versions of escape(), unescape(), the literal check and the
// string-literal reader, written straight from their definitions, and the
// line conversions built from them. The random-line tests and the fuzz
// targets compare the core against these; they share no code with it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace reference {

// The scratch script of a line, written out from the design on its own: the
// opening, the line, the close of the assignment, then the escape or the
// unescape function text; evaluated with kTransExpression. The tests check
// the evaluator against these rather than against its own constants.
inline constexpr std::u16string_view kScriptOpening = u"var str=\"";
inline constexpr std::u16string_view kAssignmentClose = u"\";\r\n";
inline constexpr std::u16string_view kEscapeFunction =
    u"function trans(){\r\nvar strtemp;\r\nstrtemp=escape(str);\r\nreturn trans=strtemp;\r\n}\r\n";
inline constexpr std::u16string_view kUnescapeFunction =
    u"function trans(){\r\nvar strtemp;\r\nstrtemp=unescape(str);\r\nreturn trans=strtemp;\r\n}\r\n";
inline constexpr std::u16string_view kTransExpression = u"trans()";

// `opening`, `line`, the close of the assignment and `function`, in that order.
inline std::u16string Script(std::u16string_view line, std::u16string_view function,
                             std::u16string_view opening = kScriptOpening) {
    std::u16string script(opening);
    script.append(line).append(kAssignmentClose).append(function);
    return script;
}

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

inline bool IsOctalDigit(char16_t c) { return c >= u'0' && c <= u'7'; }

// Where and why a line is no valid literal body: the unit where the bad
// unit or escape starts.
struct Fault {
    enum Kind { Quote, FinalBackslash, Hex, Unicode, CodePoint, LineTerminator };
    std::size_t offset;
    Kind kind;
};

// The value of `line` read as the body of a double-quoted string literal in
// non-strict code, as current JavaScript engines read it, one step at a time;
// nothing when the literal is a syntax error, and then the first fault in
// `*fault` when given.
inline std::optional<std::u16string> LiteralValue(std::u16string_view line, Fault* fault = nullptr) {
    std::u16string value;
    std::size_t i = 0;
    std::size_t start = 0;  // of the unit or escape being read
    const auto fail = [&](Fault::Kind kind) {
        if (fault) *fault = {start, kind};
        return std::nullopt;
    };
    while (i < line.size()) {
        start = i;
        const char16_t c = line[i++];
        if (c == u'"') return fail(Fault::Quote);
        if (c == u'\r' || c == u'\n') return fail(Fault::LineTerminator);
        if (c != u'\\') {
            value += c;
            continue;
        }
        if (i == line.size()) return fail(Fault::FinalBackslash);  // it would take the closing quote
        const char16_t e = line[i++];
        switch (e) {
            case u'\r':  // line continuation, CR LF as one
                if (i < line.size() && line[i] == u'\n') ++i;
                break;
            case u'\n':
            case u'\u2028':
            case u'\u2029':
                break;
            case u'b': value += u'\b'; break;
            case u't': value += u'\t'; break;
            case u'n': value += u'\n'; break;
            case u'v': value += u'\v'; break;
            case u'f': value += u'\f'; break;
            case u'r': value += u'\r'; break;
            case u'x':
                if (!HexDigitsAt(line, i, 2)) return fail(Fault::Hex);
                value += HexUnitAt(line, i, 2);
                i += 2;
                break;
            case u'u':
                if (i < line.size() && line[i] == u'{') {
                    unsigned long codePoint = 0;
                    std::size_t digits = 0;
                    for (++i; i < line.size() && HexDigitValue(line[i]) >= 0; ++i, ++digits) {
                        codePoint = codePoint * 16 + static_cast<unsigned long>(HexDigitValue(line[i]));
                        if (codePoint > 0x10FFFF) return fail(Fault::CodePoint);
                    }
                    if (digits == 0 || i == line.size() || line[i] != u'}') return fail(Fault::Unicode);
                    ++i;
                    if (codePoint < 0x10000) {
                        value += static_cast<char16_t>(codePoint);
                    } else {
                        value += static_cast<char16_t>(0xD800 + ((codePoint - 0x10000) >> 10));
                        value += static_cast<char16_t>(0xDC00 + ((codePoint - 0x10000) & 0x3FF));
                    }
                } else {
                    if (!HexDigitsAt(line, i, 4)) return fail(Fault::Unicode);
                    value += HexUnitAt(line, i, 4);
                    i += 4;
                }
                break;
            default:
                if (IsOctalDigit(e)) {
                    // Legacy octal: after 0-3 up to two more digits, after
                    // 4-7 one more.
                    unsigned octal = e - u'0';
                    const std::size_t more = e <= u'3' ? 2 : 1;
                    for (std::size_t k = 0; k < more && i < line.size() && IsOctalDigit(line[i]); ++k)
                        octal = octal * 8 + (line[i++] - u'0');
                    value += static_cast<char16_t>(octal);
                } else {
                    value += e;  // \8, \9, quotes, the backslash and any other unit
                }
                break;
        }
    }
    return value;
}

// What EncodeLines gives for `line` in percent mode: escape() of the line
// read as a literal body, or the empty text when the check or the literal
// fails.
inline std::u16string EncodeLine(std::u16string_view line) {
    if (!PassesLiteralCheck(line)) return {};
    const auto value = LiteralValue(line);
    return value ? Escape(*value) : std::u16string();
}

// What EncodeLines gives for `line` in backslash mode.
inline std::u16string EncodeLineBackslash(std::u16string_view line) {
    std::u16string encoded = EncodeLine(line);
    for (char16_t& c : encoded)
        if (c == u'%') c = u'\\';
    return encoded;
}

// What DecodeLines gives for `line`: unescape() of the line read as a
// literal body, or the empty text.
inline std::u16string DecodeLine(std::u16string_view line) {
    if (!PassesLiteralCheck(line)) return {};
    const auto value = LiteralValue(line);
    return value ? Unescape(*value) : std::u16string();
}

// The first fault of `line` as a literal body, or nothing for a valid one.
inline std::optional<Fault> FirstFault(std::u16string_view line) {
    Fault fault{};
    if (LiteralValue(line, &fault)) return std::nullopt;
    return fault;
}

// A line holding none of these is its own literal value (or, with a bare CR
// or LF, a syntax error).
inline bool HasLiteralSpecials(std::u16string_view line) {
    return line.find_first_of(u"\\\"\r\n") != std::u16string_view::npos;
}

}  // namespace reference
