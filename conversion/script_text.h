// The fixed texts of the per-line scratch script, and how it is put together.
#pragma once

#include <cstring>
#include <string>
#include <string_view>

#include "conversion/unit_scan.h"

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

// Writes the scratch script for one input line to the start of `buffer` and
// returns it; `tail` is kEscapeTail or kUnescapeTail. The buffer only ever
// grows, so a caller that reuses it for every line allocates only when a
// longer line comes along, and shorter lines cost no resize.
inline std::u16string_view ComposeScript(std::u16string& buffer, std::u16string_view line, std::u16string_view tail) {
    const std::size_t size = kAssignmentOpen.size() + line.size() + tail.size();
    if (buffer.size() < size) buffer.resize(size);
    char16_t* out = buffer.data();
    std::memcpy(out, kAssignmentOpen.data(), kAssignmentOpen.size() * sizeof(char16_t));
    out += kAssignmentOpen.size();
    if (!line.empty()) {  // blank lines are common: spare them the call
        std::memcpy(out, line.data(), line.size() * sizeof(char16_t));
        out += line.size();
    }
    std::memcpy(out, tail.data(), tail.size() * sizeof(char16_t));
    return {buffer.data(), size};
}

}  // namespace conversion::detail
