// The reference's name for each kind of fault that FindLiteralError
// reports, so that tests and fuzz targets compare the two the same way.
#pragma once

#include <cstdlib>

#include "conversion/conversion.h"
#include "reference.h"

namespace reference {

inline Fault::Kind FaultKindOf(conversion::LiteralErrorKind kind) {
    using conversion::LiteralErrorKind;
    switch (kind) {
        case LiteralErrorKind::UnescapedQuote: return Fault::Quote;
        case LiteralErrorKind::FinalBackslash: return Fault::FinalBackslash;
        case LiteralErrorKind::BadHexEscape: return Fault::Hex;
        case LiteralErrorKind::BadUnicodeEscape: return Fault::Unicode;
        case LiteralErrorKind::CodePointTooLarge: return Fault::CodePoint;
        case LiteralErrorKind::LineTerminator: return Fault::LineTerminator;
    }
    std::abort();  // a kind added to the core and not here
}

}  // namespace reference
