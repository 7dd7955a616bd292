// The plain kernel: the shared loops alone, in portable C++. It is the
// reference twin every other kernel is tested against, and the kernel of
// every processor the others do not run on.
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "conversion/escape_alphabet.h"
#include "conversion/kernels/kernel.h"
#include "conversion/unit_scan.h"
#include "conversion/utf8_escape.h"
#include "conversion/utf8_sequence.h"

namespace conversion::kernels {
namespace plain {
namespace {

using conversion::detail::WindowsEnd;

// No windows: the loops take every byte.
constexpr bool kHasEscapeWindows = false;
constexpr bool kHasUnescapeWindows = false;
constexpr std::size_t kUnescapeBlockReads = 0;
template <bool Checked, bool ThroughLines>
WindowsEnd EscapeWindows(const unsigned char* p, const unsigned char*, char, char* o, const unsigned char*,
                         conversion::detail::LineTrack*) {
    return {p, o};
}
template <bool Checked, bool ThroughLines>
WindowsEnd UnescapeWindows(const unsigned char* p, const unsigned char*, char* o, const unsigned char*,
                           conversion::detail::LineTrack*) {
    return {p, o};
}
// Plain runs go byte by byte.
template <bool Checked>
bool CopyPlainRun(const unsigned char*&, const unsigned char*, char*&) {
    return false;
}
// Runs of three-byte characters too.
bool EscapeThreeByteRun(const unsigned char*&, const unsigned char*, char, char*&) { return false; }

}  // namespace

#include "conversion/kernels/generic/utf8_escape_kernel.h"

}  // namespace plain

extern const Utf8Kernel kPlainKernel;
constexpr Utf8Kernel kPlainKernel = plain::MakeKernel("plain");

}  // namespace conversion::kernels
