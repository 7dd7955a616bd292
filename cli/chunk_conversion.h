// Converts one chunk of UTF-8 lines through the conversion core.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "arguments.h"
#include "byte_buffer.h"
#include "conversion/conversion.h"

namespace cli {

struct ConvertedChunk {
    // UTF-8 results, each ending as its input line ends (LF, CR LF or, for
    // an input's unterminated last line, nothing). On a failure only the
    // lines before the failing one. The buffer is sized for the longest
    // possible result and not cleared, so only the written part is touched.
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;
    std::size_t lines = 0;  // input lines in the chunk
    // Lines that are no valid string literal body and so gave an empty
    // result, in order.
    struct InvalidLiteral {
        std::size_t line;    // counted from 0 in the chunk
        std::size_t column;  // of the fault, in characters from 1
        conversion::LiteralErrorKind kind;
    };
    std::vector<InvalidLiteral> invalidLiterals;
    struct Failure {
        std::size_t line;     // counted from 0 in the chunk
        std::string message;  // what is wrong, without the place
    };
    std::optional<Failure> failure;
};

enum class LineEnd : unsigned char { None, Lf, CrLf };

// What one thread keeps from chunk to chunk: the decoded lines' strings and
// their room, so that a chunk's lines are decoded without allocating.
struct ChunkWorkspace {
    std::vector<std::u16string> texts;       // exactly the chunk's lines
    std::vector<std::u16string> spareTexts;  // strings of earlier, longer chunks
    std::vector<LineEnd> ends;
};

// Takes the bytes, so that they are freed once decoded: with a very long
// line that keeps the peak memory down.
ConvertedChunk ConvertChunk(ByteBuffer bytes, Direction direction, conversion::EscapeMode mode,
                            ChunkWorkspace& workspace);

}  // namespace cli
