// FindLiteralError on arbitrary lines: the first fault the plain reference
// reader finds, and an error exactly for the lines that convert to empty
// for being invalid.
#include <cstddef>
#include <cstdint>
#include <string>

#include "conversion/conversion.h"
#include "fuzz_input.h"
#include "reference/fault_kind.h"
#include "reference/reference.h"  // tests/

using conversion::EncodeLines;
using conversion::EscapeMode;
using conversion::FindLiteralError;
using fuzz_input::Check;

namespace {

// The offset and kind as text, for a failure report.
std::u16string Describe(const std::optional<conversion::LiteralError>& error) {
    if (!error) return u"none";
    const std::string text = std::to_string(error->offset) + " kind " + std::to_string(static_cast<int>(error->kind));
    return std::u16string(text.begin(), text.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (const std::u16string& line : fuzz_input::Lines(data, size)) {
        const auto error = FindLiteralError(line);
        const auto expected = reference::FirstFault(line);
        Check(error.has_value() == expected.has_value(), "an error exactly where the reference finds one", line,
              Describe(error));
        if (error) {
            Check(error->offset == expected->offset, "the reference's offset", line, Describe(error));
            Check(reference::FaultKindOf(error->kind) == expected->kind, "the reference's kind", line, Describe(error));
            Check(!FindLiteralError(std::u16string_view(line).substr(0, error->offset)),
                  "no error before the offset", line, Describe(error));
        }
        // A letter before the line keeps its value from being empty, so the
        // result is empty exactly when the line is invalid.
        const auto behindLetter = EncodeLines({u"A" + line}, EscapeMode::Percent);
        Check(behindLetter.size() == 1 && behindLetter[0].empty() == error.has_value(),
              "an error exactly for the lines that convert to empty for being invalid", line, Describe(error));
    }
    return 0;
}
