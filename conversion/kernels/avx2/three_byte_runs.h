// escape() of runs of three-byte characters, most of CJK text, ten
// characters at a time with AVX2, for the x86 kernels: included inside the
// implementation's namespace, after <immintrin.h>.
//
// It needs no byte compress, which AVX2 lacks: each byte of a three-byte
// character writes exactly two bytes ("%u", then two hex digits from the
// second byte, two from the third), so a run's output is its bytes' two
// outputs interleaved. Each 128-bit lane holds five whole characters, so
// that nothing crosses lanes; a step converts as many leading characters as
// are of that kind, and the shared loop takes what follows.
//
// Measured with bench/conversion_bench (Utf8/EncodePercent/mixed20k, avx2
// kernel): about 1.25x the shared loop alone. The same done for unescape()'s
// "%uXXXX" runs, four groups a step, was exact but slower (0.75x): the byte
// loop takes a group in about four cycles, as fast as the step per group,
// and the step's set-up and late exit cost more on the corpus's runs.
//
// Its plain twin is the shared loop's character-at-a-time code for the
// same runs; the tests run every kernel against the plain one.

namespace {

// Escapes the run of three-byte characters at `p` (other than the overlong
// and surrogate forms, which the shared loop sorts out), ten at a time,
// with `groupStart` before each "uXXXX". Reads 31 bytes, so runs only while
// that many are left before `stop`; stores 62 bytes at `o`, at most twice
// the bytes it reads, which the escaped form's room (three bytes a byte)
// holds. False when it took no character.
[[gnu::always_inline]] inline bool EscapeThreeByteRun(const unsigned char*& p, const unsigned char* stop,
                                                      char groupStart, char*& o) {
    const unsigned char* const from = p;
    // Lane 0 holds bytes 0..14, lane 1 bytes 15..29: five characters each,
    // leads at 0, 3, 6, 9 and 12 of the lane; byte 15 of a lane is unused.
    const __m256i leads = _mm256_broadcastsi128_si256(
        _mm_setr_epi8(-1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, 0));
    const __m256i seconds = _mm256_broadcastsi128_si256(
        _mm_setr_epi8(0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0));
    const __m256i roleBits = _mm256_blendv_epi8(_mm256_set1_epi8(static_cast<char>(0xC0)),
                                                _mm256_set1_epi8(static_cast<char>(0xF0)), leads);
    const __m256i roleValues = _mm256_blendv_epi8(_mm256_set1_epi8(static_cast<char>(0x80)),
                                                  _mm256_set1_epi8(static_cast<char>(0xE0)), leads);
    const __m256i hexDigits = _mm256_broadcastsi128_si256(
        _mm_setr_epi8('0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'));
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    while (stop - p >= 31) {
        const __m256i bytes = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 15)), 1);
        __m256i fits = _mm256_cmpeq_epi8(_mm256_and_si256(bytes, roleBits), roleValues);
        // A lead's low four bits and its second byte's bit 5 tell the forms
        // left to the shared loop: E0 80..9F (overlong), ED A0..BF (surrogate).
        const __m256i next = _mm256_srli_si256(bytes, 1);
        const __m256i low = _mm256_and_si256(bytes, nibble);
        const __m256i form = _mm256_or_si256(_mm256_add_epi8(low, low),
                                             _mm256_srli_epi16(_mm256_and_si256(next, _mm256_set1_epi8(0x20)), 5));
        const __m256i leftOut = _mm256_and_si256(
            leads, _mm256_or_si256(_mm256_cmpeq_epi8(form, _mm256_setzero_si256()),
                                   _mm256_cmpeq_epi8(form, _mm256_set1_epi8(0x1B))));
        fits = _mm256_andnot_si256(leftOut, fits);
        // The fitting bytes of both lanes, in order; the characters before
        // the first that does not fit are taken.
        // (Shifts rather than pext, which older AMD processors run slowly.)
        const auto fitBytes = static_cast<unsigned>(_mm256_movemask_epi8(fits));
        const unsigned fitting = (fitBytes & 0x7FFFu) | (fitBytes >> 1 & 0x3FFF8000u);
        const unsigned leading = _tzcnt_u32(~fitting);
        const unsigned characters = leading * 171 >> 9;  // leading / 3, for leading <= 30

        // The two hex digits each byte writes: a second byte those of the
        // lead's low four bits and its own bits 2..5; a third byte those of
        // the second's bits 0..1 with its own bits 4..5, and its low four.
        const __m256i previous = _mm256_slli_si256(bytes, 1);
        const __m256i thirdFirst =
            _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi16(previous, 2), _mm256_set1_epi8(0x0C)),
                            _mm256_and_si256(_mm256_srli_epi16(bytes, 4), _mm256_set1_epi8(0x03)));
        const __m256i first = _mm256_blendv_epi8(thirdFirst, _mm256_and_si256(previous, nibble), seconds);
        const __m256i second = _mm256_blendv_epi8(low, _mm256_and_si256(_mm256_srli_epi16(bytes, 2), nibble), seconds);
        const __m256i firstOut =
            _mm256_blendv_epi8(_mm256_shuffle_epi8(hexDigits, first), _mm256_set1_epi8(groupStart), leads);
        const __m256i secondOut = _mm256_blendv_epi8(_mm256_shuffle_epi8(hexDigits, second), _mm256_set1_epi8('u'), leads);
        const __m256i low8 = _mm256_unpacklo_epi8(firstOut, secondOut);
        const __m256i high8 = _mm256_unpackhi_epi8(firstOut, secondOut);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm256_castsi256_si128(low8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 16), _mm256_castsi256_si128(high8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 30), _mm256_extracti128_si256(low8, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 46), _mm256_extracti128_si256(high8, 1));
        if (characters < 10) {
            p += 3 * characters;
            o += 6 * characters;
            break;
        }
        p += 30;
        o += 60;
    }
    return p != from;
}

}  // namespace
