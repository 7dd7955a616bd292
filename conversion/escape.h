// JavaScript's global escape() and unescape() on UTF-16 code units.
#pragma once

#include <string>
#include <string_view>

namespace conversion::detail {

// escape(): A-Z a-z 0-9 @ * _ + - . / stay; other units below 256 become
// %XX, the rest %uXXXX, with uppercase hex digits.
std::u16string Escape(std::u16string_view text);

// unescape(): %uXXXX (lowercase u) and %XX become the unit they name, hex
// digits in either case; everything else, a stray '%' included, stays.
std::u16string Unescape(std::u16string_view text);

// The same, appending the result to `out`: for results kept one after
// another in one text.
void AppendEscaped(std::u16string_view text, std::u16string& out);
void AppendUnescaped(std::u16string_view text, std::u16string& out);

}  // namespace conversion::detail
