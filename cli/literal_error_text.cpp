/*
 * Turns each kind of literal error into a fixed phrase for the warning; the views point at string
 * literals, so they stay valid throughout the run.
 */
#include "literal_error_text.h"

namespace cli {

std::string_view LiteralErrorReason(conversion::LiteralErrorKind kind) {
    using conversion::LiteralErrorKind;
    // Without a default label, compilers that check enum switches can report a kind that has no
    // text.
    switch (kind) {
        case LiteralErrorKind::UnescapedQuote: return "\" must be escaped as \\\"";
        case LiteralErrorKind::FinalBackslash: return "\\ at the end of the line must be escaped as \\\\";
        case LiteralErrorKind::BadHexEscape: return "\\x must be followed by two hex digits";
        case LiteralErrorKind::BadUnicodeEscape: return "\\u must be followed by four hex digits or {hex digits}";
        case LiteralErrorKind::CodePointTooLarge: return "\\u{...} names a code point above 10FFFF";
        case LiteralErrorKind::LineTerminator: return "a CR inside a line must be written \\r";
    }
    // Reached only by a value that matches no case.
    return "no valid string literal body";
}

}  // namespace cli
