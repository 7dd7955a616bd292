// The UTF-8 kernels: escape() and unescape() of UTF-8 text, one complete
// implementation per instruction set, each in its own folder and built with
// its own target flags from the shared loops in generic/:
//
//   plain   portable C++, the reference twin; every processor
//   avx2    x86-64-v3 (AVX2, BMI1, BMI2, LZCNT, POPCNT, ...)
//   avx512  AVX-512 BW, VBMI and VBMI2 windows on top of avx2's set
//
// One is chosen on first use (ActiveKernel): the one this processor and its
// system run that comes last above, or the one QUILLBECK_KERNEL names. The
// tests run every kernel the processor has (Supported) against the plain one.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "conversion/conversion.h"
#include "conversion/utf8_escape.h"

namespace conversion::kernels {

// What each function does is said in conversion/utf8_escape.h: escape of
// many lines as they came in, from a line's start on through every LF
// (checked, LinesResult), and of a literal's value from `from` to `until`, the same for unescape, and the
// first lone surrogate a value's unescape() gives.
struct Utf8Kernel {
    std::string_view name;
    detail::LinesResult (*escapeLines)(std::string_view text, std::size_t from, EscapeMode mode, char* out);
    detail::LinesResult (*unescapeLines)(std::string_view text, std::size_t from, char* out);
    detail::WriteResult (*escapeValue)(std::string_view value, std::size_t from, std::size_t until,
                                       EscapeMode mode, char* out);
    detail::WriteResult (*unescapeValue)(std::string_view value, std::size_t from, std::size_t until, char* out);
    std::optional<char16_t> (*findLoneSurrogate)(std::string_view value);
};

// Every kernel this build holds, the plain one first; a build for another
// processor than x86-64 holds the plain one alone.
std::span<const Utf8Kernel* const> BuiltKernels();
// The names of every kernel the project has, built here or not, in the same
// order, so that a test can say which one it skips.
std::span<const std::string_view> KernelNames();

const Utf8Kernel& PlainKernel();
// The built kernel named `name`, or nothing.
const Utf8Kernel* FindKernel(std::string_view name);
// Whether this processor, with its system, runs `kernel`.
bool Supported(const Utf8Kernel& kernel);

// The kernel for `request` (QUILLBECK_KERNEL's value; null or empty for
// none): the one named, or for none the fastest supported one. A name that
// is unknown, not built or not supported gives no kernel and why.
struct KernelChoice {
    const Utf8Kernel* kernel = nullptr;
    std::string refusal;
};
KernelChoice ChooseKernel(const char* request);

// The kernel this process converts with, chosen once from QUILLBECK_KERNEL
// and the processor. A request refused is not followed: the process uses the
// fastest supported kernel, and RefusedKernelRequest says why, for a program
// to report (the command line stops on it).
const Utf8Kernel& ActiveKernel();
std::optional<std::string> RefusedKernelRequest();

}  // namespace conversion::kernels
