// Reading the body of a double-quoted JavaScript string literal.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "conversion/unit_scan.h"

namespace conversion::detail {

// Why a literal could not be read. A literal that reaches the end of the
// source unclosed stops with NoClosingQuote, unless its last unit is a
// backslash with nothing left for it to escape (FinalBackslash).
enum class LiteralStop : unsigned char {
    NoClosingQuote,
    FinalBackslash,
    BadHexEscape,
    BadUnicodeEscape,
    CodePointTooLarge,
    LineTerminator,
};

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

}  // namespace conversion::detail
