// Where a text stops being valid UTF-8: the slow path that only runs on a
// line already known to be invalid, to name the byte.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace cli {

// The offset of the first byte that starts no valid UTF-8 sequence
// (surrogates, overlong forms and cut sequences included), or nothing when
// all of `text` is valid.
std::optional<std::size_t> FirstInvalidUtf8(std::string_view text);

}  // namespace cli
