#include "conversion/conversion.h"
#include "conversion/eval_script.h"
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

// The same for views of the lines, each result appended to `results.text`
// where the script's value is written, without a string of its own.
// `backslash`: every '%' of a result becomes '\\'.
void AppendConvertedLines(std::span<const std::u16string_view> lines, std::u16string_view tail, bool backslash,
                          JoinedResults& results) {
    results.ends.reserve(results.ends.size() + lines.size());
    detail::ScratchScript scratch(tail);
    std::u16string storage;
    for (const std::u16string_view line : lines) {
        if (PassesLiteralCheck(line)) {
            const std::size_t start = results.text.size();
            detail::AppendScriptValue(scratch.Compose(line), detail::kTransExpression, results.text, storage);
            if (backslash) detail::ReplaceUnit(results.text.data() + start, results.text.size() - start, u'%', u'\\');
        }
        results.ends.push_back(results.text.size());
    }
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

void EncodeLines(std::span<const std::u16string_view> lines, EscapeMode mode, JoinedResults& results) {
    AppendConvertedLines(lines, detail::kEscapeTail, mode == EscapeMode::Backslash, results);
}

void DecodeLines(std::span<const std::u16string_view> lines, JoinedResults& results) {
    AppendConvertedLines(lines, detail::kUnescapeTail, false, results);
}

}  // namespace conversion
