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

// UTF-8 to UTF-16, strict, one code point at a time straight from the
// table of well-formed byte sequences: the reference that the core's
// validation is compared with.
struct DecodedUtf8 {
    std::u16string text;
    std::optional<std::size_t> invalidAt;  // where the first ill-formed sequence starts
};

inline DecodedUtf8 DecodeUtf8(std::string_view bytes) {
    DecodedUtf8 out;
    std::size_t i = 0;
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    while (i < bytes.size()) {
        const unsigned b0 = byte(i);
        // The sequence length and the range of its second byte.
        std::size_t length = 0;
        unsigned low = 0x80, high = 0xBF;
        if (b0 <= 0x7F) length = 1;
        else if (b0 >= 0xC2 && b0 <= 0xDF) length = 2;
        else if (b0 == 0xE0) length = 3, low = 0xA0;
        else if (b0 >= 0xE1 && b0 <= 0xEC) length = 3;
        else if (b0 == 0xED) length = 3, high = 0x9F;
        else if (b0 >= 0xEE && b0 <= 0xEF) length = 3;
        else if (b0 == 0xF0) length = 4, low = 0x90;
        else if (b0 >= 0xF1 && b0 <= 0xF3) length = 4;
        else if (b0 == 0xF4) length = 4, high = 0x8F;
        bool wellFormed = length != 0 && i + length <= bytes.size();
        for (std::size_t k = 1; wellFormed && k < length; ++k) {
            const unsigned b = byte(i + k);
            wellFormed = k == 1 ? b >= low && b <= high : b >= 0x80 && b <= 0xBF;
        }
        if (!wellFormed) {
            out.invalidAt = i;
            return out;
        }
        char32_t c = length == 1 ? b0 : length == 2 ? b0 & 0x1F : length == 3 ? b0 & 0x0F : b0 & 0x07;
        for (std::size_t k = 1; k < length; ++k) c = c << 6 | (byte(i + k) & 0x3F);
        if (c >= 0x10000) {
            out.text += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out.text += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out.text += static_cast<char16_t>(c);
        }
        i += length;
    }
    return out;
}

}  // namespace test_text
