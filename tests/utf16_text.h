// Small helpers for tests that work with UTF-16 text.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace test_text {

// Every unit as four hex digits, separated by spaces: readable in a failure
// message whatever the text holds (lone surrogates, NUL, CR).
inline std::string Hex(std::u16string_view text) {
    std::string out;
    char buf[8];
    for (const char16_t c : text) {
        std::snprintf(buf, sizeof buf, "%s%04X", out.empty() ? "" : " ", static_cast<unsigned>(c));
        out += buf;
    }
    return "[" + out + "]";
}

}  // namespace test_text
