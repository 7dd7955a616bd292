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

// The escape and unescape function texts on their own, which the tails end
// with after the quote, semicolon and line break that close the assignment.
inline constexpr std::u16string_view kAssignmentClose = u"\";\r\n";
static_assert(kEscapeTail.starts_with(kAssignmentClose) && kUnescapeTail.starts_with(kAssignmentClose));
inline constexpr std::u16string_view kEscapeFunction = kEscapeTail.substr(kAssignmentClose.size());
inline constexpr std::u16string_view kUnescapeFunction = kUnescapeTail.substr(kAssignmentClose.size());

// The expression evaluated after every scratch script.
inline constexpr std::u16string_view kTransExpression = u"trans()";

// The scratch script for one input line after another: the opening, the
// line, then `tail` (kEscapeTail or kUnescapeTail). The buffer is reused, so
// it is allocated about once, and parts already in place are not written
// again: the opening never moves, and the tail stays put while the lines are
// of the same length (blank lines, say).
class ScratchScript {
public:
    explicit ScratchScript(std::u16string_view tail) : tail_(tail), buffer_(kAssignmentOpen) {}

    // Returns the script for `line`, valid until the next call.
    std::u16string_view Compose(std::u16string_view line) {
        const std::size_t tailAt = kAssignmentOpen.size() + line.size();
        const std::size_t size = tailAt + tail_.size();
        if (buffer_.size() < size) buffer_.resize(size);
        char16_t* const out = buffer_.data();
        if (!line.empty()) std::memcpy(out + kAssignmentOpen.size(), line.data(), line.size() * sizeof(char16_t));
        if (tailAt != tailAt_) {
            std::memcpy(out + tailAt, tail_.data(), tail_.size() * sizeof(char16_t));
            tailAt_ = tailAt;
        }
        return {out, size};
    }

private:
    std::u16string_view tail_;
    std::u16string buffer_;
    std::size_t tailAt_ = 0;  // where the tail was last written; 0: nowhere yet
};

}  // namespace conversion::detail
