// Line-by-line conversion of UTF-8 text, with UTF-8 results: the same
// results as EncodeLines and DecodeLines give for the same lines in UTF-16
// (conversion.h), byte for byte, without a UTF-16 step or a string per line.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "conversion/byte_output.h"
#include "conversion/conversion.h"
#include "conversion/kernels/kernel.h"

namespace conversion {

// Why a line cannot be converted at all: its bytes are no UTF-8, or
// decoding it gives a unit that UTF-8 cannot hold.
struct Utf8Failure {
    enum class Kind { InvalidUtf8, LoneSurrogate };
    Kind kind = Kind::InvalidUtf8;
    std::size_t byte = 0;  // InvalidUtf8: where the first invalid sequence starts in the line
    char16_t unit = 0;     // LoneSurrogate: the unit that is half of no surrogate pair

    friend bool operator==(const Utf8Failure&, const Utf8Failure&) = default;
};

// Where and why a line of UTF-8 is no valid literal body.
struct Utf8LiteralError {
    std::size_t byte;       // where the offending escape or character starts in the line
    std::size_t character;  // the same place counted in code points from 0
    LiteralErrorKind kind;

    friend bool operator==(const Utf8LiteralError&, const Utf8LiteralError&) = default;
};

// The first place where `line`, valid UTF-8 read as the body of a string
// literal, stops being valid, as FindLiteralError finds it in the same line
// in UTF-16; nothing for a valid body. Only the lines that
// ConvertUtf8Lines counts among its invalidLiterals have one.
std::optional<Utf8LiteralError> FindUtf8LiteralError(std::string_view line);

struct Utf8LinesOutcome {
    std::size_t lines = 0;      // lines whose results and ends were written
    std::size_t bytesRead = 0;  // the bytes of those lines, with their ends
    // Lines (counted from 0) among those that are no valid literal body, and
    // so gave the empty result.
    std::vector<std::size_t> invalidLiterals;
    // Why line `lines` was not converted; nothing of it was written, nor of
    // the lines after it.
    std::optional<Utf8Failure> failure;
};

// Converts the lines of `text` and appends each result, followed by its
// line's end, to `out`. A line ends at LF, and a CR just before that LF is
// part of the end (CR LF); the last line may have no end. Any other CR is
// part of the line, where it makes no valid literal body. `kernel` is the
// one this process converts with unless a test names another.
Utf8LinesOutcome ConvertUtf8Lines(std::string_view text, Operation operation, ByteOutput& out,
                                  const kernels::Utf8Kernel& kernel = kernels::ActiveKernel());

// One line converted a piece at a time, for a line too long to hold with its
// result: its bytes are kept once, as they come, and its result written in
// parts of about a given size. Whether a line is a valid literal body is
// known only at its end, so nothing is written before then: a line that is
// no valid body still gives the empty result and nothing else.
class Utf8LongLine {
public:
    explicit Utf8LongLine(Operation operation, const kernels::Utf8Kernel& kernel = kernels::ActiveKernel())
        : operation_(operation), kernel_(&kernel) {}

    // Adds the next bytes of the line, which hold no LF. Returns the failure
    // as soon as the bytes so far hold an invalid sequence; then the line is
    // done with.
    std::optional<Utf8Failure> Append(std::string_view piece);
    // The line is complete; `endsInLf`: it ended at an LF rather than at the
    // end of the input. Returns its failure, if any (then nothing is to be
    // written); otherwise WriteNext writes its result.
    std::optional<Utf8Failure> Finish(bool endsInLf);
    // Whether the finished line is no valid literal body, and where and why.
    bool InvalidLiteral() const { return literalError_.has_value(); }
    const std::optional<Utf8LiteralError>& LiteralErrorFound() const { return literalError_; }
    // Appends the result of about `inputBytes` more bytes of the line to
    // `out`, and after the last of them the line's end. Returns whether
    // anything is left to write.
    bool WriteNext(ByteOutput& out, std::size_t inputBytes);
    // Or the finished line's result in parts that convert on their own, so
    // that several threads may write them at once: PartEnds gives where the
    // parts end in the value, about `inputBytes` apart and the last at its
    // end; WritePart appends the result of one part, from the end of the
    // part before it (0 for the first) to its own; WriteLineEnd appends the
    // line's end, after the last part.
    std::vector<std::size_t> PartEnds(std::size_t inputBytes) const;
    void WritePart(std::size_t from, std::size_t until, ByteOutput& out) const;
    void WriteLineEnd(ByteOutput& out) const;
    // Bytes of the line held so far.
    std::size_t HeldBytes() const { return bytes_.Size(); }
    // Ready for the next line, with the memory given back.
    void Reset();

private:
    // Validates the bytes from validated_ on, up to a sequence that the next
    // piece may complete (or to the end, once `atEnd`).
    std::optional<Utf8Failure> Validate(bool atEnd);
    // Appends the result of the value's bytes from `from` to `until`, or a
    // little past them to the end of a sequence or group; returns where it
    // stopped.
    std::size_t WriteValue(std::size_t from, std::size_t until, ByteOutput& out) const;

    Operation operation_;
    const kernels::Utf8Kernel* kernel_;
    ByteOutput bytes_;            // the line; after Finish, the literal's value
    std::size_t validated_ = 0;   // bytes known to be valid UTF-8
    std::size_t scanned_ = 0;     // bytes searched for a literal stop
    std::size_t firstStop_ = 0;   // the first '"', '\\', CR or LF, if scanned_ passed it
    bool stopFound_ = false;
    std::optional<Utf8LiteralError> literalError_;
    bool endsInLf_ = false;
    bool endsInCrLf_ = false;
    std::size_t written_ = 0;  // bytes of the value converted so far
    bool endWritten_ = false;
};

}  // namespace conversion
