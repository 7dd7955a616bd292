// UTF-8 to UTF-16, strict: the decoder the command line reads its input
// with. It is a few times faster than Qt's on Chinese text, which makes
// whole runs of the command line somewhat faster (README, bench/compare_cli),
// and it also says where the input stops being valid.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace cli {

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

}  // namespace cli
