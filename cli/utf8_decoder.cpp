/*
 * Decodes in one pass, a sequence per turn of the loop: the lead byte picks the length and the
 * range allowed for the second byte. Units go straight into the caller's buffer, and nothing is
 * kept between calls. A sequence is checked whole before it is written, so on failure the output
 * holds exactly the text before the reported offset.
 */
#include "utf8_decoder.h"

#include <cstdint>
#include <cstring>

namespace cli {
namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

Utf8Decoded DecodeUtf8(std::string_view bytes, char16_t* out) {
    const auto* const begin = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* p = begin;
    const unsigned char* const end = begin + bytes.size();
    char16_t* o = out;
    const auto done = [&](std::optional<std::size_t> invalidAt) {
        return Utf8Decoded{static_cast<std::size_t>(o - out), invalidAt};
    };
    while (p < end) {
        const unsigned lead = *p;
        if (lead < 0x80) {
            // Runs of ASCII eight bytes at a time.
            std::uint64_t block;
            // The length test comes first, so the copy stays within the input; memcpy allows for
            // an unaligned p. If any of the eight has its top bit set, only the first is taken
            // singly.
            if (end - p >= 8 && (std::memcpy(&block, p, sizeof block), (block & 0x8080808080808080ULL) == 0)) {
                for (int k = 0; k < 8; ++k) o[k] = p[k];
                p += 8;
                o += 8;
            } else {
                *o++ = static_cast<char16_t>(lead);
                p += 1;
            }
            continue;
        }
        const std::size_t left = static_cast<std::size_t>(end - p);
        // p moves only past accepted sequences, so this is the lead byte's offset even when a
        // later byte is at fault.
        const auto invalid = [&] { return done(static_cast<std::size_t>(p - begin)); };
        if (lead < 0xC2) {  // a continuation byte, or the lead of an overlong pair
            return invalid();
        } else if (lead < 0xE0) {
            if (left < 2 || !IsContinuation(p[1])) return invalid();
            *o++ = static_cast<char16_t>(((lead & 0x1F) << 6) | (p[1] & 0x3F));
            p += 2;
        } else if (lead < 0xF0) {
            // E0 needs A0..BF after it (not overlong), ED 80..9F (no surrogates).
            const unsigned low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
            // The range also proves p[1] a continuation byte. E4 B8 AD gives 0x4000 | 0xE00 | 0x2D
            // = 0x4E2D.
            if (left < 3 || p[1] < low || p[1] > high || !IsContinuation(p[2])) return invalid();
            *o++ = static_cast<char16_t>(((lead & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
            p += 3;
        } else if (lead < 0xF5) {
            // F0 needs 90..BF after it (not overlong), F4 80..8F (not above U+10FFFF).
            const unsigned low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
            if (left < 4 || p[1] < low || p[1] > high || !IsContinuation(p[2]) || !IsContinuation(p[3]))
                return invalid();
            // F0 9F 98 80 gives 0x1F600; less 0x10000 that is 0xF600, split into D83D and DE00.
            const std::uint32_t codePoint =
                ((lead & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
            *o++ = static_cast<char16_t>(0xD800 + ((codePoint - 0x10000) >> 10));
            *o++ = static_cast<char16_t>(0xDC00 + ((codePoint - 0x10000) & 0x3FF));
            p += 4;
        } else {  // F5..FF start no sequence
            return invalid();
        }
    }
    return done(std::nullopt);
}

}  // namespace cli
