/*
 * Asks CPUID and XGETBV which vector instruction sets the processor offers and the system
 * preserves across context switches, then keeps the answer for the life of the process. A set
 * counts only when both agree. For other targets or compilers both flags stay false.
 */
#include "conversion/kernels/isa_detection.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#include <cstdint>
#define QUILLBECK_DETECT_X86 1
#endif

namespace conversion::kernels {
namespace {

#ifdef QUILLBECK_DETECT_X86
struct CpuidRegisters {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
};

CpuidRegisters Cpuid(unsigned leaf, unsigned subleaf) {
    CpuidRegisters r;
    // A leaf above the processor's highest gives zeros, so every feature bit read from it counts
    // as absent.
    if (__get_cpuid_count(leaf, subleaf, &r.eax, &r.ebx, &r.ecx, &r.edx) == 0) return {};
    return r;
}

// The register state the system saves on a switch (XCR0); only to be asked
// where CPUID says OSXSAVE.
std::uint64_t SavedRegisterState() {
    unsigned low = 0, high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return std::uint64_t{high} << 32 | low;
}

bool Bit(unsigned word, int bit) { return (word >> bit & 1u) != 0; }

InstructionSets Detect() {
    InstructionSets sets;
    const CpuidRegisters basic = Cpuid(1, 0);
    if (!Bit(basic.ecx, 27)) return sets;  // no OSXSAVE: no AVX state is saved
    // XGETBV faults without OSXSAVE, so the return above has to stay ahead of it.
    const std::uint64_t saved = SavedRegisterState();
    constexpr std::uint64_t kSseAndAvx = 0x6, kAvx512State = 0xE0;  // XMM|YMM; opmask, ZMM0-15 high, ZMM16-31
    // All bits of a mask must be set: 0x7 passes here but fails the ZMM test, 0xE7 passes both.
    const bool ymmSaved = (saved & kSseAndAvx) == kSseAndAvx;
    const bool zmmSaved = ymmSaved && (saved & kAvx512State) == kAvx512State;

    const CpuidRegisters extended = Cpuid(7, 0);
    const CpuidRegisters amd = Cpuid(0x80000001, 0);
    const bool popcnt = Bit(basic.ecx, 23), fma = Bit(basic.ecx, 12), movbe = Bit(basic.ecx, 22),
               avx = Bit(basic.ecx, 28), f16c = Bit(basic.ecx, 29);
    const bool bmi1 = Bit(extended.ebx, 3), avx2 = Bit(extended.ebx, 5), bmi2 = Bit(extended.ebx, 8);
    const bool lzcnt = Bit(amd.ecx, 5);
    sets.x86_64_v3 = ymmSaved && avx && avx2 && bmi1 && bmi2 && fma && f16c && lzcnt && movbe && popcnt;

    const bool avx512f = Bit(extended.ebx, 16), avx512bw = Bit(extended.ebx, 30);
    const bool vbmi = Bit(extended.ecx, 1), vbmi2 = Bit(extended.ecx, 6);
    // Builds on the v3 result, so lacking even MOVBE rules this out too.
    sets.avx512Vbmi2 = sets.x86_64_v3 && zmmSaved && avx512f && avx512bw && vbmi && vbmi2;
    return sets;
}
#else
InstructionSets Detect() { return {}; }
#endif

}  // namespace

const InstructionSets& ProcessorInstructionSets() {
    // Detection runs on the first call, once even if threads race.
    static const InstructionSets sets = Detect();
    return sets;
}

}  // namespace conversion::kernels
