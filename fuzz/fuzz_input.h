// Turns a fuzzer's bytes into UTF-16 text, and reports a broken property.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "utf16_text.h"  // tests/: Hex, for readable failure reports

namespace fuzz_input {

// Bytes below 0xF0 are the code unit of that value, so ASCII inputs and
// dictionary words map straight onto text. 0xF0-0xFE takes the next two bytes
// as one code unit (big-endian), which reaches every unit, lone surrogates
// included. 0xFF ends a line. A truncated 0xF0 group is dropped.
constexpr std::uint8_t kWideUnit = 0xF0;
constexpr std::uint8_t kLineBreak = 0xFF;

inline std::vector<std::u16string> Lines(const std::uint8_t* data, std::size_t size) {
    std::vector<std::u16string> lines(1);
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t b = data[i];
        if (b == kLineBreak) {
            lines.emplace_back();
        } else if (b >= kWideUnit) {
            if (size - i < 3) break;
            lines.back().push_back(static_cast<char16_t>(data[i + 1] << 8 | data[i + 2]));
            i += 2;
        } else {
            lines.back().push_back(b);
        }
    }
    return lines;
}

using test_text::Hex;

// A property does not hold: print what is needed to reproduce it and abort,
// which libFuzzer records as a crash with the input saved.
[[noreturn]] inline void Fail(const char* property, std::u16string_view input, std::u16string_view got,
                              std::u16string_view expected = {}) {
    std::fprintf(stderr, "property broken: %s\n  input    %s\n  got      %s\n  expected %s\n", property,
                 Hex(input).c_str(), Hex(got).c_str(), Hex(expected).c_str());
    std::abort();
}

inline void Check(bool holds, const char* property, std::u16string_view input, std::u16string_view got = {},
                  std::u16string_view expected = {}) {
    if (!holds) Fail(property, input, got, expected);
}

}  // namespace fuzz_input
