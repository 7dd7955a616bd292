// unescape() of UTF-8 text 64 bytes at a time with AVX-512 (BW, VBMI,
// VBMI2): the AVX-512 kernel's unescape windows for the shared loops
// (generic/utf8_escape_kernel.h), included by avx512_kernel.cpp inside its
// namespace.
//
// Why they exist: escaped CJK text mixes runs of "%uXXXX" groups with
// "%XX" groups and words every few characters; a loop that takes one kind
// of run at a time mispredicts a branch at nearly every change of kind. A
// window converted whole has no branch per group: every byte's output is
// made at once and the window's output packed with one compress. Measured
// on the command line's mixed corpus, one thread, side by side with the
// kernel before them (2-core AMD EPYC with AVX-512 VBMI2): about 1.6x as
// fast, the same on unescaped text; bench/conversion_bench
// Utf8/Decode/mixed20kPercent about 1.6x. They are faster than the AVX2
// kernel's 32-byte windows on the same processor (1.1 ms against 1.4 ms a
// run of that bench).
//
// escape() has no AVX-512 windows: the AVX2 kernel's (avx2/encode_windows.h)
// were measured faster on this processor than 21-byte AVX-512 windows
// packed with one compress (bench/conversion_bench, medians of 5 in three
// alternating rounds: Utf8/EncodePercent/mixed20k 0.97 ms against 1.20 ms,
// ascii20k 0.52 ms against 0.91 ms, oneLine1MB 0.78 ms against 0.94 ms).
//
// Their plain twin is the rest of the kernel, which takes the same text
// where these windows stop, and the plain kernel as a whole; the tests run
// every kernel the processor has against the plain one.
// Needs, included before it: <array>, <cstddef>, <cstdint>, <immintrin.h>,
// conversion/escape_alphabet.h, conversion/utf8_escape.h. No include guard:
// one file includes it once.

namespace {

using conversion::detail::HexDigitValue;
using conversion::detail::LineTrack;
using conversion::detail::WindowsEnd;

inline constexpr bool kHasUnescapeWindows = true;

// DecodeBlockAvx512 reads this many bytes, and needs them before `until`.
inline constexpr std::size_t kUnescapeBlockReads = 72;

// Where a window stopped, and the bytes it wrote; run through lines, how
// many LFs it took and where the line after the last of them starts, in
// the window and in its output.
struct BlockResult {
    std::size_t read = 0;
    std::size_t written = 0;
    bool atSpecial = false;  // `read` is at something the general path takes
    unsigned lineEnds = 0;
    unsigned lineStartRead = 0;
    unsigned lineStartWritten = 0;
};

// The LFs among the first `read` bytes (`lfs`), for a run through lines:
// `writtenBefore(i)` is how many bytes the window wrote for its bytes
// before byte i.
template <typename WrittenBefore>
void TrackLineEnds(__mmask64 lfs, std::size_t read, BlockResult& block, WrittenBefore writtenBefore) {
    const std::uint64_t taken = _bzhi_u64(lfs, static_cast<unsigned>(read));
    if (taken == 0) return;
    block.lineEnds = static_cast<unsigned>(_mm_popcnt_u64(taken));
    block.lineStartRead = 64 - static_cast<unsigned>(_lzcnt_u64(taken));
    block.lineStartWritten = static_cast<unsigned>(writtenBefore(block.lineStartRead));
}

// The special bytes of a checked window: a double quote, a backslash, CR
// and, unless the run goes through lines, LF.
template <bool ThroughLines>
__mmask64 LiteralStops(__m512i bytes) {
    __mmask64 stops = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('"')) |
                      _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\\')) |
                      _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\r'));
    if constexpr (!ThroughLines) stops |= _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\n'));
    return stops;
}

// The value of every ASCII hex digit; 0xFF for every other ASCII byte.
alignas(64) inline constexpr std::array<std::uint8_t, 128> kAsciiHexValues = [] {
    std::array<std::uint8_t, 128> table{};
    for (unsigned c = 0; c < table.size(); ++c) table[c] = static_cast<std::uint8_t>(HexDigitValue(c));
    return table;
}();

// For byte shuffles that move every byte one place on: byte i holds i - 1
// (and byte 0 holds 0).
__m512i PreviousByteIndices() {
    return _mm512_set_epi8(62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46, 45, 44, 43, 42, 41,
                           40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19,
                           18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0);
}

// The 64 bytes as hex digits: each one's value in `nibbles` (0 where it is
// none, so that shifts of 16-bit lanes carry nothing into the next byte),
// and a mask of those that are.
__mmask64 HexDigits(__m512i bytes, __m512i& nibbles) {
    const __m512i low = _mm512_load_si512(kAsciiHexValues.data());
    const __m512i high = _mm512_load_si512(kAsciiHexValues.data() + 64);
    const __m512i values = _mm512_permutex2var_epi8(low, bytes, high);
    const __mmask64 digits = _mm512_cmplt_epu8_mask(values, _mm512_set1_epi8(16)) & ~_mm512_movepi8_mask(bytes);
    nibbles = _mm512_maskz_mov_epi8(digits, values);
    return digits;
}

// unescape() of the 64 bytes at `p` (kUnescapeBlockReads are read) to `o`, where
// 64 bytes are stored: "%uXXXX" and "%XX" groups of any unit but a
// surrogate, and plain ASCII, up to the first thing the general path must
// take (a surrogate group, a byte from 0x80 up and, checked, a literal
// stop) or the group that runs past the window, whichever comes first.
template <bool Checked, bool ThroughLines>
BlockResult DecodeBlockAvx512(const unsigned char* p, char* o) {
    const __m512i bytes = _mm512_loadu_si512(p);
    __mmask64 special = _mm512_movepi8_mask(bytes);
    if constexpr (Checked) special |= LiteralStops<ThroughLines>(bytes);
    const __mmask64 percent = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('%'));
    const __mmask64 firstPercent = _blsi_u64(percent);
    if (firstPercent == 0 || (special & (firstPercent - 1)) != 0) {
        // No group before the first special byte: the bytes up to it stand
        // for themselves.
        _mm512_storeu_si512(o, bytes);
        const auto read = static_cast<std::size_t>(_tzcnt_u64(special));
        BlockResult block{read, read, special != 0};
        if constexpr (ThroughLines)
            TrackLineEnds(_mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\n')), read, block,
                          [](unsigned i) { return i; });
        return block;
    }

    // Byte i of `after[k]` is byte i + k of the window; nk are their values
    // as hex digits.
    __m512i after[6];
    for (int k = 1; k < 6; ++k) after[k] = _mm512_loadu_si512(p + k);
    __m512i n1, n2, n3, n4, n5;
    const __mmask64 h1 = HexDigits(after[1], n1), h2 = HexDigits(after[2], n2), h3 = HexDigits(after[3], n3),
                    h4 = HexDigits(after[4], n4), h5 = HexDigits(after[5], n5);
    // Where each kind of group starts. No group holds a '%' after its
    // first byte, so they never overlap.
    const __mmask64 wide = percent & _mm512_cmpeq_epi8_mask(after[1], _mm512_set1_epi8('u')) & h2 & h3 & h4 & h5;
    const __mmask64 narrow = percent & ~wide & h1 & h2;

    // A "%uXXXX" unit is n2 n3 n4 n5; its UTF-8 bytes are made of n2, of
    // mid = n3 n4 >> 2 and of low = (n4 & 3) n5, six bits each.
    const __m512i three = _mm512_set1_epi8(3);
    const __m512i mid = _mm512_or_si512(_mm512_slli_epi16(n3, 2), _mm512_and_si512(_mm512_srli_epi16(n4, 2), three));
    const __m512i low = _mm512_or_si512(_mm512_slli_epi16(_mm512_and_si512(n4, three), 4), n5);
    const __mmask64 n2Zero = _mm512_testn_epi8_mask(n2, n2);
    const __mmask64 n3High = _mm512_cmpge_epu8_mask(n3, _mm512_set1_epi8(8));
    const __mmask64 wideOf3 = wide & (~n2Zero | n3High);  // from U+0800
    const __mmask64 wideOf1 =
        wide & n2Zero & _mm512_testn_epi8_mask(n3, n3) & _mm512_cmplt_epu8_mask(n4, _mm512_set1_epi8(8));
    const __mmask64 wideOf2 = wide & ~wideOf3 & ~wideOf1;
    const __mmask64 surrogate = wide & _mm512_cmpeq_epi8_mask(n2, _mm512_set1_epi8(0xD)) & n3High;
    // A "%XX" value is n1 n2.
    const __mmask64 narrowOf1 = narrow & _mm512_cmplt_epu8_mask(n1, _mm512_set1_epi8(8));
    const __mmask64 narrowOf2 = narrow & ~narrowOf1;

    // A group's first byte goes where it starts, its second and third one
    // and two places on; the rest of it is dropped below.
    const __m512i lead3 = _mm512_set1_epi8(static_cast<char>(0xE0)), lead2 = _mm512_set1_epi8(static_cast<char>(0xC0)),
                  tail = _mm512_set1_epi8(static_cast<char>(0x80));
    __m512i out = bytes;
    out = _mm512_mask_mov_epi8(out, wideOf3, _mm512_or_si512(n2, lead3));
    out = _mm512_mask_mov_epi8(out, wideOf2, _mm512_or_si512(mid, lead2));
    out = _mm512_mask_mov_epi8(out, wideOf1, _mm512_or_si512(_mm512_slli_epi16(n4, 4), n5));
    out = _mm512_mask_mov_epi8(out, narrowOf1, _mm512_or_si512(_mm512_slli_epi16(n1, 4), n2));
    out = _mm512_mask_mov_epi8(out, narrowOf2,
                               _mm512_or_si512(_mm512_and_si512(_mm512_srli_epi16(n1, 2), three), lead2));
    __m512i second = _mm512_or_si512(mid, tail);
    second = _mm512_mask_mov_epi8(second, wideOf2, _mm512_or_si512(low, tail));
    second = _mm512_mask_mov_epi8(
        second, narrowOf2, _mm512_or_si512(_mm512_or_si512(_mm512_slli_epi16(_mm512_and_si512(n1, three), 4), n2), tail));
    const __m512i third = _mm512_or_si512(low, tail);
    const __m512i previous = PreviousByteIndices();
    const __mmask64 seconds = (wideOf3 | wideOf2 | narrowOf2) << 1;
    const __mmask64 thirds = wideOf3 << 2;
    out = _mm512_mask_permutexvar_epi8(out, seconds, previous, second);
    out = _mm512_mask_permutexvar_epi8(out, thirds, _mm512_subs_epu8(previous, _mm512_set1_epi8(1)), third);

    const __mmask64 grouped =
        wide | wide << 1 | wide << 2 | wide << 3 | wide << 4 | wide << 5 | narrow | narrow << 1 | narrow << 2;
    special = (special & ~grouped) | surrogate;
    // A group that runs past the window is left to the next one.
    const __mmask64 cut = (wide >> 59 << 59) | (narrow >> 62 << 62);
    const __mmask64 ends = special | cut;
    const auto read = static_cast<std::size_t>(_tzcnt_u64(ends));
    const __mmask64 kept = _bzhi_u64(~grouped | wide | narrow | seconds | thirds, static_cast<unsigned>(read));
    _mm512_storeu_si512(o, _mm512_maskz_compress_epi8(kept, out));
    BlockResult block{read, static_cast<std::size_t>(_mm_popcnt_u64(kept)), (_blsi_u64(ends) & special) != 0};
    if constexpr (ThroughLines)
        TrackLineEnds(_mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\n')), read, block,
                      [kept](unsigned i) { return _mm_popcnt_u64(_bzhi_u64(kept, i)); });
    return block;
}


// Moves `track` past the LFs that the window at `p` (writing to `o`) took.
inline void FollowLines(const BlockResult& block, const unsigned char* p, char* o, const unsigned char* begin,
                        LineTrack& track) {
    track.lines += block.lineEnds;
    track.lineStart = static_cast<std::size_t>(p - begin) + block.lineStartRead;
    track.lineOut = o + block.lineStartWritten;
}

// Windows from `p` on, while kUnescapeBlockReads are left before `stop`,
// up to the first thing the general path must take. Not inlined: a call
// per run of windows keeps the shared loops as compact as the plain
// kernel's.
// Run through lines, `track` follows the LFs they take.
template <bool Checked, bool ThroughLines>
[[gnu::noinline]] WindowsEnd UnescapeWindows(const unsigned char* p, const unsigned char* stop, char* o,
                                             const unsigned char* begin, LineTrack* track) {
    while (static_cast<std::size_t>(stop - p) >= kUnescapeBlockReads) {
        const BlockResult block = DecodeBlockAvx512<Checked, ThroughLines>(p, o);
        if (ThroughLines && block.lineEnds != 0) FollowLines(block, p, o, begin, *track);
        p += block.read;
        o += block.written;
        if (block.atSpecial) break;
    }
    return {p, o};
}

}  // namespace
