// unescape() of UTF-8 text 32 bytes at a time with AVX2: the AVX2 kernel's
// window hook into the shared loops (generic/utf8_escape_kernel.h),
// included by avx2_kernel.cpp inside its namespace. escape() keeps the
// shared loops.
//
// The same windows as the AVX-512 kernel's decoding ones (see
// avx512/windows.h for why windows pay on mixed CJK text), on half the
// bytes and without a compress instruction: each byte's output is made at
// once with byte blends, shifted into place across the two 16-byte lanes
// with alignr, and the bytes kept are packed eight at a time with a byte
// shuffle from a table of 256 patterns (no pext, which is slow on AMD
// before Zen 3). Runs through line ends like them: an LF is an ordinary
// byte, and `"`, `\`, CR, bytes from 0x80 up and surrogate groups are left
// to the shared loops.
//
// Needs, included before it: <array>, <cstddef>, <cstdint>, <immintrin.h>,
// conversion/utf8_escape.h. No include guard: one file includes it once.

namespace {

using conversion::detail::LineTrack;
using conversion::detail::WindowsEnd;

inline constexpr bool kHasWindows = true;

// DecodeBlockAvx2 reads 32 bytes and the 5 after them (a group started in
// the window is seen whole); the shared loop calls it only with this many
// left before `until`.
inline constexpr std::size_t kUnescapeBlockReads = 40;

// Where a window stopped, and the bytes it wrote; how many LFs it took and
// where the line after the last of them starts, in the window and in its
// output.
struct BlockResult {
    std::size_t read = 0;
    std::size_t written = 0;
    bool atSpecial = false;  // `read` is at something the shared loops take
    unsigned lineEnds = 0;
    unsigned lineStartRead = 0;
    unsigned lineStartWritten = 0;
};

// For each 8-bit mask, the places of its set bits in order: the byte
// shuffle that packs the bytes a mask keeps of eight.
alignas(64) inline constexpr std::array<std::uint64_t, 256> kPackEight = [] {
    std::array<std::uint64_t, 256> table{};
    for (unsigned mask = 0; mask < 256; ++mask) {
        std::uint64_t indices = 0;
        unsigned kept = 0;
        for (unsigned bit = 0; bit < 8; ++bit)
            if (mask >> bit & 1) indices |= std::uint64_t{bit} << (8 * kept++);
        table[mask] = indices;
    }
    return table;
}();

// Stores the bytes of `bytes` whose bit is set in `kept` one after the
// other at `o`; 32 bytes at `o` may be written.
inline void StorePacked(__m256i bytes, std::uint32_t kept, char* o) {
    constexpr std::uint64_t kSecondEight = 0x0808080808080808;
    const unsigned k0 = kept & 0xFF, k1 = kept >> 8 & 0xFF, k2 = kept >> 16 & 0xFF, k3 = kept >> 24;
    const __m256i order = _mm256_set_epi64x(static_cast<long long>(kPackEight[k3] + kSecondEight),
                                            static_cast<long long>(kPackEight[k2]),
                                            static_cast<long long>(kPackEight[k1] + kSecondEight),
                                            static_cast<long long>(kPackEight[k0]));
    const __m256i packed = _mm256_shuffle_epi8(bytes, order);
    const __m128i low = _mm256_castsi256_si128(packed), high = _mm256_extracti128_si256(packed, 1);
    const int c0 = _mm_popcnt_u32(k0), c1 = _mm_popcnt_u32(k1), c2 = _mm_popcnt_u32(k2);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o), low);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o + c0), _mm_unpackhi_epi64(low, low));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o + c0 + c1), high);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o + c0 + c1 + c2), _mm_unpackhi_epi64(high, high));
}

// Every byte moved one (two) places on, across the lanes; byte 0 (and 1)
// zero.
inline __m256i OnePlaceOn(__m256i v) {
    return _mm256_alignr_epi8(v, _mm256_permute2x128_si256(v, v, 0x08), 15);
}
inline __m256i TwoPlacesOn(__m256i v) {
    return _mm256_alignr_epi8(v, _mm256_permute2x128_si256(v, v, 0x08), 14);
}

inline __m256i Bytes(char c) { return _mm256_set1_epi8(c); }
inline std::uint32_t Bits(__m256i mask) { return static_cast<std::uint32_t>(_mm256_movemask_epi8(mask)); }

// Each of the unsigned bytes of `v` below `limit` (at most 0x80).
inline __m256i Below(__m256i v, char limit) {
    return _mm256_cmpeq_epi8(_mm256_min_epu8(v, Bytes(static_cast<char>(limit - 1))), v);
}

// The 32 bytes as hex digits: each one's value in `nibbles` (0 where it is
// none, so that shifts of 16-bit lanes carry nothing into the next byte),
// and a mask of those that are.
inline __m256i HexDigits(__m256i bytes, __m256i& nibbles) {
    const __m256i decimal = _mm256_sub_epi8(bytes, Bytes('0'));
    const __m256i letter = _mm256_sub_epi8(_mm256_or_si256(bytes, Bytes(0x20)), Bytes('a'));
    const __m256i isDecimal = Below(decimal, 10), isLetter = Below(letter, 6);
    const __m256i digits = _mm256_or_si256(isDecimal, isLetter);
    nibbles = _mm256_and_si256(_mm256_blendv_epi8(_mm256_add_epi8(letter, Bytes(10)), decimal, isDecimal), digits);
    return digits;
}

// unescape() of the 32 bytes at `p` (kUnescapeBlockReads are read) to `o`,
// where 32 bytes are stored: "%uXXXX" and "%XX" groups of any unit but a
// surrogate, and plain ASCII, up to the first thing the shared loops must
// take (a surrogate group, a byte from 0x80 up and, checked, a literal
// stop) or the group that runs past the window, whichever comes first.
template <bool Checked, bool ThroughLines>
BlockResult DecodeBlockAvx2(const unsigned char* p, char* o) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    __m256i stops = bytes;  // the high bit of each byte from 0x80 up
    if constexpr (Checked) {
        stops = _mm256_or_si256(stops, _mm256_cmpeq_epi8(bytes, Bytes('"')));
        stops = _mm256_or_si256(stops, _mm256_cmpeq_epi8(bytes, Bytes('\\')));
        stops = _mm256_or_si256(stops, _mm256_cmpeq_epi8(bytes, Bytes('\r')));
        if constexpr (!ThroughLines) stops = _mm256_or_si256(stops, _mm256_cmpeq_epi8(bytes, Bytes('\n')));
    }
    std::uint32_t special = Bits(stops);
    const __m256i percentBytes = _mm256_cmpeq_epi8(bytes, Bytes('%'));
    const std::uint32_t percent = Bits(percentBytes);
    const std::uint32_t lfs = ThroughLines ? Bits(_mm256_cmpeq_epi8(bytes, Bytes('\n'))) : 0;
    const auto trackLines = [&](BlockResult& block, std::uint32_t kept) {
        const std::uint32_t taken = _bzhi_u32(lfs, static_cast<unsigned>(block.read));
        if (taken == 0) return;
        block.lineEnds = static_cast<unsigned>(_mm_popcnt_u32(taken));
        block.lineStartRead = 32 - static_cast<unsigned>(_lzcnt_u32(taken));
        block.lineStartWritten = static_cast<unsigned>(_mm_popcnt_u32(_bzhi_u32(kept, block.lineStartRead)));
    };
    const std::uint32_t firstPercent = _blsi_u32(percent);
    if (firstPercent == 0 || (special & (firstPercent - 1)) != 0) {
        // No group before the first special byte: the bytes up to it stand
        // for themselves.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), bytes);
        const auto read = static_cast<std::size_t>(_tzcnt_u32(special));
        BlockResult block{read, read, special != 0};
        if constexpr (ThroughLines) trackLines(block, ~std::uint32_t{0});
        return block;
    }

    // Byte i of `after[k]` is byte i + k of the window; nk are their values
    // as hex digits, hk the masks of those that are.
    __m256i after[6];
    for (int k = 1; k < 6; ++k) after[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + k));
    __m256i n1, n2, n3, n4, n5;
    const __m256i h1 = HexDigits(after[1], n1), h2 = HexDigits(after[2], n2), h3 = HexDigits(after[3], n3),
                  h4 = HexDigits(after[4], n4), h5 = HexDigits(after[5], n5);
    // Where each kind of group starts. No group holds a '%' after its
    // first byte, so they never overlap.
    const __m256i wide = _mm256_and_si256(
        _mm256_and_si256(percentBytes, _mm256_cmpeq_epi8(after[1], Bytes('u'))),
        _mm256_and_si256(_mm256_and_si256(h2, h3), _mm256_and_si256(h4, h5)));
    const __m256i narrow = _mm256_andnot_si256(wide, _mm256_and_si256(percentBytes, _mm256_and_si256(h1, h2)));

    // A "%uXXXX" unit is n2 n3 n4 n5; its UTF-8 bytes are made of n2, of
    // mid = n3 n4 >> 2 and of low = (n4 & 3) n5, six bits each.
    const __m256i three = Bytes(3), zero = _mm256_setzero_si256();
    const __m256i mid = _mm256_or_si256(_mm256_slli_epi16(n3, 2), _mm256_and_si256(_mm256_srli_epi16(n4, 2), three));
    const __m256i low = _mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(n4, three), 4), n5);
    const __m256i n2Zero = _mm256_cmpeq_epi8(n2, zero);
    const __m256i n3High = _mm256_cmpeq_epi8(_mm256_max_epu8(n3, Bytes(8)), n3);
    const __m256i wideOf3 = _mm256_andnot_si256(_mm256_andnot_si256(n3High, n2Zero), wide);  // from U+0800
    const __m256i wideOf1 = _mm256_and_si256(
        _mm256_and_si256(wide, n2Zero), _mm256_and_si256(_mm256_cmpeq_epi8(n3, zero), Below(n4, 8)));
    const __m256i wideOf2 = _mm256_andnot_si256(_mm256_or_si256(wideOf3, wideOf1), wide);
    const __m256i surrogate = _mm256_and_si256(_mm256_and_si256(wide, _mm256_cmpeq_epi8(n2, Bytes(0xD))), n3High);
    // A "%XX" value is n1 n2.
    const __m256i narrowOf1 = _mm256_and_si256(narrow, Below(n1, 8));
    const __m256i narrowOf2 = _mm256_andnot_si256(narrowOf1, narrow);

    // A group's first byte goes where it starts, its second and third one
    // and two places on; the rest of it is dropped below.
    const __m256i lead3 = Bytes(static_cast<char>(0xE0)), lead2 = Bytes(static_cast<char>(0xC0)),
                  tail = Bytes(static_cast<char>(0x80));
    __m256i out = bytes;
    out = _mm256_blendv_epi8(out, _mm256_or_si256(n2, lead3), wideOf3);
    out = _mm256_blendv_epi8(out, _mm256_or_si256(mid, lead2), wideOf2);
    out = _mm256_blendv_epi8(out, _mm256_or_si256(_mm256_slli_epi16(n4, 4), n5), wideOf1);
    out = _mm256_blendv_epi8(out, _mm256_or_si256(_mm256_slli_epi16(n1, 4), n2), narrowOf1);
    out = _mm256_blendv_epi8(out, _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi16(n1, 2), three), lead2),
                             narrowOf2);
    __m256i second = _mm256_or_si256(mid, tail);
    second = _mm256_blendv_epi8(second, _mm256_or_si256(low, tail), wideOf2);
    second = _mm256_blendv_epi8(
        second, _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(n1, three), 4), n2), tail),
        narrowOf2);
    const __m256i third = _mm256_or_si256(low, tail);
    const __m256i seconds = OnePlaceOn(_mm256_or_si256(_mm256_or_si256(wideOf3, wideOf2), narrowOf2));
    const __m256i thirds = TwoPlacesOn(wideOf3);
    out = _mm256_blendv_epi8(out, OnePlaceOn(second), seconds);
    out = _mm256_blendv_epi8(out, TwoPlacesOn(third), thirds);

    const std::uint32_t wideBits = Bits(wide), narrowBits = Bits(narrow);
    const std::uint32_t grouped = wideBits | wideBits << 1 | wideBits << 2 | wideBits << 3 | wideBits << 4 |
                                  wideBits << 5 | narrowBits | narrowBits << 1 | narrowBits << 2;
    special = (special & ~grouped) | Bits(surrogate);
    // A group that runs past the window is left to the next one.
    const std::uint32_t cut = (wideBits >> 27 << 27) | (narrowBits >> 30 << 30);
    const std::uint32_t ends = special | cut;
    const auto read = static_cast<unsigned>(_tzcnt_u32(ends));
    const std::uint32_t kept =
        _bzhi_u32(~grouped | wideBits | narrowBits | Bits(seconds) | Bits(thirds), read);
    StorePacked(out, kept, o);
    BlockResult block{read, static_cast<std::size_t>(_mm_popcnt_u32(kept)), (_blsi_u32(ends) & special) != 0};
    if constexpr (ThroughLines) trackLines(block, kept);
    return block;
}

// Windows from `p` on, while kUnescapeBlockReads are left before `stop`,
// up to the first thing the shared loops must take. Not inlined, as the
// AVX-512 kernel's. Run through lines, `track` follows the LFs they take.
template <bool Checked, bool ThroughLines>
[[gnu::noinline]] WindowsEnd UnescapeWindows(const unsigned char* p, const unsigned char* stop, char* o,
                                             const unsigned char* begin, LineTrack* track) {
    while (static_cast<std::size_t>(stop - p) >= kUnescapeBlockReads) {
        const BlockResult block = DecodeBlockAvx2<Checked, ThroughLines>(p, o);
        if (ThroughLines && block.lineEnds != 0) {
            track->lines += block.lineEnds;
            track->lineStart = static_cast<std::size_t>(p - begin) + block.lineStartRead;
            track->lineOut = o + block.lineStartWritten;
        }
        p += block.read;
        o += block.written;
        if (block.atSpecial) break;
    }
    return {p, o};
}

// escape() has no AVX2 windows: the shared loops take it all. Inlined, this
// call is nothing.
template <bool Checked, bool ThroughLines>
WindowsEnd EscapeWindows(const unsigned char* p, const unsigned char*, char, char* o, const unsigned char*,
                         LineTrack*) {
    return {p, o};
}

}  // namespace
