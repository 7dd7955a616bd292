#include "utf8_decoder.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) && !defined(QUILLBECK_NO_SSE2)
#include <emmintrin.h>
#endif

namespace bench {
namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Whether a code point taken from a three-byte form belongs in one: below
// U+0800 is overlong, and D800..DFFF is an encoded surrogate.
bool IsThreeByteCodePoint(std::uint32_t codePoint) {
    const std::uint32_t top = codePoint & 0xF800;
    return top != 0 && top != 0xD800;
}

#if defined(__SSE2__) && !defined(QUILLBECK_NO_SSE2)
constexpr std::ptrdiff_t kAsciiBlock = 16;

// Widens the sixteen bytes at `p` to `o` and tells how many of them, in
// order, are ASCII before the first that is not.
std::size_t WidenAsciiBlock(const unsigned char* p, char16_t* o) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i zero = _mm_setzero_si128();
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi8(bytes, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 8), _mm_unpackhi_epi8(bytes, zero));
    const auto high = static_cast<unsigned>(_mm_movemask_epi8(bytes));
    return high == 0 ? 16 : static_cast<std::size_t>(std::countr_zero(high));
}
#else
constexpr std::ptrdiff_t kAsciiBlock = 8;

std::size_t WidenAsciiBlock(const unsigned char* p, char16_t* o) {
    for (int k = 0; k < 8; ++k) o[k] = p[k];
    std::uint64_t block;
    std::memcpy(&block, p, sizeof block);
    const std::uint64_t high = block & 0x8080808080808080ULL;
    if (high == 0) return 8;
    if constexpr (std::endian::native == std::endian::little) return static_cast<std::size_t>(std::countr_zero(high)) / 8;
    return static_cast<std::size_t>(std::countl_zero(high)) / 8;
}
#endif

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
        if (*p < 0x80) {
            // ASCII a block at a time: the whole block is widened, and as
            // many units kept as it has ASCII bytes first. The others are
            // overwritten later or lie past the end: `o` never runs ahead of
            // `p`, so a block's units fit.
            if (end - p >= kAsciiBlock) {
                const std::size_t ascii = WidenAsciiBlock(p, o);
                p += ascii;
                o += ascii;
            } else {
                *o++ = static_cast<char16_t>(*p);
                p += 1;
            }
            continue;
        }
        // Runs of three-byte sequences, most of CJK text: one test finds the
        // E0..EF lead and the two continuation bytes, and the code point
        // tells the bad forms.
        if constexpr (std::endian::native == std::endian::little) {
            // Two at a time while there are: half the loop's overhead.
            while (end - p >= 8) {
                std::uint64_t six;
                std::memcpy(&six, p, sizeof six);
                if ((six & 0xC0C0F0C0C0F0) != 0x8080E08080E0) break;
                const auto first = static_cast<std::uint32_t>(((six & 0x0F) << 12) | ((six >> 2) & 0xFC0) |
                                                              ((six >> 16) & 0x3F));
                const auto second = static_cast<std::uint32_t>(((six >> 12) & 0xF000) | ((six >> 26) & 0xFC0) |
                                                               ((six >> 40) & 0x3F));
                if (!IsThreeByteCodePoint(first) || !IsThreeByteCodePoint(second)) break;
                o[0] = static_cast<char16_t>(first);
                o[1] = static_cast<char16_t>(second);
                o += 2;
                p += 6;
            }
        }
        while (end - p >= 3) {
            const std::uint32_t three = p[0] | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16);
            if ((three & 0xC0C0F0) != 0x8080E0) break;
            const std::uint32_t codePoint = ((three & 0x0F) << 12) | ((three >> 2) & 0xFC0) | ((three >> 16) & 0x3F);
            if (!IsThreeByteCodePoint(codePoint)) break;
            *o++ = static_cast<char16_t>(codePoint);
            p += 3;
        }
        if (p == end || *p < 0x80) continue;
        const unsigned lead = *p;
        const std::size_t left = static_cast<std::size_t>(end - p);
        const auto invalid = [&] { return done(static_cast<std::size_t>(p - begin)); };
        if (lead >= 0xE0 && lead < 0xF0) {
            return invalid();  // the run above took every valid three-byte form
        } else if (lead < 0xC2) {  // a continuation byte, or the lead of an overlong pair
            return invalid();
        } else if (lead < 0xE0) {
            if (left < 2 || !IsContinuation(p[1])) return invalid();
            *o++ = static_cast<char16_t>(((lead & 0x1F) << 6) | (p[1] & 0x3F));
            p += 2;
        } else if (lead < 0xF5) {
            // F0 needs 90..BF after it (not overlong), F4 80..8F (not above U+10FFFF).
            const unsigned low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
            if (left < 4 || p[1] < low || p[1] > high || !IsContinuation(p[2]) || !IsContinuation(p[3]))
                return invalid();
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

}  // namespace bench
