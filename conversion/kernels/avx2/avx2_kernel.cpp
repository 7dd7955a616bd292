// The AVX2 kernel: the shared loops built for x86-64-v3 (AVX2, BMI1, BMI2,
// LZCNT, POPCNT, ...), with windows of 32 bytes for escape()
// (encode_windows.h) and unescape() (decode_windows.h), and unescape()'s
// plain runs copied sixteen bytes at a time. Built with those target flags
// (conversion/CMakeLists.txt); run only where the processor has them
// (dispatch.cpp).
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

#include "conversion/kernels/avx2/decode_windows.h"
#include "conversion/kernels/avx2/encode_windows.h"
#include "conversion/kernels/avx2/plain_run.h"
#include "conversion/kernels/avx2/three_byte_runs.h"
#include "conversion/kernels/generic/utf8_escape_kernel.h"

}  // namespace avx2

extern const Utf8Kernel kAvx2Kernel;
constexpr Utf8Kernel kAvx2Kernel = avx2::MakeKernel("avx2");

}  // namespace conversion::kernels
