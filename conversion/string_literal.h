// Reading the body of a double-quoted JavaScript string literal.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace conversion::detail {

// Reads a double-quoted string literal the way ECMAScript 2024 reads one in
// non-strict code (which is what V8 does), starting at `pos`, the unit just
// after the opening quote.
//
// On success returns the literal's value and leaves `pos` on the closing
// quote. The value is a view into `source` when the literal holds no escape,
// otherwise into `storage`, which is overwritten. Returns nothing when the
// literal is a syntax error: a bare CR or LF, an escape the grammar rejects,
// or no closing quote.
std::optional<std::u16string_view> ReadStringLiteral(std::u16string_view source, std::size_t& pos,
                                                     std::u16string& storage);

}  // namespace conversion::detail
