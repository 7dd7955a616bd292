// UTF-8 to UTF-16, strict: the decoder the command line read its input
// with before it converted UTF-8 straight to UTF-8. conversion_bench takes
// UTF-8 lines through the UTF-16 conversions with it, as the command line
// did, to compare that way with the UTF-8 conversions.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace bench {

struct Utf8Decoded {
    std::size_t units = 0;                // UTF-16 units written
    std::optional<std::size_t> invalidAt;  // offset of the first invalid sequence
};

// Writes the UTF-16 form of `bytes` to `out`, which has room for
// bytes.size() units (UTF-16 never needs more units than UTF-8 has bytes).
// Stops at the first byte that starts no valid sequence: a stray
// continuation byte, an overlong form, an encoded surrogate, a code point
// above U+10FFFF or a sequence cut short.
Utf8Decoded DecodeUtf8(std::string_view bytes, char16_t* out);

}  // namespace bench
