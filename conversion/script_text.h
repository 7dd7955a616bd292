// The fixed texts of the per-line scratch script, and how it is put together.
#pragma once

#include <cstring>
#include <string>
#include <string_view>

namespace conversion::detail {

// The assignment line is kAssignmentOpen, the input line, kAssignmentClose.
inline constexpr std::u16string_view kAssignmentOpen = u"var str=\"";
inline constexpr std::u16string_view kAssignmentClose = u"\";\r\n";

inline constexpr std::u16string_view kEscapeFunction =
    u"function trans(){\r\n"
    u"var strtemp;\r\n"
    u"strtemp=escape(str);\r\n"
    u"return trans=strtemp;\r\n"
    u"}\r\n";

inline constexpr std::u16string_view kUnescapeFunction =
    u"function trans(){\r\n"
    u"var strtemp;\r\n"
    u"strtemp=unescape(str);\r\n"
    u"return trans=strtemp;\r\n"
    u"}\r\n";

// The expression evaluated after every scratch script.
inline constexpr std::u16string_view kTransExpression = u"trans()";

// Whole-text equality at memcmp speed (char_traits<char16_t>::compare walks
// one unit at a time).
inline bool SameUnits(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0;
}

// Replaces the contents of `script` with the scratch script for one input
// line. The buffer's capacity is kept, so a caller that reuses it for every
// line allocates only when a longer line comes along.
inline void ComposeScript(std::u16string& script, std::u16string_view line, std::u16string_view functionText) {
    script.clear();
    script.reserve(kAssignmentOpen.size() + line.size() + kAssignmentClose.size() + functionText.size());
    script.append(kAssignmentOpen).append(line).append(kAssignmentClose).append(functionText);
}

}  // namespace conversion::detail
