// escape() and unescape() on UTF-16 code units.
//
// One fast path: EscapedLength, which measures a text of more than 512
// units before it is escaped, counts eight units at a time with SSE2; its
// plain twin, the loop below it, counts the units left over and, in a build
// without SSE2, all of them. bench/conversion_bench shows the SSE2 count
// paying on the corpora (Encode of the 1 MB line). Everything else here is
// plain code: table lookups and word-sized stores.
//
// Both are tested: `conversion_portable` is this core built with
// QUILLBECK_NO_SSE2, and every core test runs against it as well (ctest
// names "portable.*"), the random lines against V8 and the plain reference
// in tests/reference/ included.
#include "conversion/escape.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "conversion/escape_alphabet.h"
#include "conversion/unit_scan.h"

namespace conversion::detail {
namespace {

constexpr char16_t kHexDigits[] = u"0123456789ABCDEF";

// Four units packed so that storing the word writes them in order.
constexpr std::uint64_t PackUnits(char16_t a, char16_t b, char16_t c, char16_t d) {
    const std::uint64_t first = a, second = b, third = c, fourth = d;
    if constexpr (std::endian::native == std::endian::little)
        return first | second << 16 | third << 32 | fourth << 48;
    else
        return first << 48 | second << 32 | third << 16 | fourth;
}

// Units from 256 up become "%uXXXX"; each table below has one entry per unit
// below 256 and a last one that stands for all of them.
constexpr std::size_t kWideEntry = 256;
constexpr std::size_t kWideWidth = 6;

// Index into the tables.
constexpr std::size_t EntryOf(char16_t c) { return c < kWideEntry ? c : kWideEntry; }

// How many units escape() writes for each unit.
constexpr std::array<std::uint8_t, kWideEntry + 1> kWidths = [] {
    std::array<std::uint8_t, kWideEntry + 1> table{};
    for (unsigned c = 0; c < kWideEntry; ++c) table[c] = LeftAlone(c) ? 1 : 3;
    table[kWideEntry] = kWideWidth;
    return table;
}();

// What escape() writes for each unit below 256, padded to four units: the
// unit itself or "%XX". The wide entry holds "%u", to which the digits of the
// high byte are added.
constexpr std::array<std::uint64_t, kWideEntry + 1> kHeads = [] {
    std::array<std::uint64_t, kWideEntry + 1> table{};
    for (unsigned c = 0; c < kWideEntry; ++c)
        table[c] = LeftAlone(c) ? PackUnits(static_cast<char16_t>(c), 0, 0, 0)
                                : PackUnits(u'%', kHexDigits[c >> 4], kHexDigits[c & 0xF], 0);
    table[kWideEntry] = PackUnits(u'%', u'u', 0, 0);
    return table;
}();

// The two hex digits of every high byte, packed as the third and fourth unit
// of a head. A unit below 256 has the high byte 0, whose entry is left empty
// so that adding it to a narrow head changes nothing; no wide unit has it.
constexpr std::array<std::uint64_t, 256> kHighDigits = [] {
    std::array<std::uint64_t, 256> table{};
    for (unsigned b = 1; b < 256; ++b) table[b] = PackUnits(0, 0, kHexDigits[b >> 4], kHexDigits[b & 0xF]);
    return table;
}();

// The two hex digits of every low byte, packed as the first two units of a
// stored word.
constexpr std::array<std::uint64_t, 256> kLowDigits = [] {
    std::array<std::uint64_t, 256> table{};
    for (unsigned b = 0; b < 256; ++b) table[b] = PackUnits(kHexDigits[b >> 4], kHexDigits[b & 0xF], 0, 0);
    return table;
}();

// Every unit is stored as eight; a narrower one lets the store run this far
// past its end.
constexpr std::size_t kStoreSlack = 7;

// Value of every hex digit; -1 for anything else (units from 128 up too).
int HexValue(char16_t c) { return c < 128 ? kHexDigitValues[c] : -1; }

}  // namespace

namespace {

// The length of escape(text): every unit takes 3 ("%XX"), a wide unit 3
// more ("%uXXXX"), a unit left alone 2 fewer.
std::size_t EscapedLength(std::u16string_view text) {
    const char16_t* const p = text.data();
    const std::size_t n = text.size();
    std::size_t wide = 0, leftAlone = 0, i = 0;
#ifdef QUILLBECK_SCAN_SSE2
    // Eight units at a time, counted in 16-bit lanes (a matching lane is -1,
    // so subtracting it counts it) that are summed before they can overflow.
    // The units left alone are the ranges * to +, - to 9, @ to Z, a to z, and _.
    const auto inRange = [](__m128i units, char16_t low, char16_t high) {
        const __m128i offset = _mm_sub_epi16(units, _mm_set1_epi16(static_cast<short>(low)));
        const __m128i over = _mm_subs_epu16(offset, _mm_set1_epi16(static_cast<short>(high - low)));
        return _mm_cmpeq_epi16(over, _mm_setzero_si128());
    };
    const auto laneSum = [](__m128i counts) {
        const __m128i pairs = _mm_madd_epi16(counts, _mm_set1_epi16(1));
        alignas(16) std::int32_t sums[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(sums), pairs);
        // Each sum is a count, so never negative.
        return static_cast<std::size_t>(sums[0] + sums[1] + sums[2] + sums[3]);
    };
    constexpr std::size_t kBlocksPerSum = 0x7FFF;
    std::size_t narrow = 0;
    while (i + 8 <= n) {
        __m128i narrowCount = _mm_setzero_si128(), aloneCount = _mm_setzero_si128();
        for (std::size_t blocks = 0; blocks < kBlocksPerSum && i + 8 <= n; ++blocks, i += 8) {
            const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            const __m128i isNarrow = _mm_cmpeq_epi16(_mm_srli_epi16(units, 8), _mm_setzero_si128());
            __m128i alone = _mm_or_si128(inRange(units, u'*', u'+'), inRange(units, u'-', u'9'));
            alone = _mm_or_si128(alone, _mm_or_si128(inRange(units, u'@', u'Z'), inRange(units, u'a', u'z')));
            alone = _mm_or_si128(alone, _mm_cmpeq_epi16(units, _mm_set1_epi16(u'_')));
            narrowCount = _mm_sub_epi16(narrowCount, isNarrow);
            aloneCount = _mm_sub_epi16(aloneCount, alone);
        }
        narrow += laneSum(narrowCount);
        leftAlone += laneSum(aloneCount);
    }
    wide = i - narrow;
#endif
    for (; i < n; ++i) {
        wide += p[i] >= kWideEntry;
        leftAlone += kWidths[EntryOf(p[i])] == 1;
    }
    return 3 * n + 3 * wide - 2 * leftAlone;
}

// Writes escape(text) to `o`, which has room for its length plus
// kStoreSlack; returns the end of what was written.
char16_t* WriteEscaped(std::u16string_view text, char16_t* o) {
    for (const char16_t c : text) {
        const std::size_t entry = EntryOf(c);
        // A wide unit's head is "%u" and its high byte's digits; the low
        // byte's digits follow. A narrow unit's next store overwrites them.
        const std::uint64_t head = kHeads[entry] | kHighDigits[c >> 8];
        std::memcpy(o, &head, sizeof head);
        std::memcpy(o + 4, &kLowDigits[c & 0xFF], sizeof(std::uint64_t));
        o += kWidths[entry];
    }
    return o;
}

// A text up to this long is escaped into room for its longest possible
// escape; a longer one is measured first.
constexpr std::size_t kShortEscapeText = 512;

}  // namespace

std::u16string Escape(std::u16string_view text) {
    if (text.empty()) return {};
    // A short text is written to the stack and copied out at its real length.
    if (text.size() <= kShortEscapeText) {
        char16_t buffer[kShortEscapeText * kWideWidth + kStoreSlack];
        const char16_t* const end = WriteEscaped(text, buffer);
        return std::u16string(buffer, static_cast<std::size_t>(end - buffer));
    }
    const std::size_t length = EscapedLength(text);
    std::u16string out(length + kStoreSlack, u'\0');
    WriteEscaped(text, out.data());
    out.resize(length);
    return out;
}

void AppendEscaped(std::u16string_view text, std::u16string& out) {
    if (text.empty()) return;
    const std::size_t start = out.size();
    const std::size_t room = text.size() <= kShortEscapeText ? text.size() * kWideWidth : EscapedLength(text);
    out.resize(start + room + kStoreSlack);
    const char16_t* const end = WriteEscaped(text, out.data() + start);
    out.resize(static_cast<std::size_t>(end - out.data()));
}

namespace {

// Writes unescape(text) to `o`, which has room for text.size() units (the
// result is never longer); returns the end of what was written.
char16_t* WriteUnescaped(std::u16string_view text, char16_t* o) {
    const char16_t* p = text.data();
    const char16_t* const end = p + text.size();
    while (p < end) {
        if (*p == u'%') {
            const std::size_t left = static_cast<std::size_t>(end - p);
            if (left >= 6 && p[1] == u'u') {
                const int a = HexValue(p[2]), b = HexValue(p[3]), c = HexValue(p[4]), d = HexValue(p[5]);
                if ((a | b | c | d) >= 0) {
                    *o++ = static_cast<char16_t>(a << 12 | b << 8 | c << 4 | d);
                    p += 6;
                    continue;
                }
            }
            if (left >= 3) {
                const int a = HexValue(p[1]), b = HexValue(p[2]);
                if ((a | b) >= 0) {
                    *o++ = static_cast<char16_t>(a << 4 | b);
                    p += 3;
                    continue;
                }
            }
        }
        *o++ = *p++;
    }
    return o;
}

}  // namespace

std::u16string Unescape(std::u16string_view text) {
    if (text.find(u'%') == std::u16string_view::npos) return std::u16string(text);

    // A short text is written to the stack and copied out at its exact
    // length; a long one in place, then trimmed.
    constexpr std::size_t kShortText = 2048;
    if (text.size() <= kShortText) {
        char16_t buffer[kShortText];
        const char16_t* const end = WriteUnescaped(text, buffer);
        return std::u16string(buffer, static_cast<std::size_t>(end - buffer));
    }
    std::u16string out(text.size(), u'\0');
    out.resize(static_cast<std::size_t>(WriteUnescaped(text, out.data()) - out.data()));
    out.shrink_to_fit();
    return out;
}

void AppendUnescaped(std::u16string_view text, std::u16string& out) {
    if (text.find(u'%') == std::u16string_view::npos) {
        out.append(text);
        return;
    }
    const std::size_t start = out.size();
    out.resize(start + text.size());
    out.resize(static_cast<std::size_t>(WriteUnescaped(text, out.data() + start) - out.data()));
}

}  // namespace conversion::detail
