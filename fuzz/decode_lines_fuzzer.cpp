// DecodeLines on arbitrary line lists, and decoding what EncodeLines gives.
#include <cstddef>
#include <cstdint>

#include "conversion/conversion.h"
#include "fuzz_input.h"
#include "line_properties.h"
#include "reference/reference.h"  // tests/

using conversion::DecodeLines;
using conversion::EncodeLines;
using conversion::EscapeMode;
using fuzz_input::Check;

namespace {

// Units that a backslash-mode encoding gives back on decoding: the literal
// reader turns \uXXXX into the unit again, and escape() leaves these alone.
bool SurvivesBackslashMode(std::u16string_view line) {
    for (const char16_t c : line)
        if (c < 256 && !reference::LeftAloneByEscape(c)) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto lines = fuzz_input::Lines(data, size);
    const auto decoded = DecodeLines(lines);
    const auto percent = EncodeLines(lines, EscapeMode::Percent);
    const auto backslash = EncodeLines(lines, EscapeMode::Backslash);
    const auto percentBack = DecodeLines(percent);
    const auto backslashBack = DecodeLines(backslash);
    Check(decoded.size() == lines.size(), "one decoded result per line", {});
    Check(percentBack.size() == lines.size() && backslashBack.size() == lines.size(),
          "one result per line after a round trip", {});

    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::u16string& line = lines[i];
        line_properties::CheckDecoded(line, decoded[i], percent[i]);

        // Percent-mode output is plain escape() text: decoding it gives the
        // literal value back, which for a line free of \ " CR LF is the line.
        Check(percentBack[i] == reference::Unescape(percent[i]), "decoding a percent encoding gives the literal value",
              line, percentBack[i], reference::Unescape(percent[i]));
        if (!reference::HasLiteralSpecials(line))
            Check(percentBack[i] == line, "plain line survives the percent round trip", line, percentBack[i], line);
        if (!reference::HasLiteralSpecials(line) && SurvivesBackslashMode(line))
            Check(backslashBack[i] == line, "line of units from 256 up survives the backslash round trip", line,
                  backslashBack[i], line);

        const auto alone = DecodeLines({line});
        Check(alone.size() == 1 && alone[0] == decoded[i], "a line decodes the same alone and in a list", line,
              decoded[i]);
    }
    return 0;
}
