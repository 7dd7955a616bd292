// unescape() of UTF-8 text 32 bytes a window with AVX2: the AVX2 kernel's
// unescape window hooks into the shared loops
// (generic/utf8_escape_kernel.h), included by avx2_kernel.cpp inside its
// namespace. The AVX-512 windows (avx512/windows.h) are its model.
//
// Why: escaped CJK text mixes runs of "%uXXXX" groups with "%XX" groups and
// short words, and a loop that takes one kind of run at a time mispredicts
// a branch at nearly every change of kind (runs of "%uXXXX" groups four at
// a time alone were slower, 0.75x, see three_byte_runs.h). A window
// converted whole has no branch per group: every position's output bytes
// are made at once, as if a group ended there, and the window's output
// packed with byte shuffles. AVX2 has no byte compress: each eight-byte
// piece of the window is packed by a shuffle from a table of the 256 ways
// to keep its bytes, and the four pieces stored one after another.
//
// Measured side by side with the kernel before them (docs/kernels.md; a
// 2-core Xeon with AVX-512, run with QUILLBECK_KERNEL=avx2): decoding the
// command line's corpus on one thread 1.30x in CPU time,
// bench/conversion_bench Utf8/Decode/mixed20kPercent 1.43x; the same text
// with CR LF line ends, each of which ends a run of windows, unchanged.
//
// Its plain twin is the rest of the kernel, which takes the text where
// these windows stop, and the plain kernel as a whole; the tests run every
// kernel the processor has against the plain one.
// Needs, included before it: <array>, <bit>, <cstddef>, <cstdint>, <immintrin.h>,
// conversion/utf8_escape.h. No include guard: one file includes it once.

namespace {

using conversion::detail::LineTrack;
using conversion::detail::WindowsEnd;

inline constexpr bool kHasUnescapeWindows = true;

// A window reads 32 bytes, and needs them before `until`. It stores 32
// bytes, and writes no more than it reads.
inline constexpr std::size_t kUnescapeBlockReads = 32;

// Where a window stopped, and the bytes it wrote; which bytes up to there
// wrote something, and, run through lines, which were LFs.
struct UnescapeBlock {
    std::size_t read = 0;
    std::size_t written = 0;
    bool atSpecial = false;  // `read` is at something the general path takes
    std::uint32_t kept = 0;
    std::uint32_t lineFeeds = 0;
};

// A 16-byte table in both lanes, for byte shuffles.
__m256i InBothLanes(std::array<unsigned char, 16> table) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table.data())));
}

__m256i Bytes(unsigned char byte) { return _mm256_set1_epi8(static_cast<char>(byte)); }

// The bits of ByteClasses.
constexpr unsigned char kCr = 0x02, kHigh = 0x04, kDigit = 0x10, kLetter = 0x20, kQuote = 0x40, kBackslash = 0x80;

// The constants of a window. GCC 12 builds each vector constant again in
// every window, from a general register, with two instructions on the
// shuffle port, which the window needs for its own shuffles; made once and
// hidden from the optimizer (DecodeConstantsOnce), they are loaded from
// memory instead.
struct DecodeConstants {
    __m256i nibble = Bytes(0x0F);
    // Classes of bytes (ByteClasses), a bit each: a byte is of a class
    // where the entries of both its nibbles hold its bit. By high nibble:
    // CR's (0), the double quote's (2), digits' (3), letters' (4, 6, with
    // the 9 that takes their low nibble to their value), the backslash's
    // (5), and from 0x80 up; by low nibble, which of those it completes.
    __m256i classByHigh = InBothLanes({kCr, 0, kQuote, kDigit, kLetter | 9, kBackslash, kLetter | 9, 0, kHigh,
                                       kHigh, kHigh, kHigh, kHigh, kHigh, kHigh, kHigh});
    __m256i classByLow = InBothLanes({kHigh | kDigit, kHigh | kDigit | kLetter, kHigh | kDigit | kLetter | kQuote,
                                      kHigh | kDigit | kLetter, kHigh | kDigit | kLetter, kHigh | kDigit | kLetter,
                                      kHigh | kDigit | kLetter, kHigh | kDigit, kHigh | kDigit, kHigh | kDigit, kHigh,
                                      kHigh, kHigh | kBackslash, kHigh | kCr, kHigh, kHigh});
    __m256i hexDigits = Bytes(kDigit | kLetter), literalStops = Bytes(kHigh | kQuote | kBackslash | kCr);
    // Shuffles of a digit (0 for no digit): times 16, times 4, over 4, its
    // low two bits times 16.
    __m256i times16 =
        InBothLanes({0, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80, 0x90, 0xA0, 0xB0, 0xC0, 0xD0, 0xE0, 0xF0});
    __m256i identity = InBothLanes({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
    __m256i times4 = InBothLanes({0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44, 48, 52, 56, 60});
    __m256i over4 = InBothLanes({0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3});
    __m256i lowTwoTimes16 =
        InBothLanes({0, 0x10, 0x20, 0x30, 0, 0x10, 0x20, 0x30, 0, 0x10, 0x20, 0x30, 0, 0x10, 0x20, 0x30});
    // For MaskOfBytes: the byte of a 32-bit mask that holds each byte's
    // bit, and that bit.
    __m256i byteOfBit = _mm256_setr_epi64x(0, 0x0101010101010101, 0x0202020202020202, 0x0303030303030303);
    __m256i bitOfByte = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201));
    // The second eight bytes of each lane, for the packing shuffle.
    __m256i secondPieces = _mm256_setr_epi64x(0, 0x0808080808080808, 0, 0x0808080808080808);
    __m256i percent = Bytes('%'), u = Bytes('u'), lf = Bytes('\n');
    __m256i fromU0800 = Bytes(0x78), fromU0080 = Bytes(0x7F), lead3 = Bytes(0xE0), lead2 = Bytes(0xC0),
            tail = Bytes(0x80), surrogateMask = Bytes(0xF8), surrogateBits = Bytes(0xD8);
};

const DecodeConstants& DecodeConstantsOnce() {
    static const DecodeConstants constants = [] {
        DecodeConstants made;
        asm("" : "+m"(made));
        return made;
    }();
    return constants;
}

// A window's bytes sorted by their nibbles (classByHigh, classByLow).
struct ByteClasses {
    __m256i lowNibbles;
    __m256i byHigh;
    __m256i classes;
};
[[gnu::always_inline]] inline ByteClasses ClassesOf(__m256i bytes, const DecodeConstants& k) {
    const __m256i low = _mm256_and_si256(bytes, k.nibble);
    const __m256i byHigh = _mm256_shuffle_epi8(k.classByHigh, _mm256_and_si256(_mm256_srli_epi16(bytes, 4), k.nibble));
    return {low, byHigh, _mm256_and_si256(byHigh, _mm256_shuffle_epi8(k.classByLow, low))};
}

// The value of each byte as a hex digit, and 0xFF (high bit set) where it
// is none.
[[gnu::always_inline]] inline __m256i HexDigitValues(const ByteClasses& bytes, const DecodeConstants& k) {
    const __m256i none = _mm256_cmpeq_epi8(_mm256_and_si256(bytes.classes, k.hexDigits), _mm256_setzero_si256());
    return _mm256_or_si256(_mm256_add_epi8(bytes.lowNibbles, _mm256_and_si256(bytes.byHigh, k.nibble)), none);
}

// Every byte moved `k` places on across both lanes, zeros coming in.
template <int k>
[[gnu::always_inline]] inline __m256i MovedOn(__m256i v) {
    return _mm256_alignr_epi8(v, _mm256_permute2x128_si256(v, v, 0x08), 16 - k);
}

// Every byte moved `k` places back across both lanes, zeros coming in.
template <int k>
[[gnu::always_inline]] inline __m256i MovedBack(__m256i v) {
    return _mm256_alignr_epi8(_mm256_permute2x128_si256(v, v, 0x81), v, k);
}

// The 32 bits of `mask` as bytes: 0xFF where a bit is set.
[[gnu::always_inline]] inline __m256i MaskOfBytes(std::uint32_t mask, const DecodeConstants& k) {
    const __m256i spread = _mm256_shuffle_epi8(_mm256_set1_epi32(static_cast<int>(mask)), k.byteOfBit);
    return _mm256_cmpeq_epi8(_mm256_and_si256(spread, k.bitOfByte), k.bitOfByte);
}

// For every way of keeping some of eight bytes (bit i: byte i), how many
// it keeps, and the byte shuffle that puts the kept ones first (the rest of
// it takes nothing).
alignas(64) inline constexpr std::array<std::uint8_t, 256> kKeptCounts = [] {
    std::array<std::uint8_t, 256> table{};
    for (unsigned kept = 0; kept < 256; ++kept) table[kept] = static_cast<std::uint8_t>(std::popcount(kept));
    return table;
}();
alignas(64) inline constexpr std::array<std::uint64_t, 256> kKeptBytes = [] {
    std::array<std::uint64_t, 256> table{};
    for (unsigned kept = 0; kept < 256; ++kept) {
        std::uint64_t shuffle = 0;
        unsigned next = 0;
        for (unsigned i = 0; i < 8; ++i)
            if (kept >> i & 1) shuffle |= std::uint64_t{i} << 8 * next++;
        for (; next < 8; ++next) shuffle |= std::uint64_t{0x80} << 8 * next;
        table[kept] = shuffle;
    }
    return table;
}();

// Stores the high eight bytes of `bytes` at `o`, with no alignment asked
// (one movhps): _mm_storeh_pd's double* would ask for eight bytes'.
typedef double UnalignedDouble __attribute__((aligned(1), may_alias));
[[gnu::always_inline]] inline void StoreHighHalf(__m128i bytes, char* o) {
    *reinterpret_cast<UnalignedDouble*>(o) = _mm_castsi128_pd(bytes)[1];
}

// Stores the bytes of `out` that `kept` names, in order, at `o`: 32 bytes
// are stored, the kept ones first. Returns how many are kept.
[[gnu::always_inline]] inline unsigned StoreKept(__m256i out, std::uint32_t kept, char* o, const DecodeConstants& k) {
    const unsigned piece0 = kept & 0xFF, piece1 = kept >> 8 & 0xFF, piece2 = kept >> 16 & 0xFF, piece3 = kept >> 24;
    const auto entry = [](unsigned piece) {
        return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&kKeptBytes[piece]));
    };
    const __m128i lowLane = _mm_unpacklo_epi64(entry(piece0), entry(piece1));
    const __m128i highLane = _mm_unpacklo_epi64(entry(piece2), entry(piece3));
    // The second piece of each lane starts at its byte 8.
    const __m256i shuffle =
        _mm256_add_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(lowLane), highLane, 1), k.secondPieces);
    const __m256i packed = _mm256_shuffle_epi8(out, shuffle);
    const __m128i low = _mm256_castsi256_si128(packed), high = _mm256_extracti128_si256(packed, 1);
    // Counted from a table rather than with popcnt, which runs on one port
    // only, a vector one.
    const unsigned upTo8 = kKeptCounts[piece0], upTo16 = upTo8 + kKeptCounts[piece1],
                   upTo24 = upTo16 + kKeptCounts[piece2];
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o), low);
    StoreHighHalf(low, o + upTo8);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o + upTo16), high);
    StoreHighHalf(high, o + upTo24);
    return upTo24 + kKeptCounts[piece3];
}

// The bytes of a window that the general path takes: from 0x80 up and,
// checked, a double quote, a backslash, CR and, unless the run goes
// through lines, LF.
template <bool Checked, bool ThroughLines>
[[gnu::always_inline]] inline std::uint32_t SpecialBytes(__m256i bytes, const ByteClasses& classes,
                                                         const DecodeConstants& k) {
    if constexpr (!Checked) return static_cast<std::uint32_t>(_mm256_movemask_epi8(bytes));
    __m256i plain = _mm256_cmpeq_epi8(_mm256_and_si256(classes.classes, k.literalStops), _mm256_setzero_si256());
    if constexpr (!ThroughLines) plain = _mm256_andnot_si256(_mm256_cmpeq_epi8(bytes, k.lf), plain);
    return ~static_cast<std::uint32_t>(_mm256_movemask_epi8(plain));
}

[[gnu::always_inline]] inline std::uint32_t LineFeeds(__m256i bytes, const DecodeConstants& k) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, k.lf)));
}

// unescape() of the 32 bytes at `p` to `o`, where 32 bytes are stored:
// "%uXXXX" and "%XX" groups of any unit but a surrogate, and plain ASCII,
// up to the first thing the general path must take (a surrogate group, a
// byte from 0x80 up and, checked, a literal stop) or a '%' whose group may
// run past the window, whichever comes first.
//
// Every group is found and converted at its last byte, from the values of
// that byte and the three before it as hex digits: so no group reaches
// past the bytes it looks at, and the digits need moving only one way.
// Its UTF-8 bytes go to its last three places, and the rest of it is
// dropped.
template <bool Checked, bool ThroughLines>
[[gnu::always_inline]] inline UnescapeBlock DecodeBlockAvx2(const unsigned char* p, char* o, const DecodeConstants& k) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const ByteClasses classes = ClassesOf(bytes, k);
    std::uint32_t special = SpecialBytes<Checked, ThroughLines>(bytes, classes, k);
    const auto percent = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, k.percent)));
    const std::uint32_t firstPercent = _blsi_u32(percent);
    if (firstPercent == 0 || (special & (firstPercent - 1)) != 0) {
        // No group before the first special byte: the bytes up to it stand
        // for themselves.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), bytes);
        const std::size_t read = _tzcnt_u32(special);
        return {read, read, special != 0, _bzhi_u32(~0u, static_cast<unsigned>(read)),
                ThroughLines ? _bzhi_u32(LineFeeds(bytes, k), static_cast<unsigned>(read)) : 0};
    }

    // Byte i of vk is the value as a hex digit of byte i - k (high bit set
    // where it is none).
    const __m256i v0 = HexDigitValues(classes, k);
    const __m256i v1 = MovedOn<1>(v0), v2 = MovedOn<2>(v0), v3 = MovedOn<3>(v0);
    const auto digit = ~static_cast<std::uint32_t>(_mm256_movemask_epi8(v0));
    const auto u = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, k.u)));
    // Where groups end. No group holds a '%' after its first byte, so none
    // ends inside another; after "%u" no "%XX" group can end.
    const std::uint32_t digitPairs = digit & digit << 1;
    const std::uint32_t wideEnds = percent << 5 & u << 4 & digitPairs << 2 & digitPairs;
    const std::uint32_t narrowEnds = percent << 2 & digitPairs;
    const std::uint32_t ends = wideEnds | narrowEnds;

    // A group's unit: the digits v3 v2 v1 v0 of "%uXXXX", or 0 0 v1 v0 of
    // "%XX", whose v2 is the value of its '%', no digit (a shuffle of it
    // gives 0). Its UTF-8 bytes are made of v3, of mid = v2 v1 >> 2 and of
    // low = (v1 & 3) v0, six bits each; below U+0080 it is lowByte.
    // highByte only tells how many bytes it takes, and the surrogates.
    const __m256i highByte = _mm256_or_si256(_mm256_shuffle_epi8(k.times16, _mm256_blendv_epi8(v3, v2, v2)),
                                             _mm256_shuffle_epi8(k.identity, v2));
    const __m256i lowByte = _mm256_or_si256(_mm256_shuffle_epi8(k.times16, v1), v0);
    const __m256i mid = _mm256_or_si256(_mm256_shuffle_epi8(k.times4, v2), _mm256_shuffle_epi8(k.over4, v1));
    const __m256i low = _mm256_or_si256(_mm256_shuffle_epi8(k.lowTwoTimes16, v1), v0);
    // High bits: the unit is from U+0800 (three bytes); from U+0080 (more
    // than one).
    const __m256i threeBytes = _mm256_adds_epu8(highByte, k.fromU0800);
    const __m256i moreThanOne = _mm256_or_si256(_mm256_adds_epu8(highByte, k.fromU0080), lowByte);
    // Its last byte, and the one and two before it, made where it ends and
    // moved one and two places back; these two have their high bit set,
    // which picks them below, and are zero where the group has no such
    // byte.
    const __m256i last = _mm256_blendv_epi8(lowByte, _mm256_or_si256(low, k.tail), moreThanOne);
    const __m256i endsMask = MaskOfBytes(ends, k);
    const __m256i secondLast = MovedBack<1>(_mm256_and_si256(
        _mm256_or_si256(mid, _mm256_blendv_epi8(k.lead2, k.tail, threeBytes)),
        _mm256_cmpgt_epi8(_mm256_setzero_si256(), _mm256_and_si256(moreThanOne, endsMask))));
    const __m256i thirdLast = MovedBack<2>(
        _mm256_and_si256(_mm256_or_si256(v3, k.lead3),
                         _mm256_cmpgt_epi8(_mm256_setzero_si256(), _mm256_and_si256(threeBytes, endsMask))));
    __m256i out = _mm256_blendv_epi8(bytes, last, endsMask);
    out = _mm256_blendv_epi8(out, secondLast, secondLast);
    out = _mm256_blendv_epi8(out, thirdLast, thirdLast);

    const std::uint32_t surrogates =
        wideEnds & static_cast<std::uint32_t>(_mm256_movemask_epi8(
                       _mm256_cmpeq_epi8(_mm256_and_si256(highByte, k.surrogateMask), k.surrogateBits)));
    // Groups are at least three bytes apart, "%uXXXX" ones six: a product
    // by 7 spreads each bit over three places without carries.
    const std::uint32_t grouped = (ends >> 2) * 7 | (wideEnds >> 5) * 7;
    special = (special & ~grouped) | surrogates >> 5;
    // A '%' whose group may end past the window is left to the next one:
    // "%u" from byte 27 on, any '%' from byte 30 on.
    const std::uint32_t cut = (percent & u >> 1 & 0x38000000u) | (percent & 0xC0000000u);
    const std::uint32_t stops = special | cut;
    const std::size_t read = _tzcnt_u32(stops);
    const std::uint32_t writes =
        ~grouped | ends |
        (ends & static_cast<std::uint32_t>(_mm256_movemask_epi8(moreThanOne))) >> 1 |
        (ends & static_cast<std::uint32_t>(_mm256_movemask_epi8(threeBytes))) >> 2;
    const std::uint32_t kept = _bzhi_u32(writes, static_cast<unsigned>(read));
    const unsigned written = StoreKept(out, kept, o, k);
    return {read, written, (_blsi_u32(stops) & special) != 0, kept,
            ThroughLines ? _bzhi_u32(LineFeeds(bytes, k), static_cast<unsigned>(read)) : 0};
}

// Windows from `p` on, while kUnescapeBlockReads are left before `stop`,
// up to the first thing the general path must take. Not inlined: a call
// per run of windows keeps the shared loops as compact as the plain
// kernel's. Run through lines, `track` follows the LFs they take, with no
// branch: lines of escaped text end every few windows, unpredictably.
template <bool Checked, bool ThroughLines>
[[gnu::noinline]] WindowsEnd UnescapeWindows(const unsigned char* p, const unsigned char* stop, char* o,
                                             const unsigned char* begin, LineTrack* track) {
    const DecodeConstants& constants = DecodeConstantsOnce();
    std::size_t lines = 0, lineStart = 0;
    char* lineOut = nullptr;
    if constexpr (ThroughLines) lines = track->lines, lineStart = track->lineStart, lineOut = track->lineOut;
    while (static_cast<std::size_t>(stop - p) >= kUnescapeBlockReads) {
        const UnescapeBlock block = DecodeBlockAvx2<Checked, ThroughLines>(p, o, constants);
        if constexpr (ThroughLines) {
            // The line after the last LF taken starts after it; `taken` is
            // all ones when there is one (a mask where a conditional move
            // may become a branch).
            const unsigned after = 32 - _lzcnt_u32(block.lineFeeds);
            const std::size_t taken = 0 - std::size_t{block.lineFeeds != 0};
            lines += static_cast<unsigned>(_mm_popcnt_u32(block.lineFeeds));
            lineStart ^= (lineStart ^ (static_cast<std::size_t>(p - begin) + after)) & taken;
            const char* const afterOut = o + _mm_popcnt_u32(_bzhi_u32(block.kept, after));
            lineOut += static_cast<std::ptrdiff_t>(static_cast<std::size_t>(afterOut - lineOut) & taken);
        }
        p += block.read;
        o += block.written;
        if (block.atSpecial) break;
    }
    if constexpr (ThroughLines) *track = {lines, lineStart, lineOut};
    return {p, o};
}

}  // namespace
