// unescape()'s copy of plain ASCII runs, sixteen bytes at a time, for the
// x86 kernels (avx2, and avx512 on top of it): included inside the
// implementation's namespace, after <immintrin.h> and <bit>.
//
// Measured on bench/conversion_bench against the byte loop of the plain
// kernel: it pays on runs of ASCII.

namespace {

// A plain run, sixteen bytes at a time while no byte needs a look: no '%',
// nothing from 0x80 up and, checked, no literal stop. Each block is stored
// whole and as much of it kept as comes before the first such byte; the
// output never runs ahead of the input, so the store fits. False when fewer
// than sixteen bytes are left, for the byte loop to take.
template <bool Checked>
[[gnu::always_inline]] inline bool CopyPlainRun(const unsigned char*& p, const unsigned char* stop, char*& o) {
    if (stop - p < 16) return false;
    while (stop - p >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i special = _mm_cmpeq_epi8(block, _mm_set1_epi8('%'));
        if constexpr (Checked) {
            special = _mm_or_si128(special, _mm_cmpeq_epi8(block, _mm_set1_epi8('"')));
            special = _mm_or_si128(special, _mm_cmpeq_epi8(block, _mm_set1_epi8('\\')));
            special = _mm_or_si128(special, _mm_cmpeq_epi8(block, _mm_set1_epi8('\r')));
            special = _mm_or_si128(special, _mm_cmpeq_epi8(block, _mm_set1_epi8('\n')));
        }
        const auto bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(special, block)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), block);
        const std::size_t plain = bits == 0 ? 16 : static_cast<std::size_t>(std::countr_zero(bits));
        o += plain;
        p += plain;
        if (plain < 16) break;
    }
    return true;
}

}  // namespace
