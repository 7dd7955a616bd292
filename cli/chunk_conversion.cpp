#include "chunk_conversion.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace cli {
namespace {

// How the line whose end is the last byte of `bytes` ends.
LineEnd EndBefore(std::string_view bytes) {
    if (bytes.empty() || bytes.back() != '\n') return LineEnd::None;
    return bytes.size() >= 2 && bytes[bytes.size() - 2] == '\r' ? LineEnd::CrLf : LineEnd::Lf;
}

// Where and why the first few invalid lines are invalid, found again from
// their bytes, which the conversion left as they were: only lines that are
// to be named pay for it.
std::vector<conversion::Utf8LiteralError> FirstLiteralErrors(std::string_view bytes,
                                                             const std::vector<std::size_t>& invalidLines) {
    std::vector<conversion::Utf8LiteralError> errors;
    const std::size_t named = std::min(invalidLines.size(), kInvalidLiteralsNamed);
    std::size_t line = 0;
    std::size_t lineStart = 0;
    for (std::size_t k = 0; k < named; ++k) {
        for (; line < invalidLines[k]; ++line) lineStart = bytes.find('\n', lineStart) + 1;
        std::size_t lineEnd = std::min(bytes.find('\n', lineStart), bytes.size());
        if (lineEnd > lineStart && lineEnd < bytes.size() && bytes[lineEnd - 1] == '\r') --lineEnd;
        // Every line the conversion found invalid has an error.
        errors.push_back(conversion::FindUtf8LiteralError(bytes.substr(lineStart, lineEnd - lineStart)).value());
    }
    return errors;
}

}  // namespace

std::string FailureMessage(const conversion::Utf8Failure& failure) {
    if (failure.kind == conversion::Utf8Failure::Kind::InvalidUtf8)
        return "invalid UTF-8 at byte " + std::to_string(failure.byte);
    char name[8];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(failure.unit));
    return std::string("decoding gives the lone surrogate ") + name + ", which UTF-8 cannot hold";
}

ConvertedChunk ConvertChunk(std::string_view bytes, conversion::Operation operation,
                            const conversion::kernels::Utf8Kernel& kernel, conversion::ByteOutput output) {
    ConvertedChunk converted;
    converted.bytes = std::move(output);
    converted.bytes.Clear();
    conversion::Utf8LinesOutcome outcome = conversion::ConvertUtf8Lines(bytes, operation, converted.bytes, kernel);
    converted.lines = outcome.lines;
    converted.invalidLiterals = std::move(outcome.invalidLiterals);
    converted.literalErrors = FirstLiteralErrors(bytes, converted.invalidLiterals);
    if (outcome.failure) converted.failure = ConvertedChunk::Failure{outcome.lines, FailureMessage(*outcome.failure)};

    // The written lines' ends, from the input they were read from.
    const std::string_view written = bytes.substr(0, outcome.bytesRead);
    if (outcome.lines > 0) converted.lastEnd = EndBefore(written);
    const std::size_t lastLf = written.rfind('\n');
    if (lastLf != std::string_view::npos) converted.lastLineBreak = EndBefore(written.substr(0, lastLf + 1));
    return converted;
}

}  // namespace cli
