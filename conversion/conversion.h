// Line-by-line conversion between plain text and the form JavaScript's
// escape() gives it, and back with unescape().
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace conversion {

// How EncodeLines writes each escape group: "%u4E2D" or "\u4E2D".
enum class EscapeMode { Percent, Backslash };

// Which conversion lines get: escape() with either kind of group, or
// unescape(). The one name for it in the command line, the UTF-8
// conversions and their kernels.
enum class Operation { EncodePercent, EncodeBackslash, Decode };

// The groups an encoding operation writes; Percent for Decode, which writes none.
constexpr EscapeMode EscapeModeOf(Operation operation) {
    return operation == Operation::EncodeBackslash ? EscapeMode::Backslash : EscapeMode::Percent;
}

// Runs `script` as global code in a fresh context, then evaluates
// `expression` in that context and returns its value as text.
//
// This is not a general JavaScript engine: it runs exactly the scripts that
// EncodeLines and DecodeLines compose (a string assigned to `str`, then a
// function `trans` that returns escape(str) or unescape(str)) with the
// expression "trans()". Every other script or expression, and every script
// that a JavaScript engine would reject, gives the empty text. Nothing is kept
// between calls.
std::u16string EvalScript(std::u16string_view script, std::u16string_view expression);

// Escapes each line as JavaScript's escape() does after the line has been read
// as the body of a double-quoted string literal. In Backslash mode every '%'
// of a result is written as '\'. Returns exactly one result per line, in
// order; a line that is not a valid literal body gives the empty text.
std::vector<std::u16string> EncodeLines(const std::vector<std::u16string>& lines, EscapeMode mode);

// Reads each line as the body of a double-quoted string literal and unescapes
// it as JavaScript's unescape() does. Exactly one result per line, in order;
// a line that is not a valid literal body gives the empty text.
std::vector<std::u16string> DecodeLines(const std::vector<std::u16string>& lines);

// The results of many lines in one text, one after another, in place of a
// string per result. A result may hold line breaks of its own (a decoded
// %0A), so `ends` tells where each one stops.
struct JoinedResults {
    std::u16string text;
    std::vector<std::size_t> ends;  // result i is text[ends[i - 1], ends[i]), the first from 0

    std::size_t Count() const { return ends.size(); }
    std::u16string_view operator[](std::size_t i) const {
        const std::size_t start = i == 0 ? 0 : ends[i - 1];
        return std::u16string_view(text).substr(start, ends[i] - start);
    }
    void Clear() {
        text.clear();
        ends.clear();
    }
};

// EncodeLines and DecodeLines for lines that are views, of one text that
// holds them all, say: each line's result is appended to `results`, in
// order, unit for unit the one that the overloads above give it. A caller
// that converts batch after batch clears `results` between them and so
// reuses its memory.
void EncodeLines(std::span<const std::u16string_view> lines, EscapeMode mode, JoinedResults& results);
void DecodeLines(std::span<const std::u16string_view> lines, JoinedResults& results);

// What makes a line no valid literal body, the case in which EncodeLines
// and DecodeLines give it the empty text.
enum class LiteralErrorKind : unsigned char {
    UnescapedQuote,     // a bare " would end the literal early
    FinalBackslash,     // a last \ would escape the closing quote
    BadHexEscape,       // \x without two hex digits
    BadUnicodeEscape,   // \u without four hex digits, or a bad \u{...}
    CodePointTooLarge,  // \u{...} above 10FFFF
    LineTerminator,     // a bare CR or LF, which a literal cannot hold
};

struct LiteralError {
    std::size_t offset;  // the UTF-16 unit where the offending escape or unit starts
    LiteralErrorKind kind;

    friend bool operator==(const LiteralError&, const LiteralError&) = default;
};

// The first place where `body`, read from its start as the body of a
// double-quoted string literal, stops being valid, and what is wrong there;
// nothing for a valid body. A line gets the empty text from EncodeLines and
// DecodeLines for being invalid exactly when this finds an error (a valid
// line may still give the empty text, for example a lone line continuation).
std::optional<LiteralError> FindLiteralError(std::u16string_view body);

// The function texts that EncodeLines and DecodeLines put after each line's
// assignment, five lines ending in CR LF each, for showing them elsewhere.
std::u16string_view EscapeFunctionText();
std::u16string_view UnescapeFunctionText();

}  // namespace conversion
