// What the command line says about a line that is no valid literal body.
#pragma once

#include <string_view>

#include "conversion/conversion.h"

namespace cli {

// Why the line is invalid, in a few words: "\x must be followed by two hex
// digits".
std::string_view LiteralErrorReason(conversion::LiteralErrorKind kind);

}  // namespace cli
