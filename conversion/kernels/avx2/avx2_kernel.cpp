// The AVX2 kernel: the shared loops built for x86-64-v3 (AVX2, BMI1, BMI2,
// LZCNT, POPCNT, ...), with unescape() 32 bytes a window (decode_windows.h)
// and its plain runs copied sixteen bytes at a time. Built with those
// target flags (conversion/CMakeLists.txt); run only where the processor
// has them (dispatch.cpp).
#include <immintrin.h>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "conversion/escape_alphabet.h"
#include "conversion/kernels/kernel.h"
#include "conversion/unit_scan.h"
#include "conversion/utf8_escape.h"
#include "conversion/utf8_sequence.h"

namespace conversion::kernels {
namespace avx2 {
namespace {

using conversion::detail::WindowsEnd;

constexpr bool kHasEscapeWindows = false;
template <bool Checked, bool ThroughLines>
WindowsEnd EscapeWindows(const unsigned char* p, const unsigned char*, char, char* o, const unsigned char*,
                         conversion::detail::LineTrack*) {
    return {p, o};
}

}  // namespace

#include "conversion/kernels/avx2/decode_windows.h"
#include "conversion/kernels/avx2/plain_run.h"
#include "conversion/kernels/avx2/three_byte_runs.h"
#include "conversion/kernels/generic/utf8_escape_kernel.h"

}  // namespace avx2

extern const Utf8Kernel kAvx2Kernel;
constexpr Utf8Kernel kAvx2Kernel = avx2::MakeKernel("avx2");

}  // namespace conversion::kernels
