// Converts one chunk of UTF-8 lines through the conversion core.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "arguments.h"
#include "conversion/utf8_lines.h"

namespace cli {

enum class LineEnd : unsigned char { None, Lf, CrLf };

// How many of the lines that are no valid literal body the warnings name,
// each with where and why.
inline constexpr std::size_t kInvalidLiteralsNamed = 10;

struct ConvertedChunk {
    // UTF-8 results, each ending as its input line ends (LF, CR LF or, for
    // an input's unterminated last line, nothing). On a failure only the
    // lines before the failing one.
    conversion::ByteOutput bytes;
    std::size_t lines = 0;  // input lines in the chunk
    // How the last written line ends (None also when none was written), and
    // the last LF or CR LF among the written lines' ends.
    LineEnd lastEnd = LineEnd::None;
    LineEnd lastLineBreak = LineEnd::None;
    // Lines (counted from 0 in the chunk) that are no valid string literal
    // body and so gave an empty result; for the first kInvalidLiteralsNamed
    // of them, in order, where and why.
    std::vector<std::size_t> invalidLiterals;
    std::vector<conversion::Utf8LiteralError> literalErrors;
    struct Failure {
        std::size_t line;     // counted from 0 in the chunk
        std::string message;  // what is wrong, without the place
    };
    std::optional<Failure> failure;
};

// What is wrong with a line that cannot be converted, for a message.
std::string FailureMessage(const conversion::Utf8Failure& failure);

// `output`: a buffer to write the results into, whose memory is reused.
ConvertedChunk ConvertChunk(std::string_view bytes, conversion::Operation operation,
                            const conversion::kernels::Utf8Kernel& kernel, conversion::ByteOutput output = {});

}  // namespace cli
