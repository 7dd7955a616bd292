// The AVX-512 kernel: the shared loops with AVX-512 unescape windows of 64
// bytes (decode_windows.h) and, as in the AVX2 kernel, escape windows of 32
// bytes and unescape()'s plain runs copied sixteen bytes at a time. Built
// with x86-64-v3's flags and AVX-512 F, BW, VBMI and VBMI2
// (conversion/CMakeLists.txt); run only where the processor has them all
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
namespace avx512 {

#include "conversion/kernels/avx512/decode_windows.h"
#include "conversion/kernels/avx2/encode_windows.h"
#include "conversion/kernels/avx2/plain_run.h"
#include "conversion/kernels/avx2/three_byte_runs.h"
#include "conversion/kernels/generic/utf8_escape_kernel.h"

}  // namespace avx512

extern const Utf8Kernel kAvx512Kernel;
constexpr Utf8Kernel kAvx512Kernel = avx512::MakeKernel("avx512");

}  // namespace conversion::kernels
