// What the UTF-16 path gives for a line, as the UTF-8 conversions must give
// it: the tests and the fuzz target compare the two with this.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "conversion/conversion.h"
#include "conversion/utf8_lines.h"
#include "utf16_text.h"
#include "utf8_text.h"

namespace utf8_differential {

using conversion::Operation;
using conversion::Utf8Failure;
using Kind = Utf8Failure::Kind;

inline constexpr Operation kOperations[] = {Operation::EncodePercent, Operation::EncodeBackslash, Operation::Decode};

inline const char* NameOf(Operation operation) {
    switch (operation) {
        case Operation::EncodePercent: return "encode percent";
        case Operation::EncodeBackslash: return "encode backslash";
        case Operation::Decode: return "decode";
    }
    return "?";
}

inline std::string Printable(std::string_view bytes) {
    std::string out;
    char buf[8];
    for (const unsigned char b : bytes) {
        if (b >= 0x20 && b < 0x7F && b != '\\') {
            out += static_cast<char>(b);
        } else {
            std::snprintf(buf, sizeof buf, "\\x%02X", b);
            out += buf;
        }
    }
    return "\"" + out + "\"";
}

inline std::string Describe(const std::optional<Utf8Failure>& failure) {
    if (!failure) return "none";
    if (failure->kind == Kind::InvalidUtf8) return "invalid UTF-8 at byte " + std::to_string(failure->byte);
    return "lone surrogate " + test_text::Hex(std::u16string(1, failure->unit));
}

inline std::string Describe(const std::optional<conversion::Utf8LiteralError>& error) {
    if (!error) return "no literal error";
    return "literal error " + std::to_string(static_cast<int>(error->kind)) + " at byte " + std::to_string(error->byte) +
           ", character " + std::to_string(error->character);
}

// What the UTF-16 path gives for one line (without its end).
struct Expected {
    std::string result;
    bool invalidLiteral = false;
    std::optional<Utf8Failure> failure;
    // FindLiteralError's answer for the line, its place counted in the
    // line's UTF-8 bytes and in code points.
    std::optional<conversion::Utf8LiteralError> literalError;
};

// FindLiteralError's answer for a line without lone surrogates, as
// FindUtf8LiteralError must give it for the line's UTF-8 bytes.
inline std::optional<conversion::Utf8LiteralError> ExpectedLiteralError(const std::u16string& line) {
    const auto error = conversion::FindLiteralError(line);
    if (!error) return std::nullopt;
    const std::u16string_view before = std::u16string_view(line).substr(0, error->offset);
    std::size_t lowSurrogates = 0;
    for (const char16_t unit : before) lowSurrogates += (unit & 0xFC00) == 0xDC00;
    return conversion::Utf8LiteralError{test_text::ToUtf8(std::u16string(before)).bytes.size(),
                                        before.size() - lowSurrogates, error->kind};
}

inline std::u16string ConvertUtf16(const std::u16string& line, Operation operation) {
    switch (operation) {
        case Operation::EncodePercent: return conversion::EncodeLines({line}, conversion::EscapeMode::Percent)[0];
        case Operation::EncodeBackslash:
            return conversion::EncodeLines({line}, conversion::EscapeMode::Backslash)[0];
        case Operation::Decode: return conversion::DecodeLines({line})[0];
    }
    return {};
}

// `line` holds UTF-16 units; a lone surrogate among them makes its UTF-8
// form invalid there.
inline Expected ExpectedFor(const std::u16string& line, Operation operation) {
    Expected expected;
    const test_text::Utf8Text bytes = test_text::ToUtf8(line);
    if (bytes.firstLoneSurrogateAt) {
        expected.failure = Utf8Failure{Kind::InvalidUtf8, *bytes.firstLoneSurrogateAt, 0};
        return expected;
    }
    expected.literalError = ExpectedLiteralError(line);
    const std::u16string result = ConvertUtf16(line, operation);
    const test_text::Utf8Text resultBytes = test_text::ToUtf8(result);
    if (resultBytes.firstLoneSurrogate) {
        expected.failure = Utf8Failure{Kind::LoneSurrogate, 0, *resultBytes.firstLoneSurrogate};
        return expected;
    }
    expected.result = resultBytes.bytes;
    // An empty result from a line that is not empty: a line that is no
    // valid body, or a value that is empty (a line continuation), which a
    // letter before the line tells apart.
    if (result.empty() && !line.empty())
        expected.invalidLiteral = conversion::EncodeLines({u"A" + line}, conversion::EscapeMode::Percent)[0].empty();
    return expected;
}

// The same for a line's bytes, which may be no UTF-8.
inline Expected ExpectedForBytes(std::string_view line, Operation operation) {
    const test_text::DecodedUtf8 decoded = test_text::DecodeUtf8(line);
    if (decoded.invalidAt) return {"", false, Utf8Failure{Kind::InvalidUtf8, *decoded.invalidAt, 0}};
    return ExpectedFor(decoded.text, operation);
}

}  // namespace utf8_differential
