// UTF-16 to UTF-8 for the tests of the UTF-8 conversions, written out
// plainly and sharing no code with the core.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace test_text {

inline void AppendUtf8(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

struct Utf8Text {
    std::string bytes;
    // Where the first lone surrogate's bytes start: a lone surrogate is
    // written in its three-byte form, which is no valid UTF-8.
    std::optional<std::size_t> firstLoneSurrogateAt;
    std::optional<char16_t> firstLoneSurrogate;
};

inline Utf8Text ToUtf8(std::u16string_view text) {
    Utf8Text out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        const bool high = c >= 0xD800 && c <= 0xDBFF;
        if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            AppendUtf8(0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[++i] - 0xDC00u), out.bytes);
            continue;
        }
        if (c >= 0xD800 && c <= 0xDFFF && !out.firstLoneSurrogateAt) {
            out.firstLoneSurrogateAt = out.bytes.size();
            out.firstLoneSurrogate = c;
        }
        AppendUtf8(c, out.bytes);
    }
    return out;
}

}  // namespace test_text
