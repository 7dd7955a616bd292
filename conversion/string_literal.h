// Reading the body of a double-quoted JavaScript string literal, in UTF-16
// units or in UTF-8 bytes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "conversion/conversion.h"
#include "conversion/unit_scan.h"

namespace conversion::detail {

// Why a literal could not be read. A literal that reaches the end of the
// source unclosed stops with NoClosingQuote, unless its last unit is a
// backslash with nothing left for it to escape (FinalBackslash). BareQuote:
// a line read as a body whose closing quote follows it holds a quote.
enum class LiteralStop : unsigned char {
    NoClosingQuote,
    FinalBackslash,
    BadHexEscape,
    BadUnicodeEscape,
    CodePointTooLarge,
    LineTerminator,
    BareQuote,
};

// The kind of error a line that stopped for `why` has, for a stop that is one.
LiteralErrorKind ErrorKindOf(LiteralStop why);

// Reads the rest of a literal from `pos`, the first backslash, on: the
// value so far is source[start, pos). See ReadStringLiteral.
std::optional<std::u16string_view> ReadEscapedLiteral(std::u16string_view source, std::size_t start,
                                                      std::size_t& pos, std::u16string& storage, LiteralStop& why);

// Reads a double-quoted string literal the way ECMAScript 2024 reads one in
// non-strict code (which is what V8 does), starting at `pos`, the unit just
// after the opening quote.
//
// On success returns the literal's value and leaves `pos` on the closing
// quote. The value is a view into `source` when the literal holds no escape,
// otherwise into `storage`, which is overwritten. Returns nothing when the
// literal is a syntax error: a bare CR or LF, an escape the grammar rejects,
// or no closing quote. Then `pos` is on the unit where the fault starts (the
// backslash of a bad escape; source.size() when the quote is missing) and
// `why` says what it is, which is written only then.
//
// Inline for the common literal without escapes, which is one scan.
inline std::optional<std::u16string_view> ReadStringLiteral(std::u16string_view source, std::size_t& pos,
                                                            std::u16string& storage, LiteralStop& why) {
    const std::size_t start = pos;
    const std::size_t stop = FindLiteralStop(source, start);
    pos = stop;
    if (stop == source.size()) {
        why = LiteralStop::NoClosingQuote;
        return std::nullopt;
    }
    switch (source[stop]) {
        case u'"':
            return source.substr(start, stop - start);
        case u'\\':
            return ReadEscapedLiteral(source, start, pos, storage, why);
        default:  // a bare CR or LF
            why = LiteralStop::LineTerminator;
            return std::nullopt;
    }
}

// Reads all of `body`, the UTF-8 bytes of one line, as the body of a string
// literal whose closing quote follows it; `firstStop` is the first '"', '\\',
// CR or LF in it. Writes the value to `value`, which has room for
// body.size() bytes and may be body itself (the value is never longer than
// what it was read from, so the writing never overtakes the reading).
// Returns the value's length, or nothing when the line is no valid body; then
// `fault`, unless null, says where and why.
//
// The value is in UTF-8 as far as it can be: units that escapes give as lone
// surrogates (\uD800) are written as three-byte surrogate forms, each
// standing for its one unit, so that the value's units are exactly those of
// the same literal read in UTF-16.
struct Utf8LiteralFault {
    LiteralStop why;
    std::size_t byte;       // where the offending escape or byte starts in the body
    std::size_t codePoint;  // the same place in code points, for a body of valid UTF-8
};
std::optional<std::size_t> ReadUtf8LiteralBody(std::string_view body, std::size_t firstStop, char* value,
                                               Utf8LiteralFault* fault = nullptr);

}  // namespace conversion::detail
