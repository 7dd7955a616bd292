// EncodeLines on arbitrary line lists, in both modes.
#include <cstddef>
#include <cstdint>

#include "conversion/conversion.h"
#include "fuzz_input.h"
#include "line_properties.h"

using conversion::EncodeLines;
using conversion::EscapeMode;
using fuzz_input::Check;

// Encodes one list in both modes, then holds each result to the per-line rules; a broken one
// aborts the process. Even empty input gives one empty line.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto lines = fuzz_input::Lines(data, size);
    const auto percent = EncodeLines(lines, EscapeMode::Percent);
    const auto backslash = EncodeLines(lines, EscapeMode::Backslash);
    // Both sizes are checked before the loop, which indexes the two results by line number.
    Check(percent.size() == lines.size(), "one percent result per line", {});
    Check(backslash.size() == lines.size(), "one backslash result per line", {});

    for (std::size_t i = 0; i < lines.size(); ++i) {
        line_properties::CheckEncoded(lines[i], percent[i]);
        // Compares against percent[i], which CheckEncoded has just matched with the reference, so
        // this order matters.
        line_properties::CheckBackslashMode(lines[i], percent[i], backslash[i]);
        // Nothing carries over from the lines before.
        const auto alone = EncodeLines({lines[i]}, EscapeMode::Percent);
        // The size test comes first so that alone[0] is read only if it exists.
        Check(alone.size() == 1 && alone[0] == percent[i], "a line encodes the same alone and in a list", lines[i],
              percent[i]);
    }
    return 0;
}
