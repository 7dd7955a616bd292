// Comparing, finding and replacing units in UTF-16 text, and finding
// bytes in UTF-8 text (FindAnyByteOf, plain code).
//
// One fast path is left here: FindAnyOf, behind the literal scans, looks at
// eight units at a time with SSE2; its plain twin beside it (under #else)
// looks at four in a 64-bit word and is what builds without SSE2. The SSE2
// path stays because bench/conversion_bench shows it paying on the corpora
// (Decode and Encode of the 1 MB line, Encode of the mixed lines).
// SameUnits and ReplaceUnit had SSE2 paths too, which paid too little on the
// corpora to keep (README, Performance): they are plain code, which the
// compiler vectorizes where it can.
//
// Both twins are tested: `conversion_portable` is this core built with
// QUILLBECK_NO_SSE2, and every core test runs against it as well (ctest
// names "portable.*"), the random lines against V8 and the plain reference
// in tests/reference/ included.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// QUILLBECK_NO_SSE2 builds the portable paths alone, so that tests can run them.
#if (defined(__SSE2__) || defined(_M_X64)) && !defined(QUILLBECK_NO_SSE2)
#include <emmintrin.h>
#define QUILLBECK_SCAN_SSE2 1
#endif

// The scans run once or twice on every line, mostly finding their stop in
// the first block: a call costs about as much as the scan.
#if defined(__GNUC__)
#define QUILLBECK_ALWAYS_INLINE [[gnu::always_inline]] inline
#else
#define QUILLBECK_ALWAYS_INLINE inline
#endif

namespace conversion::detail {

// Whole-text equality: char_traits<char16_t>::compare walks one unit at a
// time. Long texts go to memcmp, which uses the widest vectors the machine
// has; short ones, such as the expression and the start of a scratch script,
// are compared here four units to a word, since memcmp's call would cost as
// much.
QUILLBECK_ALWAYS_INLINE bool SameUnits(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    const std::size_t n = a.size();
    const char16_t* const p = a.data();
    const char16_t* const q = b.data();
    if (n > 32) return std::memcmp(p, q, n * sizeof(char16_t)) == 0;
    if (n < 4) {
        for (std::size_t i = 0; i < n; ++i)
            if (p[i] != q[i]) return false;
        return true;
    }
    const auto word = [](const char16_t* at) {
        std::uint64_t w;
        std::memcpy(&w, at, sizeof w);
        return w;
    };
    std::uint64_t difference = word(p + n - 4) ^ word(q + n - 4);
    for (std::size_t i = 0; i + 4 <= n; i += 4) difference |= word(p + i) ^ word(q + i);
    return difference == 0;
}

// Index of the first unit at or after `from` that is one of `Stops`, or
// text.size().
template <char16_t... Stops>
QUILLBECK_ALWAYS_INLINE std::size_t FindAnyOf(std::u16string_view text, std::size_t from) {
    const char16_t* const p = text.data();
    const std::size_t n = text.size();
    std::size_t i = from;
#ifdef QUILLBECK_SCAN_SSE2
    // Two mask bits for every unit of the eight at `block` that is a stop.
    const auto stopBits = [](const char16_t* block) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
        __m128i hits = _mm_setzero_si128();
        ((hits = _mm_or_si128(hits, _mm_cmpeq_epi16(units, _mm_set1_epi16(static_cast<short>(Stops))))), ...);
        return static_cast<unsigned>(_mm_movemask_epi8(hits));
    };
    if (n >= 8) {
        for (; i + 8 <= n; i += 8) {
            const unsigned bits = stopBits(p + i);
            if (bits != 0) return i + static_cast<std::size_t>(std::countr_zero(bits)) / 2;
        }
        if (i >= n) return n;
        // The last few units: the last eight, less those already looked at;
        // a unit-by-unit loop here would mispredict its exit on every line.
        const std::size_t seen = i - (n - 8);
        const unsigned bits = stopBits(p + n - 8) >> (2 * seen);
        return bits != 0 ? i + static_cast<std::size_t>(std::countr_zero(bits)) / 2 : n;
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

// Index of the first byte at or after `from` that is one of `Stops`, or
// bytes.size(): FindAnyOf for UTF-8 text, whose stops are all ASCII and so
// never a part of a longer sequence. Eight bytes to a word; an SSE2 twin
// did not pay its keep (README, Performance; conversion_bench Utf8InPieces).
template <char... Stops>
QUILLBECK_ALWAYS_INLINE std::size_t FindAnyByteOf(std::string_view bytes, std::size_t from) {
    const char* const p = bytes.data();
    const std::size_t n = bytes.size();
    std::size_t i = from;
    // A byte's top bit is set where it may equal the stop, as in FindAnyOf's
    // plain twin.
    constexpr std::uint64_t kEveryByte = 0x0101010101010101ULL;
    constexpr std::uint64_t kByteTops = 0x8080808080808080ULL;
    const auto mayEqual = [](std::uint64_t word, char stop) {
        const std::uint64_t diff = word ^ (kEveryByte * static_cast<unsigned char>(stop));
        return (diff - kEveryByte) & ~diff & kByteTops;
    };
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, sizeof word);
        if ((mayEqual(word, Stops) | ...) != 0) break;
    }
    for (; i < n; ++i)
        if (((p[i] == Stops) || ...)) return i;
    return n;
}

// The next byte of UTF-8 text that ends a plain run inside a string
// literal: a double quote, a backslash, CR or LF.
inline std::size_t FindLiteralStop(std::string_view bytes, std::size_t from) {
    return FindAnyByteOf<'"', '\\', '\r', '\n'>(bytes, from);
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

// Replaces every `from` in `text` with `to`. A select rather than a
// conditional store, so that the compiler can vectorize the loop.
inline void ReplaceUnit(char16_t* text, std::size_t n, char16_t from, char16_t to) {
    for (std::size_t i = 0; i < n; ++i) text[i] = text[i] == from ? to : text[i];
}

}  // namespace conversion::detail
