// What escape() and unescape() are made of, shared by the kernels for
// UTF-16 and for UTF-8 (and its AVX-512 windows), which build their tables
// from it: the ASCII characters that escape() leaves as they are, and the
// hex digits of the groups (HexDigitValue, and kHexDigitValues as a table).
#pragma once

#include <array>
#include <cstdint>

namespace conversion::detail {

// Letters, digits and @*_+-./ stand for themselves; every other character
// becomes a group.
constexpr bool LeftAlone(unsigned c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '@' || c == '*' ||
           c == '_' || c == '+' || c == '-' || c == '.' || c == '/';
}

// The value of the hex digit `c` (either case), or -1 when it is none.
constexpr int HexDigitValue(unsigned c) {
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
    return -1;
}

// HexDigitValue of every byte, for the loops that look one up per byte.
inline constexpr std::array<std::int8_t, 256> kHexDigitValues = [] {
    std::array<std::int8_t, 256> table{};
    for (unsigned c = 0; c < table.size(); ++c) table[c] = static_cast<std::int8_t>(HexDigitValue(c));
    return table;
}();

}  // namespace conversion::detail
