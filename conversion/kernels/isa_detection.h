// What instruction sets this processor has and its system keeps the
// registers of, asked once.
#pragma once

namespace conversion::kernels {

struct InstructionSets {
    // x86-64-v3: AVX, AVX2, BMI1, BMI2, FMA, F16C, LZCNT, MOVBE, POPCNT, with
    // the system saving the AVX registers.
    bool x86_64_v3 = false;
    // The AVX-512 kernel's extras: F, BW, VBMI, VBMI2, with the system saving
    // the AVX-512 registers. Its windows also use BMI1, BMI2 and POPCNT,
    // which x86_64_v3 holds.
    bool avx512Vbmi2 = false;
};

const InstructionSets& ProcessorInstructionSets();

}  // namespace conversion::kernels
