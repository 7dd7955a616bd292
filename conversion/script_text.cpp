/*
 * Hands out the fixed function texts as views into string literals, so they never dangle.
 */
#include "conversion/script_text.h"

#include "conversion/conversion.h"

namespace conversion {

std::u16string_view EscapeFunctionText() { return detail::kEscapeFunction; }

std::u16string_view UnescapeFunctionText() { return detail::kUnescapeFunction; }

}  // namespace conversion
