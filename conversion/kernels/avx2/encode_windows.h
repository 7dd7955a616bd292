// escape() of UTF-8 text 32 bytes at a time with AVX2: the AVX2 kernel's
// escape windows (kHasEscapeWindows, EscapeWindows) for the shared loop
// (generic/utf8_escape_kernel.h), included by avx2_kernel.cpp inside its
// namespace.
//
// Why they exist: CJK text mixes runs of three-byte characters with plain
// words every few characters; a loop that takes one kind of run at a time
// mispredicts a branch at nearly every change of kind. A window converted
// whole has no branch per character: ASCII (left alone or "%XX"),
// two-byte characters and three-byte ones other than the overlong and
// surrogate forms are all made at once, through LFs when run through lines.
//
// AVX2 has no byte compress. Each input byte writes one, two or three
// bytes (its "first", "second" and "third"); they are interleaved into one
// four-byte word per input byte, and each group of four words (one 128-bit
// register) is packed by one byte shuffle, whose pattern a table gives by
// which of the four bytes write a second and a third byte. Each group is
// stored whole, 16 bytes, where the output of the bytes before it ends.
//
// Measured against the AVX2 kernel before them (no escape windows; runs of
// three-byte characters ten at a time), bench/conversion_bench, medians of
// 7 in alternating rounds, CPU time, on a shared 2-core Xeon with AVX-512
// and AVX2, load 2-4.5: Utf8/EncodePercent/mixed20k and EncodeBackslash
// 1.4-1.8x, EncodePercent/oneLine1MB 1.25-1.6x, EncodePercent/ascii20k
// 1.4-1.8x (the windows start at ASCII too); the command line's encode on
// one thread, 1.1-1.6x CPU. Most of a window's time goes to the masks and
// the bytes' outputs; the packing, about a fifth. The three-byte runs
// (three_byte_runs.h) are left with what the windows leave: taking them
// out changed nothing measurable.
//
// Its plain twin is the rest of the shared loop, which takes the same text
// where a window stops, and the plain kernel as a whole; the tests run
// every kernel the processor has against the plain one.
//
// Needs, included before it: <array>, <cstddef>, <cstdint>, <immintrin.h>,
// conversion/escape_alphabet.h, conversion/utf8_escape.h. No include guard:
// one file includes it once.

namespace {
namespace escape_window {

using conversion::detail::kEscapedBytesPerByte;
using conversion::detail::kEscapeStoreSlack;
using conversion::detail::LeftAlone;
using conversion::detail::LineTrack;
using conversion::detail::WindowsEnd;

// A window reads this many bytes, and takes at most as many.
inline constexpr unsigned kWindowBytes = 32;

// Group g (input bytes 4g..4g+3) is stored, 16 bytes, after the output of
// the bytes before it, which is at most three bytes each, whether or not
// the window takes them: the last group's store reaches this far. Windows
// run only while kWindowBytes are left before the end of the input given,
// whose room (three bytes a byte, and the slack) holds the stores.
inline constexpr std::size_t kStoreReach = 3 * (kWindowBytes - 4) + 16;
static_assert(kStoreReach <= kWindowBytes * kEscapedBytesPerByte + kEscapeStoreSlack);

// Byte shuffles that pack a group of four words: bit k of the index says
// that byte k writes a second byte, bit k + 4 that it writes a third one.
// Word k's bytes are first, second, third, padding; each word gives its
// first byte and those its bits say, in order; the rest of the 16 bytes
// is zero. A group writes 4 + popcount(index) bytes.
alignas(16) inline constexpr std::array<std::array<std::uint8_t, 16>, 256> kPackPatterns = [] {
    std::array<std::array<std::uint8_t, 16>, 256> table{};
    for (unsigned index = 0; index < table.size(); ++index) {
        unsigned at = 0;
        for (unsigned k = 0; k < 4; ++k) {
            table[index][at++] = static_cast<std::uint8_t>(4 * k);
            if (index >> k & 1) table[index][at++] = static_cast<std::uint8_t>(4 * k + 1);
            if (index >> (k + 4) & 1) table[index][at++] = static_cast<std::uint8_t>(4 * k + 2);
        }
        while (at < 16) table[index][at++] = 0x80;
    }
    return table;
}();

// Which ASCII bytes escape() leaves alone, as bits: bit h of entry l is
// byte 16h + l. Run through lines, an LF is written as it is, as a byte
// left alone.
template <bool LfAlone>
inline constexpr std::array<std::uint8_t, 16> kAloneByLowNibble = [] {
    std::array<std::uint8_t, 16> table{};
    for (unsigned c = 0; c < 128; ++c)
        if (LeftAlone(c) || (LfAlone && c == '\n')) table[c & 0xF] |= static_cast<std::uint8_t>(1u << (c >> 4));
    return table;
}();

// Where a window stopped and the bytes it wrote; run through lines, how
// many LFs it took and where the line after the last of them starts, in
// the window and in its output.
struct Window {
    unsigned read = 0;
    unsigned written = 0;
    bool atSpecial = false;  // `read` is at something the general path takes
    unsigned lineEnds = 0;
    unsigned lineStartRead = 0;
    unsigned lineStartWritten = 0;
};

// Each byte of `v` moved one place on, a zero byte into byte 0.
QUILLBECK_ALWAYS_INLINE __m256i PreviousBytes(__m256i v) {
    return _mm256_alignr_epi8(v, _mm256_permute2x128_si256(v, v, 0x08), 15);
}

QUILLBECK_ALWAYS_INLINE std::uint32_t TopBits(__m256i v) { return static_cast<std::uint32_t>(_mm256_movemask_epi8(v)); }

// Nibble g of `bits` in byte g, for the pack patterns' indices.
QUILLBECK_ALWAYS_INLINE std::uint64_t NibblesToBytes(std::uint32_t bits) {
    std::uint64_t spread = bits;
    spread = (spread | spread << 16) & 0x0000FFFF0000FFFF;
    spread = (spread | spread << 8) & 0x00FF00FF00FF00FF;
    return (spread | spread << 4) & 0x0F0F0F0F0F0F0F0F;
}

// The bytes written for the window's bytes before byte i.
QUILLBECK_ALWAYS_INLINE unsigned WrittenBefore(unsigned i, std::uint32_t writesTwo, std::uint32_t writesThree) {
    return i + static_cast<unsigned>(_mm_popcnt_u32(_bzhi_u32(writesTwo, i)) + _mm_popcnt_u32(_bzhi_u32(writesThree, i)));
}

// escape() of up to 32 bytes at `p` (32 are read) to `o`, where up to
// kStoreReach bytes are stored, with `groupStart` ('%' or '\') before each
// group: ASCII, two-byte characters and three-byte ones other than
// surrogate and overlong forms, up to the first byte the general path must
// take (a four-byte sequence, an invalid byte and, checked, a literal
// stop) or the character the window cuts.
template <bool Checked, bool ThroughLines>
QUILLBECK_ALWAYS_INLINE Window EncodeWindow(const unsigned char* p, char groupStart, char* o) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i low = _mm256_and_si256(bytes, nibble);
    const __m256i high = _mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibble);
    // Bits 6 and 5 of each byte in its top bit, which is what blends and
    // movemasks read.
    const __m256i bit6 = _mm256_slli_epi16(bytes, 1);
    const __m256i bit5 = _mm256_slli_epi16(bytes, 2);

    // The bytes by kind, as bits: bit i for byte i.
    const std::uint32_t top = TopBits(bytes), b6 = TopBits(bit6), b5 = TopBits(bit5),
                        b4 = TopBits(_mm256_slli_epi16(bytes, 3));
    const std::uint32_t ascii = ~top;
    const std::uint32_t continuation = top & ~b6;
    const std::uint32_t leadsOfThree = top & b6 & b5 & ~b4;  // E0..EF
    const std::uint32_t leadsOfTwo = top & b6 & ~b5;         // C0..DF
    // The ASCII bytes written as "%XX".
    const __m256i aloneBits = _mm256_and_si256(
        _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(_mm_loadu_si128(
                                reinterpret_cast<const __m128i*>(kAloneByLowNibble<ThroughLines>.data()))),
                            low),
        _mm256_shuffle_epi8(_mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 4, 8, 16,
                                             32, 64, -128, 0, 0, 0, 0, 0, 0, 0, 0),
                            high));
    const __m256i escapedBytes = _mm256_cmpeq_epi8(aloneBits, _mm256_setzero_si256());
    const std::uint32_t escaped = ascii & TopBits(escapedBytes);
    std::uint32_t stops = 0;
    if constexpr (Checked) {
        __m256i literalStops = _mm256_or_si256(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('"')),
                                               _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\\')));
        literalStops = _mm256_or_si256(literalStops, _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\r')));
        if constexpr (!ThroughLines)
            literalStops = _mm256_or_si256(literalStops, _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\n')));
        stops = TopBits(literalStops);
    }
    // Three-byte characters by their first byte: E0..EF with two
    // continuation bytes, E0 only from A0 (no overlong form), ED only below
    // A0 (no surrogate): bit 5 of the second byte tells.
    const std::uint32_t nextBit5 = b5 >> 1;
    const std::uint32_t e0 = TopBits(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(static_cast<char>(0xE0))));
    const std::uint32_t ed = TopBits(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(static_cast<char>(0xED))));
    const std::uint32_t threes =
        leadsOfThree & continuation >> 1 & continuation >> 2 & ~(e0 & ~nextBit5) & ~(ed & nextBit5);
    // Two-byte characters by their first byte, C2..DF; from C4 on the unit
    // is U+0100 or above and takes a "%uXXXX" group, below a "%XX" one.
    // (Signed compares: C2..DF are above C1 and C3 as signed bytes too.)
    const std::uint32_t fromC2 = TopBits(_mm256_cmpgt_epi8(bytes, _mm256_set1_epi8(static_cast<char>(0xC1))));
    const std::uint32_t fromC4 = TopBits(_mm256_cmpgt_epi8(bytes, _mm256_set1_epi8(static_cast<char>(0xC3))));
    const std::uint32_t pairs = leadsOfTwo & fromC2 & continuation >> 1;
    const std::uint32_t widePairs = pairs & fromC4;

    // Everything the window can take; the first byte that is none of it
    // stops it, and so does a character that the window's end cuts.
    const std::uint32_t takeable = (ascii & ~stops) | threes | threes << 1 | threes << 2 | pairs | pairs << 1;
    const std::uint32_t cut = (leadsOfThree & 0xC0000000u) | (leadsOfTwo & 0x80000000u);
    const std::uint32_t special = ~takeable & ~cut;
    const auto read = static_cast<unsigned>(_tzcnt_u64(std::uint64_t{special | cut} | std::uint64_t{1} << kWindowBytes));
    const std::uint32_t writesTwo = escaped | threes | threes << 2 | widePairs | pairs << 1;
    const std::uint32_t writesThree = escaped | threes | widePairs | widePairs << 1;

    // What each byte writes, from itself and the byte before it, right for
    // every byte the window takes:
    //   ASCII left alone: itself; other ASCII: the group start, its two
    //   hex digits;
    //   a lead: the group start, then 'u' and the unit's first hex digit
    //   (E0..EF: its low four bits; C4..DF: 0), but C2 and C3 the start
    //   alone;
    //   a second byte of three: the unit's second digit, its bits 2..5;
    //   a third byte of three, or the end of a pair below U+0100: the
    //   digit of the byte before's low two bits and its own bits 4..5
    //   (`n4`), then its low four bits' digit;
    //   the end of a pair from U+0100: the digits of the lead's bits 2..5
    //   and of `n4`, then its low four bits' digit.
    const __m256i hex = _mm256_broadcastsi128_si256(
        _mm_setr_epi8('0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'));
    const __m256i previous = PreviousBytes(bytes);
    const __m256i ownN3 = _mm256_and_si256(_mm256_srli_epi16(bytes, 2), nibble);
    const __m256i previousN3 = _mm256_and_si256(_mm256_srli_epi16(previous, 2), nibble);
    const __m256i n4 = _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi16(previous, 2), _mm256_set1_epi8(0x0C)),
                                       _mm256_and_si256(_mm256_srli_epi16(bytes, 4), _mm256_set1_epi8(3)));
    // After a lead, bit 6 set; after E0..EF, bit 5 too; after C2 or C3,
    // bits 2..4 clear.
    const __m256i afterLead = _mm256_slli_epi16(previous, 1);
    const __m256i afterLeadOfThree = _mm256_slli_epi16(previous, 2);
    const __m256i afterNarrow =
        _mm256_cmpeq_epi8(_mm256_and_si256(previous, _mm256_set1_epi8(0x1C)), _mm256_setzero_si256());
    const __m256i start = _mm256_set1_epi8(groupStart);

    const __m256i afterLeadFirst =
        _mm256_blendv_epi8(_mm256_blendv_epi8(previousN3, n4, afterNarrow), ownN3, afterLeadOfThree);
    const __m256i continuationFirst = _mm256_shuffle_epi8(hex, _mm256_blendv_epi8(n4, afterLeadFirst, afterLead));
    const __m256i first = _mm256_blendv_epi8(_mm256_blendv_epi8(bytes, start, escapedBytes),
                                             _mm256_blendv_epi8(continuationFirst, start, bit6), bytes);
    const __m256i continuationSecond =
        _mm256_blendv_epi8(low, _mm256_blendv_epi8(n4, low, afterNarrow), afterLead);
    const __m256i leads = _mm256_and_si256(bytes, bit6);
    const __m256i second = _mm256_blendv_epi8(_mm256_shuffle_epi8(hex, _mm256_blendv_epi8(high, continuationSecond, bytes)),
                                              _mm256_set1_epi8('u'), leads);
    const __m256i third = _mm256_blendv_epi8(_mm256_shuffle_epi8(hex, low), _mm256_set1_epi8('0'),
                                             _mm256_andnot_si256(bit5, leads));

    // One word per byte: first, second, third, padding. words[j] holds the
    // words of bytes 4j..4j+3 in its low lane and 16+4j.. in its high one.
    const __m256i zero = _mm256_setzero_si256();
    const __m256i pairsLow = _mm256_unpacklo_epi8(first, second), pairsHigh = _mm256_unpackhi_epi8(first, second);
    const __m256i thirdsLow = _mm256_unpacklo_epi8(third, zero), thirdsHigh = _mm256_unpackhi_epi8(third, zero);
    const __m256i words[4] = {_mm256_unpacklo_epi16(pairsLow, thirdsLow), _mm256_unpackhi_epi16(pairsLow, thirdsLow),
                              _mm256_unpacklo_epi16(pairsHigh, thirdsHigh),
                              _mm256_unpackhi_epi16(pairsHigh, thirdsHigh)};
    const std::uint64_t indices = NibblesToBytes(writesTwo) | NibblesToBytes(writesThree) << 4;
    char* out = o;
    const auto pack = [&](__m128i group, unsigned g) {
        const auto index = static_cast<unsigned>(indices >> 8 * g & 0xFF);
        const __m128i pattern = _mm_load_si128(reinterpret_cast<const __m128i*>(kPackPatterns[index].data()));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(group, pattern));
        out += 4 + _mm_popcnt_u32(index);
    };
    pack(_mm256_castsi256_si128(words[0]), 0);
    pack(_mm256_castsi256_si128(words[1]), 1);
    pack(_mm256_castsi256_si128(words[2]), 2);
    pack(_mm256_castsi256_si128(words[3]), 3);
    pack(_mm256_extracti128_si256(words[0], 1), 4);
    pack(_mm256_extracti128_si256(words[1], 1), 5);
    pack(_mm256_extracti128_si256(words[2], 1), 6);
    pack(_mm256_extracti128_si256(words[3], 1), 7);

    Window window{read, WrittenBefore(read, writesTwo, writesThree), read < kWindowBytes && (special >> read & 1) != 0};
    if constexpr (ThroughLines) {
        const std::uint32_t lfs = _bzhi_u32(TopBits(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\n'))), read);
        if (lfs != 0) {
            window.lineEnds = static_cast<unsigned>(_mm_popcnt_u32(lfs));
            window.lineStartRead = 32 - _lzcnt_u32(lfs);
            window.lineStartWritten = WrittenBefore(window.lineStartRead, writesTwo, writesThree);
        }
    }
    return window;
}

// Windows from `p` on, while kWindowBytes are left before `stop`, up to
// the first thing the general path must take. Not inlined: a call per run
// of windows keeps the shared loop as compact as the plain kernel's. Run
// through lines, `track` follows the LFs they take.
template <bool Checked, bool ThroughLines>
[[gnu::noinline]] WindowsEnd EscapeWindows(const unsigned char* p, const unsigned char* stop, char groupStart,
                                           char* o, const unsigned char* begin, LineTrack* track) {
    while (static_cast<std::size_t>(stop - p) >= kWindowBytes) {
        const Window window = EncodeWindow<Checked, ThroughLines>(p, groupStart, o);
        if (ThroughLines && window.lineEnds != 0) {
            track->lines += window.lineEnds;
            track->lineStart = static_cast<std::size_t>(p - begin) + window.lineStartRead;
            track->lineOut = o + window.lineStartWritten;
        }
        p += window.read;
        o += window.written;
        if (window.atSpecial) break;
    }
    return {p, o};
}

}  // namespace escape_window

inline constexpr bool kHasEscapeWindows = true;
// Measured 1.4x the shared loop's byte at a time on ASCII lines, the same
// on mixed ones: the windows start at ASCII too.
inline constexpr std::size_t kEscapeAsciiWindowReads = escape_window::kWindowBytes;
using escape_window::EscapeWindows;

}  // namespace
