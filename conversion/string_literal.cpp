// One reader of the literal grammar for both kinds of text: UTF-16 units, as
// the scratch scripts hold them, and UTF-8 bytes, as the command line reads
// them. The escapes and stops are ASCII, so the grammar reads the same in
// both; what differs is how a unit or code point that an escape gives is
// written to the value, and how U+2028 and U+2029 are spelled. Each kind of
// text has a small value writer below that says so.
#include "conversion/string_literal.h"

#include <cstring>
#include <type_traits>

#include "conversion/escape_alphabet.h"
#include "conversion/utf8_sequence.h"

namespace conversion::detail {
namespace {

constexpr char16_t kLineSeparator = 0x2028;
constexpr char16_t kParagraphSeparator = 0x2029;
constexpr char32_t kMaxCodePoint = 0x10FFFF;

template <typename Char>
bool IsOctalDigit(Char c) {
    return c >= '0' && c <= '7';
}

// Value of a hex digit, or -1; a UTF-16 unit or a byte, whatever the
// signedness of char.
template <typename Char>
int HexValue(Char c) {
    return HexDigitValue(static_cast<std::make_unsigned_t<Char>>(c));
}

// Reads exactly `count` hex digits at `pos`; advances past them on success.
template <typename Char>
std::optional<char16_t> ReadFixedHex(std::basic_string_view<Char> s, std::size_t& pos, std::size_t count) {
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
template <typename Char>
std::optional<char32_t> ReadBracedCodePoint(std::basic_string_view<Char> s, std::size_t& pos, LiteralStop& why) {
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
    if (digits == 0 || i == s.size() || s[i] != '}') {
        why = LiteralStop::BadUnicodeEscape;
        return std::nullopt;
    }
    pos = i + 1;
    return value;
}

// Legacy octal escape (Annex B): a first digit 0-3 takes up to two more
// octal digits, 4-7 up to one more. "\0" before 8 or 9 is U+0000 and the
// digit stays, as does the 8 of "\28".
template <typename Char>
char16_t ReadOctal(std::basic_string_view<Char> s, std::size_t& pos) {
    const Char first = s[pos++];
    unsigned value = static_cast<unsigned>(first - '0');
    const std::size_t maxDigits = first <= '3' ? 3 : 2;
    for (std::size_t digits = 1; digits < maxDigits && pos < s.size() && IsOctalDigit(s[pos]); ++digits) {
        value = value * 8 + static_cast<unsigned>(s[pos++] - '0');
    }
    return static_cast<char16_t>(value);
}

// The value of a literal read from UTF-16 units: the units themselves.
class Utf16Value {
public:
    explicit Utf16Value(std::u16string& storage) : storage_(storage) {}
    void Start(std::u16string_view run) { storage_.assign(run); }
    void AppendRun(std::u16string_view run) { storage_.append(run); }
    void AppendSourceUnit(char16_t c) { storage_.push_back(c); }
    void AppendUnit(char16_t unit) { storage_.push_back(unit); }
    void AppendCodePoint(char32_t cp) {
        if (cp <= 0xFFFF) {
            storage_.push_back(static_cast<char16_t>(cp));
            return;
        }
        cp -= 0x10000;
        storage_.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        storage_.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
    // The length of U+2028 or U+2029 at `pos`, or 0: one unit, which the
    // switch in ReadEscape tells.
    static std::size_t SeparatorAt(std::u16string_view, std::size_t) { return 0; }
    // A place in UTF-16 is its unit: nothing to count.
    static std::size_t Written() { return 0; }
    static void CountEscape(std::size_t, std::size_t) {}

private:
    std::u16string& storage_;
};

// The value of a literal read from UTF-8 bytes, written to a buffer that
// may be the source itself, at or behind the reading.
class Utf8Value {
public:
    explicit Utf8Value(char* out) : begin_(out), out_(out) {}
    void Start(std::string_view run) { AppendRun(run); }
    void AppendRun(std::string_view run) {
        if (run.data() != out_ && !run.empty()) std::memmove(out_, run.data(), run.size());
        out_ += run.size();
    }
    // A source byte that stands for itself; the bytes after it, if it leads
    // a longer sequence, follow in the next plain run.
    void AppendSourceUnit(char c) { *out_++ = c; }
    // A unit as UTF-8; a surrogate as its three-byte form.
    void AppendUnit(char16_t unit) { AppendCodePoint(unit); }
    void AppendCodePoint(char32_t cp) { out_ = WriteUtf8(cp, out_); }
    // E2 80 A8 and E2 80 A9 spell U+2028 and U+2029.
    static std::size_t SeparatorAt(std::string_view s, std::size_t pos) {
        const bool separator = s.size() - pos >= 3 && s[pos] == '\xE2' && s[pos + 1] == '\x80' &&
                               (s[pos + 2] == '\xA8' || s[pos + 2] == '\xA9');
        return separator ? 3 : 0;
    }
    std::size_t Size() const { return static_cast<std::size_t>(out_ - begin_); }

    // The reading's place in code points of the source is the value's code
    // points plus those that escapes read and did not write. The value may
    // have overwritten the source, so the escapes are counted as they go:
    // an escape reads `sourceBytes` bytes, ASCII but for the three of a line
    // separator (the only four-byte escape that writes nothing) and the
    // first byte of a character that stands for itself, and writes one code
    // point or, as a line continuation, nothing.
    std::size_t Written() const { return Size(); }
    void CountEscape(std::size_t sourceBytes, std::size_t writtenBefore) {
        const bool wroteCodePoint = Size() != writtenBefore;
        const std::size_t sourceCodePoints = !wroteCodePoint && sourceBytes == 4 ? 2 : sourceBytes;
        codePointsDropped_ += sourceCodePoints - wroteCodePoint;
    }
    // Code points of the source read so far, the value being complete up to here.
    std::size_t SourceCodePoints() const {
        std::size_t codePoints = codePointsDropped_;
        for (const char* p = begin_; p != out_; ++p) codePoints += (static_cast<unsigned char>(*p) & 0xC0) != 0x80;
        return codePoints;
    }

private:
    char* begin_;
    char* out_;
    std::size_t codePointsDropped_ = 0;
};

// Reads one escape sequence; `pos` is on the unit after the backslash. On
// a bad escape returns false with `why` set, having written nothing; `pos`
// is then anywhere.
template <typename Char, typename Value>
bool ReadEscape(std::basic_string_view<Char> s, std::size_t& pos, Value& out, LiteralStop& why) {
    if (const std::size_t separator = Value::SeparatorAt(s, pos)) {  // a line continuation
        pos += separator;
        return true;
    }
    const Char c = s[pos];
    switch (c) {
        case '\r':  // line continuation; CR LF counts as one terminator
            ++pos;
            if (pos < s.size() && s[pos] == '\n') ++pos;
            return true;
        case '\n':
            ++pos;
            return true;
        case 'b': out.AppendUnit(u'\b'); ++pos; return true;
        case 't': out.AppendUnit(u'\t'); ++pos; return true;
        case 'n': out.AppendUnit(u'\n'); ++pos; return true;
        case 'v': out.AppendUnit(u'\v'); ++pos; return true;
        case 'f': out.AppendUnit(u'\f'); ++pos; return true;
        case 'r': out.AppendUnit(u'\r'); ++pos; return true;
        case 'x': {
            ++pos;
            const auto unit = ReadFixedHex(s, pos, 2);
            if (!unit) {
                why = LiteralStop::BadHexEscape;
                return false;
            }
            out.AppendUnit(*unit);
            return true;
        }
        case 'u': {
            ++pos;
            if (pos < s.size() && s[pos] == '{') {
                const auto cp = ReadBracedCodePoint(s, pos, why);
                if (!cp) return false;
                out.AppendCodePoint(*cp);
                return true;
            }
            const auto unit = ReadFixedHex(s, pos, 4);
            if (!unit) {
                why = LiteralStop::BadUnicodeEscape;
                return false;
            }
            out.AppendUnit(*unit);
            return true;
        }
        default:
            if constexpr (std::is_same_v<Char, char16_t>) {
                if (c == kLineSeparator || c == kParagraphSeparator) {
                    ++pos;
                    return true;
                }
            }
            if (IsOctalDigit(c)) {
                out.AppendUnit(ReadOctal(s, pos));
                return true;
            }
            // \8, \9, quotes, the backslash and every other unit stand for
            // themselves.
            out.AppendSourceUnit(c);
            ++pos;
            return true;
    }
}

// Reads from `pos`, a backslash, to the first unit that is neither part of
// an escape nor plain: a double quote, a bare CR or LF, or the end, and
// leaves `pos` on that stop. Returns false on an escape the grammar rejects
// or a backslash at the end, with `pos` on that backslash and `why` set.
template <typename Char, typename Value>
bool ReadToStop(std::basic_string_view<Char> source, std::size_t& pos, Value& value, LiteralStop& why) {
    std::size_t i = pos;
    while (i < source.size() && source[i] == '\\') {
        const std::size_t backslash = i;
        if (++i == source.size()) {
            pos = backslash;
            why = LiteralStop::FinalBackslash;
            return false;
        }
        const std::size_t writtenBefore = value.Written();
        if (!ReadEscape(source, i, value, why)) {
            pos = backslash;
            return false;
        }
        value.CountEscape(i - backslash, writtenBefore);
        // Copy the plain run up to the next unit that needs a look in one go.
        const std::size_t runEnd = FindLiteralStop(source, i);
        value.AppendRun(source.substr(i, runEnd - i));
        i = runEnd;
    }
    pos = i;
    return true;
}

}  // namespace

std::optional<std::u16string_view> ReadEscapedLiteral(std::u16string_view source, std::size_t start,
                                                      std::size_t& pos, std::u16string& storage, LiteralStop& why) {
    Utf16Value value(storage);
    value.Start(source.substr(start, pos - start));
    if (!ReadToStop(source, pos, value, why)) return std::nullopt;
    if (pos == source.size()) {
        why = LiteralStop::NoClosingQuote;
        return std::nullopt;
    }
    if (source[pos] != u'"') {
        why = LiteralStop::LineTerminator;  // a bare CR or LF
        return std::nullopt;
    }
    return std::u16string_view(storage);
}

std::optional<std::size_t> ReadUtf8LiteralBody(std::string_view body, std::size_t firstStop, char* out,
                                               Utf8LiteralFault* fault) {
    Utf8Value value(out);
    value.Start(body.substr(0, firstStop));
    std::size_t i = firstStop;
    LiteralStop why = LiteralStop::NoClosingQuote;
    bool valid = ReadToStop(body, i, value, why);
    // Only the end closes the body: a quote, CR or LF before it is bare.
    if (valid && i != body.size()) {
        valid = false;
        why = body[i] == '"' ? LiteralStop::BareQuote : LiteralStop::LineTerminator;
    }
    if (valid) return value.Size();
    if (fault) *fault = {why, i, value.SourceCodePoints()};
    return std::nullopt;
}

}  // namespace conversion::detail
