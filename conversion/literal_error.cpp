#include "conversion/conversion.h"
#include "conversion/string_literal.h"
#include "conversion/utf8_lines.h"

namespace conversion {
namespace detail {

LiteralErrorKind ErrorKindOf(LiteralStop why) {
    switch (why) {
        case LiteralStop::FinalBackslash: return LiteralErrorKind::FinalBackslash;
        case LiteralStop::BadHexEscape: return LiteralErrorKind::BadHexEscape;
        case LiteralStop::BadUnicodeEscape: return LiteralErrorKind::BadUnicodeEscape;
        case LiteralStop::CodePointTooLarge: return LiteralErrorKind::CodePointTooLarge;
        case LiteralStop::LineTerminator: return LiteralErrorKind::LineTerminator;
        case LiteralStop::BareQuote:
        case LiteralStop::NoClosingQuote: break;
    }
    return LiteralErrorKind::UnescapedQuote;
}

}  // namespace detail

// The body is read by the same reader that reads it inside the scratch
// script. There the body is followed by the closing quote; here its end
// stands for that quote, and a quote that the reader takes for the closing
// one before the end is a bare quote in the body.
std::optional<LiteralError> FindLiteralError(std::u16string_view body) {
    std::size_t pos = 0;
    std::u16string storage;
    detail::LiteralStop why;
    if (detail::ReadStringLiteral(body, pos, storage, why)) return LiteralError{pos, LiteralErrorKind::UnescapedQuote};
    if (why == detail::LiteralStop::NoClosingQuote) return std::nullopt;
    return LiteralError{pos, detail::ErrorKindOf(why)};
}

std::optional<Utf8LiteralError> FindUtf8LiteralError(std::string_view line) {
    const std::size_t firstStop = detail::FindLiteralStop(line, 0);
    if (firstStop == line.size()) return std::nullopt;
    std::string value(line.size(), '\0');
    detail::Utf8LiteralFault fault{};
    if (detail::ReadUtf8LiteralBody(line, firstStop, value.data(), &fault)) return std::nullopt;
    return Utf8LiteralError{fault.byte, fault.codePoint, detail::ErrorKindOf(fault.why)};
}

}  // namespace conversion
