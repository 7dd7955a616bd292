// The fixed texts of the per-line scratch script, and how it is put together.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace conversion::detail {

// A scratch script is kAssignmentOpen, the input line, then a tail: the
// quote and semicolon that close the assignment line, and the escape or
// unescape function text. Every line of it ends in CR LF.
inline constexpr std::u16string_view kAssignmentOpen = u"var str=\"";

inline constexpr std::u16string_view kEscapeTail =
    u"\";\r\n"
    u"function trans(){\r\n"
    u"var strtemp;\r\n"
    u"strtemp=escape(str);\r\n"
    u"return trans=strtemp;\r\n"
    u"}\r\n";

inline constexpr std::u16string_view kUnescapeTail =
    u"\";\r\n"
    u"function trans(){\r\n"
    u"var strtemp;\r\n"
    u"strtemp=unescape(str);\r\n"
    u"return trans=strtemp;\r\n"
    u"}\r\n";

// The function texts alone, without the closing quote and semicolon.
inline constexpr std::size_t kAssignmentCloseSize = 4;  // '"', ';', CR, LF
inline constexpr std::u16string_view kEscapeFunction = kEscapeTail.substr(kAssignmentCloseSize);
inline constexpr std::u16string_view kUnescapeFunction = kUnescapeTail.substr(kAssignmentCloseSize);

// The expression evaluated after every scratch script.
inline constexpr std::u16string_view kTransExpression = u"trans()";

// Whole-text equality at memcmp speed (char_traits<char16_t>::compare walks
// one unit at a time). Short texts, such as the expression and the start of
// the assignment, are compared four units at a time without a call.
inline bool SameUnits(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    const std::size_t bytes = a.size() * sizeof(char16_t);
    if (bytes > 32) return std::memcmp(a.data(), b.data(), bytes) == 0;
    const char* const p = reinterpret_cast<const char*>(a.data());
    const char* const q = reinterpret_cast<const char*>(b.data());
    const auto word = [](const char* at) {
        std::uint64_t w;
        std::memcpy(&w, at, sizeof w);
        return w;
    };
    if (bytes < 8) return std::memcmp(p, q, bytes) == 0;
    // Whole words, then the last eight bytes, which may overlap the words.
    std::uint64_t difference = word(p + bytes - 8) ^ word(q + bytes - 8);
    for (std::size_t i = 0; i + 8 <= bytes; i += 8) difference |= word(p + i) ^ word(q + i);
    return difference == 0;
}

// Replaces the contents of `script` with the scratch script for one input
// line; `tail` is kEscapeTail or kUnescapeTail. The buffer's capacity is
// kept, so a caller that reuses it for every line allocates only when a
// longer line comes along.
inline void ComposeScript(std::u16string& script, std::u16string_view line, std::u16string_view tail) {
    script.resize(kAssignmentOpen.size() + line.size() + tail.size());
    char16_t* out = script.data();
    std::memcpy(out, kAssignmentOpen.data(), kAssignmentOpen.size() * sizeof(char16_t));
    out += kAssignmentOpen.size();
    std::memcpy(out, line.data(), line.size() * sizeof(char16_t));
    out += line.size();
    std::memcpy(out, tail.data(), tail.size() * sizeof(char16_t));
}

}  // namespace conversion::detail
