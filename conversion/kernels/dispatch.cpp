// The one place that picks a kernel.
#include <array>
#include <cstdlib>
#include <vector>

#include "conversion/kernels/isa_detection.h"
#include "conversion/kernels/kernel.h"

namespace conversion::kernels {

// Defined by each implementation's file; QUILLBECK_KERNEL_AVX2 and
// QUILLBECK_KERNEL_AVX512 say which of them this build holds.
extern const Utf8Kernel kPlainKernel;
#ifdef QUILLBECK_KERNEL_AVX2
extern const Utf8Kernel kAvx2Kernel;
#endif
#ifdef QUILLBECK_KERNEL_AVX512
extern const Utf8Kernel kAvx512Kernel;
#endif

namespace {

// Ordered from least to most preferred, since ChooseKernel() keeps the last supported entry. The
// size repeats the #ifdefs of the initializer: counting one entry too many would leave a null
// pointer that the loops below dereference.
constexpr std::array<const Utf8Kernel*, 1
#ifdef QUILLBECK_KERNEL_AVX2
                                            + 1
#endif
#ifdef QUILLBECK_KERNEL_AVX512
                                            + 1
#endif
                     >
    kBuilt = {&kPlainKernel,
#ifdef QUILLBECK_KERNEL_AVX2
              &kAvx2Kernel,
#endif
#ifdef QUILLBECK_KERNEL_AVX512
              &kAvx512Kernel,
#endif
};

// Holds the names whatever the build contains, so that ChooseKernel() can tell a kernel left out
// of this build from a misspelt name.
constexpr std::array<std::string_view, 3> kNames = {"plain", "avx2", "avx512"};

std::string NameList() {
    std::string list;
    for (const std::string_view name : kNames) list.append(list.empty() ? "" : ", ").append(name);
    return list;
}

struct Chosen {
    const Utf8Kernel* kernel;
    std::optional<std::string> refusal;
};

// The static is initialized on the first call, even with several threads calling, so later changes
// to the environment variable have no effect.
const Chosen& ChosenOnce() {
    static const Chosen chosen = [] {
        const KernelChoice choice = ChooseKernel(std::getenv("QUILLBECK_KERNEL"));
        if (choice.kernel != nullptr) return Chosen{choice.kernel, std::nullopt};
        // A refused request falls back to the automatic choice, which is never null, and keeps the
        // refusal for RefusedKernelRequest().
        return Chosen{ChooseKernel(nullptr).kernel, choice.refusal};
    }();
    return chosen;
}

}  // namespace

std::span<const Utf8Kernel* const> BuiltKernels() { return kBuilt; }
std::span<const std::string_view> KernelNames() { return kNames; }

const Utf8Kernel& PlainKernel() { return kPlainKernel; }

const Utf8Kernel* FindKernel(std::string_view name) {
    for (const Utf8Kernel* kernel : kBuilt)
        if (kernel->name == name) return kernel;
    return nullptr;
}

// Goes by name, and any name not tested here counts as supported: a new kernel that needs special
// instructions must get its own line.
bool Supported(const Utf8Kernel& kernel) {
    const InstructionSets& sets = ProcessorInstructionSets();
    if (kernel.name == "avx2") return sets.x86_64_v3;
    if (kernel.name == "avx512") return sets.avx512Vbmi2;
    return true;
}

// An unset or empty request takes the best supported kernel. Otherwise exactly one of kernel and
// refusal is set.
KernelChoice ChooseKernel(const char* request) {
    if (request == nullptr || *request == '\0') {
        const Utf8Kernel* best = &kPlainKernel;
        for (const Utf8Kernel* kernel : kBuilt)
            if (Supported(*kernel)) best = kernel;
        return {best, {}};
    }
    const std::string_view name = request;
    std::string said = "QUILLBECK_KERNEL=" + std::string(name) + ": ";
    const Utf8Kernel* const kernel = FindKernel(name);
    if (kernel != nullptr && Supported(*kernel)) return {kernel, {}};
    if (kernel != nullptr) return {nullptr, said + "this processor (or its system) lacks the instructions it needs"};
    // In a build without AVX-512, "avx512" ends here, while "AVX2" matches nothing, as case
    // counts, and gets the list of names.
    for (const std::string_view known : kNames)
        if (known == name) return {nullptr, said + "this build has no such kernel (it is built for x86-64 only)"};
    return {nullptr, said + "no such kernel; the kernels are " + NameList()};
}

const Utf8Kernel& ActiveKernel() { return *ChosenOnce().kernel; }

std::optional<std::string> RefusedKernelRequest() { return ChosenOnce().refusal; }

}  // namespace conversion::kernels
