// What must hold for the result of one line, whatever the line holds. Used by
// every fuzz target, so that a line reached through EvalScript or through the
// line lists is held to the same rules.
#pragma once

#include <string>
#include <string_view>

#include "fuzz_input.h"
#include "reference/reference.h"  // tests/

namespace line_properties {

using fuzz_input::Check;

// `percent` is the percent-mode encoding of `line`.
inline void CheckEncoded(std::u16string_view line, std::u16string_view percent) {
    if (!reference::PassesLiteralCheck(line))
        Check(percent.empty(), "line failing the literal check encodes to empty", line, percent);

    // The result is exactly escape() of some text (the literal's value), and
    // that value is never longer than the line: each escape sequence takes at
    // least as many units as it gives (\u{10FFFF}: ten units give two).
    const std::u16string value = reference::Unescape(percent);
    Check(reference::Escape(value) == percent, "encoding is escape() output", line, percent, reference::Escape(value));
    Check(value.size() <= line.size(), "literal value no longer than the line", line, value);
    Check(percent.size() <= 6 * line.size(), "encoding at most six units per line unit", line, percent);

    const std::u16string expected = reference::EncodeLine(line);
    Check(percent == expected, "encoding is escape() of the line read as a literal", line, percent, expected);
}

inline void CheckBackslashMode(std::u16string_view line, std::u16string_view percent, std::u16string_view backslash) {
    std::u16string expected(percent);
    for (char16_t& c : expected)
        if (c == u'%') c = u'\\';
    Check(backslash == expected, "backslash mode is percent mode with every % as \\", line, backslash, expected);
}

// `decoded` is DecodeLines of `line`, `percent` its percent-mode encoding.
inline void CheckDecoded(std::u16string_view line, std::u16string_view decoded, std::u16string_view percent) {
    if (!reference::PassesLiteralCheck(line))
        Check(decoded.empty(), "line failing the literal check decodes to empty", line, decoded);
    Check(decoded.size() <= line.size(), "decoding no longer than the line", line, decoded);

    // Both operations read the same literal value: encoding shows it, and
    // decoding must be unescape() of it.
    const std::u16string expected = reference::Unescape(reference::Unescape(percent));
    Check(decoded == expected, "decoding is unescape() of the literal value that encoding saw", line, decoded, expected);

    const std::u16string fromReference = reference::DecodeLine(line);
    Check(decoded == fromReference, "decoding is unescape() of the line read as a literal", line, decoded,
          fromReference);
}

}  // namespace line_properties
