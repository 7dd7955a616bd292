// Tests that run once for each UTF-8 kernel, all in one process: a fixture
// whose parameter starts with the kernel's name, and which reports the test
// skipped where this build holds no such kernel or the processor lacks what
// it needs, so that a kernel never passes without having run.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "conversion/kernels/kernel.h"
#include "conversion/utf8_lines.h"

namespace kernel_under_test {

using conversion::kernels::Utf8Kernel;

// The kernel of the test that runs now.
inline const Utf8Kernel*& Current() {
    static const Utf8Kernel* kernel = nullptr;
    return kernel;
}
inline const Utf8Kernel& TestedKernel() { return *Current(); }

inline conversion::Utf8LinesOutcome Convert(std::string_view text, conversion::Operation operation,
                                            conversion::ByteOutput& out) {
    return conversion::ConvertUtf8Lines(text, operation, out, TestedKernel());
}

// Every kernel the project has, built here or not.
inline auto AllKernels() { return ::testing::ValuesIn(conversion::kernels::KernelNames()); }

// Why the kernel named `name` cannot run here; empty when it can.
inline std::string WhyNotRun(std::string_view name) {
    const Utf8Kernel* const kernel = conversion::kernels::FindKernel(name);
    if (kernel == nullptr) return "kernel " + std::string(name) + " is not built for this processor's architecture";
    if (!conversion::kernels::Supported(*kernel))
        return "this processor lacks the instructions of kernel " + std::string(name);
    return {};
}

inline std::string_view KernelName(std::string_view name) { return name; }
template <typename... Rest>
std::string_view KernelName(const std::tuple<std::string_view, Rest...>& param) {
    return std::get<0>(param);
}

// A test's name suffix: the kernel's name.
struct NameOfKernel {
    template <typename Info>
    std::string operator()(const Info& info) const {
        return std::string(KernelName(info.param));
    }
};
inline constexpr NameOfKernel Name{};

template <typename... Extra>
using ParamOf = std::conditional_t<sizeof...(Extra) == 0, std::string_view, std::tuple<std::string_view, Extra...>>;

template <typename... Extra>
class KernelTest : public ::testing::TestWithParam<ParamOf<Extra...>> {
protected:
    void SetUp() override {
        const std::string_view name = KernelName(this->GetParam());
        if (const std::string why = WhyNotRun(name); !why.empty()) GTEST_SKIP() << why;
        Current() = conversion::kernels::FindKernel(name);
    }
    void TearDown() override { Current() = nullptr; }
    // The parameter after the kernel's name.
    const auto& Param() const { return std::get<1>(this->GetParam()); }
};

}  // namespace kernel_under_test
