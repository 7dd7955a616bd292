#include "conversion/conversion.h"
#include "conversion/script_text.h"
#include "conversion/unit_scan.h"

namespace conversion {
namespace {

// A line may go between the quotes of the assignment only if no bare double
// quote ends the literal early and no final backslash escapes the closing
// quote. A backslash and the unit after it are passed over as a pair.
bool PassesLiteralCheck(std::u16string_view line) {
    for (std::size_t i = detail::FindQuoteOrBackslash(line, 0); i < line.size();
         i = detail::FindQuoteOrBackslash(line, i + 2)) {
        if (line[i] == u'"' || i + 1 == line.size()) return false;
    }
    return true;
}

// Runs the scratch script of each line that passes the literal check; a line
// that fails it gets the empty text without a script. `tail` is the script's
// part after the line; `finish` is applied to every evaluated result.
template <typename Finish>
std::vector<std::u16string> ConvertLines(const std::vector<std::u16string>& lines, std::u16string_view tail,
                                         Finish finish) {
    std::vector<std::u16string> results;
    results.reserve(lines.size());
    detail::ScratchScript scratch(tail);
    for (const std::u16string& line : lines) {
        if (!PassesLiteralCheck(line)) {
            results.emplace_back();
            continue;
        }
        std::u16string result = EvalScript(scratch.Compose(line), detail::kTransExpression);
        finish(result);
        results.push_back(std::move(result));
    }
    return results;
}

}  // namespace

std::vector<std::u16string> EncodeLines(const std::vector<std::u16string>& lines, EscapeMode mode) {
    return ConvertLines(lines, detail::kEscapeTail, [mode](std::u16string& result) {
        if (mode == EscapeMode::Backslash) detail::ReplaceUnit(result.data(), result.size(), u'%', u'\\');
    });
}

std::vector<std::u16string> DecodeLines(const std::vector<std::u16string>& lines) {
    return ConvertLines(lines, detail::kUnescapeTail, [](std::u16string&) {});
}

}  // namespace conversion
