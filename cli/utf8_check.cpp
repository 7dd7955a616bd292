#include "utf8_check.h"

#include <iconv.h>

#include <array>
#include <cerrno>

namespace cli {

std::optional<std::size_t> FirstInvalidUtf8(std::string_view text) {
    // glibc's iconv stops at the first invalid or cut sequence and leaves the
    // input pointer on it.
    const iconv_t converter = ::iconv_open("UTF-16LE", "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::array<char, 4096> scratch;
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    std::optional<std::size_t> invalidAt;
    while (inLeft > 0) {
        char* out = scratch.data();
        std::size_t outLeft = scratch.size();
        if (::iconv(converter, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1)) break;
        if (errno == E2BIG) continue;
        invalidAt = static_cast<std::size_t>(in - text.data());  // EILSEQ or EINVAL
        break;
    }
    ::iconv_close(converter);
    return invalidAt;
}

}  // namespace cli
