// Finding the next of a few given units in UTF-16 text, several units at a
// time: eight with SSE2, four in a 64-bit word elsewhere.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define QUILLBECK_SCAN_SSE2 1
#endif

namespace conversion::detail {

// Index of the first unit at or after `from` that is one of `Stops`, or
// text.size().
template <char16_t... Stops>
std::size_t FindAnyOf(std::u16string_view text, std::size_t from) {
    const char16_t* const p = text.data();
    const std::size_t n = text.size();
    std::size_t i = from;
#ifdef QUILLBECK_SCAN_SSE2
    for (; i + 8 <= n; i += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        __m128i hits = _mm_setzero_si128();
        ((hits = _mm_or_si128(hits, _mm_cmpeq_epi16(units, _mm_set1_epi16(static_cast<short>(Stops))))), ...);
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
        if (mask != 0) return i + static_cast<std::size_t>(std::countr_zero(mask)) / 2;
    }
#else
    // A lane's top bit is set where it may equal the unit; a lane above a
    // true match may be flagged too (borrows carry upward), so a flagged
    // word is checked unit by unit below.
    constexpr std::uint64_t kEveryLane = 0x0001000100010001ULL;
    constexpr std::uint64_t kLaneTops = 0x8000800080008000ULL;
    const auto mayEqual = [](std::uint64_t word, char16_t unit) {
        const std::uint64_t diff = word ^ (kEveryLane * unit);
        return (diff - kEveryLane) & ~diff & kLaneTops;
    };
    for (; i + 4 <= n; i += 4) {
        std::uint64_t word;
        std::memcpy(&word, p + i, sizeof word);
        if ((mayEqual(word, Stops) | ...) != 0) break;
    }
#endif
    for (; i < n; ++i)
        if (((p[i] == Stops) || ...)) return i;
    return n;
}

// The next double quote or backslash.
inline std::size_t FindQuoteOrBackslash(std::u16string_view text, std::size_t from) {
    return FindAnyOf<u'"', u'\\'>(text, from);
}

// The next unit that ends a plain run inside a string literal: a double
// quote, a backslash, CR or LF.
inline std::size_t FindLiteralStop(std::u16string_view text, std::size_t from) {
    return FindAnyOf<u'"', u'\\', u'\r', u'\n'>(text, from);
}

}  // namespace conversion::detail
