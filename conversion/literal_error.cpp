#include "conversion/conversion.h"
#include "conversion/string_literal.h"

namespace conversion {

// The body is read by the same reader that reads it inside the scratch
// script. There the body is followed by the closing quote; here its end
// stands for that quote, and a quote that the reader takes for the closing
// one before the end is a bare quote in the body.
std::optional<LiteralError> FindLiteralError(std::u16string_view body) {
    using detail::LiteralStop;
    std::size_t pos = 0;
    std::u16string storage;
    LiteralStop why;
    if (detail::ReadStringLiteral(body, pos, storage, why)) return LiteralError{pos, LiteralErrorKind::UnescapedQuote};
    switch (why) {
        case LiteralStop::NoClosingQuote: return std::nullopt;
        case LiteralStop::FinalBackslash: return LiteralError{pos, LiteralErrorKind::FinalBackslash};
        case LiteralStop::BadHexEscape: return LiteralError{pos, LiteralErrorKind::BadHexEscape};
        case LiteralStop::BadUnicodeEscape: return LiteralError{pos, LiteralErrorKind::BadUnicodeEscape};
        case LiteralStop::CodePointTooLarge: return LiteralError{pos, LiteralErrorKind::CodePointTooLarge};
        case LiteralStop::LineTerminator: return LiteralError{pos, LiteralErrorKind::LineTerminator};
    }
    return std::nullopt;
}

}  // namespace conversion
