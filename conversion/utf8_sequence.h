// Telling valid UTF-8 apart, one sequence at a time, and writing one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace conversion::detail {

// The length of the valid UTF-8 sequence at `p`, or 0 when none starts
// there: a stray continuation byte, an overlong form, an encoded surrogate,
// a code point above U+10FFFF, or a sequence cut short by `end`. Always
// inlined: the kernels built for other instruction sets call it, and an
// out-of-line copy built with their flags must not be shared with the
// plain code (the linker keeps one copy of an inline function).
[[gnu::always_inline]] inline std::size_t Utf8SequenceLength(const unsigned char* p, const unsigned char* end) {
    const unsigned lead = p[0];
    if (lead < 0x80) return 1;
    const auto left = static_cast<std::size_t>(end - p);
    const auto continues = [&](std::size_t k, unsigned low = 0x80, unsigned high = 0xBF) {
        return p[k] >= low && p[k] <= high;
    };
    if (lead < 0xC2) return 0;  // a continuation byte, or the lead of an overlong pair
    if (lead < 0xE0) return left >= 2 && continues(1) ? 2 : 0;
    if (lead < 0xF0) {
        // E0 needs A0..BF after it (not overlong), ED 80..9F (no surrogate).
        const unsigned low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
        return left >= 3 && continues(1, low, high) && continues(2) ? 3 : 0;
    }
    if (lead < 0xF5) {
        // F0 needs 90..BF after it (not overlong), F4 80..8F (not above U+10FFFF).
        const unsigned low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
        return left >= 4 && continues(1, low, high) && continues(2) && continues(3) ? 4 : 0;
    }
    return 0;  // F5..FF start no sequence
}

// Writes the code point `cp` as UTF-8 at `o` (a surrogate unit in its
// three-byte form, as a literal's value may hold it); returns the end.
// Always inlined, for the same reason as Utf8SequenceLength.
[[gnu::always_inline]] inline char* WriteUtf8(char32_t cp, char* o) {
    if (cp < 0x80) {
        *o++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *o++ = static_cast<char>(0xC0 | (cp >> 6));
        *o++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *o++ = static_cast<char>(0xE0 | (cp >> 12));
        *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *o++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *o++ = static_cast<char>(0xF0 | (cp >> 18));
        *o++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *o++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return o;
}

// The offset of the first invalid sequence of `text` at or after `from`
// (a sequence boundary), or text.size() when there is none.
inline std::size_t FindInvalidUtf8(std::string_view text, std::size_t from) {
    const auto* const begin = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = begin + text.size();
    const unsigned char* p = begin + from;
    while (p < end) {
        // ASCII eight bytes at a time.
        while (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, sizeof word);
            if ((word & 0x8080808080808080ULL) != 0) break;
            p += 8;
        }
        // The few ASCII bytes between runs of other characters, as in text
        // that mixes words with CJK, without the sequence check below.
        while (p < end && *p < 0x80) ++p;
        // Runs of three-byte characters with one test each, as in escape().
        while (end - p >= 3) {
            const std::uint32_t three = p[0] | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16;
            const std::uint32_t top = (three & 0x0F) << 12 | (three & 0x2000) >> 2;  // the unit's top five bits
            if ((three & 0xC0C0F0) != 0x8080E0 || top == 0 || top == 0xD800) break;
            p += 3;
        }
        if (p == end) break;
        const std::size_t length = Utf8SequenceLength(p, end);
        if (length == 0) return static_cast<std::size_t>(p - begin);
        p += length;
    }
    return text.size();
}

}  // namespace conversion::detail
