// UTF-8 lines to UTF-8 results. A line without a double quote, a backslash
// or CR, which is nearly every line, is its own literal value: the kernel
// converts a run of such lines, LFs and all, in one call, which validates
// them as it goes. Any other line is validated, read by the literal reader
// into a scratch buffer, and its value converted from there; the kernel
// starts again after it.
#include <algorithm>
#include <cstring>
#include <string>

#include "conversion/string_literal.h"
#include "conversion/utf8_escape.h"
#include "conversion/utf8_lines.h"
#include "conversion/utf8_sequence.h"

namespace conversion {
namespace {

using detail::WriteResult;
using detail::WriteStop;

bool Decoding(Operation operation) { return operation == Operation::Decode; }

// Bytes of output room for `inputBytes` bytes of input, and for what the
// conversion may store past its end.
std::size_t OutputRoom(Operation operation, std::size_t inputBytes) {
    return Decoding(operation) ? inputBytes
                               : detail::kEscapedBytesPerByte * inputBytes + detail::kEscapeStoreSlack;
}

enum class LineOutcome { Converted, InvalidLiteral, Failed };

// Finishes a line that the checked pass stopped in: `plain` is where and
// why, and its output, from `out` on, is dropped. `scratch` holds a
// literal's value between lines.
LineOutcome FinishLine(std::string_view line, const WriteResult& plain, Operation operation,
                       const kernels::Utf8Kernel& kernel, char*& out, std::string& scratch, Utf8Failure& failure) {
    if (plain.stop == WriteStop::InvalidUtf8) {
        failure = {Utf8Failure::Kind::InvalidUtf8, plain.read, 0};
        return LineOutcome::Failed;
    }
    // A literal stop, or a lone surrogate, which counts only if the line is
    // valid UTF-8 and a valid body: the rest of the line decides.
    const std::size_t invalidAt = detail::FindInvalidUtf8(line, plain.read);
    if (invalidAt != line.size()) {
        failure = {Utf8Failure::Kind::InvalidUtf8, invalidAt, 0};
        return LineOutcome::Failed;
    }
    const std::size_t firstStop =
        plain.stop == WriteStop::LiteralStop ? plain.read : detail::FindLiteralStop(line, plain.read);
    if (firstStop == line.size()) {
        failure = {Utf8Failure::Kind::LoneSurrogate, 0, plain.unit};
        return LineOutcome::Failed;
    }

    scratch.assign(line);
    const auto valueSize = detail::ReadUtf8LiteralBody(scratch, firstStop, scratch.data());
    if (!valueSize) return LineOutcome::InvalidLiteral;
    const std::string_view value(scratch.data(), *valueSize);
    const WriteResult converted = Decoding(operation)
                                      ? kernel.unescapeValue(value, 0, value.size(), out)
                                      : kernel.escapeValue(value, 0, value.size(), EscapeModeOf(operation), out);
    if (converted.stop == WriteStop::LoneSurrogate) {
        failure = {Utf8Failure::Kind::LoneSurrogate, 0, converted.unit};
        return LineOutcome::Failed;
    }
    out = converted.out;
    return LineOutcome::Converted;
}

}  // namespace

Utf8LinesOutcome ConvertUtf8Lines(std::string_view text, Operation operation, ByteOutput& out,
                                  const kernels::Utf8Kernel& kernel) {
    Utf8LinesOutcome outcome;
    std::string scratch;
    // Room for the longest result, line ends included, reserved once.
    char* o = out.Extend(OutputRoom(operation, text.size()));
    std::size_t pos = 0;
    while (pos < text.size()) {
        // The kernel runs from a line's start through as many lines as it
        // can, and stops at the end of the text or in the line that holds
        // anything else than a plain literal body's bytes.
        const detail::LinesResult run = Decoding(operation) ? kernel.unescapeLines(text, pos, o)
                                                            : kernel.escapeLines(text, pos, EscapeModeOf(operation), o);
        outcome.lines += run.lines;
        if (run.run.stop == WriteStop::Done) {
            // The last line, if any, has no end.
            o = run.run.out;
            outcome.lines += run.lineStart < text.size();
            pos = text.size();
            break;
        }
        pos = run.lineStart;
        outcome.bytesRead = pos;
        const std::string_view rest = text.substr(pos);
        const std::size_t stopAt = run.run.read - pos;
        // A CR just before an LF ends the line, which is then converted.
        const bool crLf =
            run.run.stop == WriteStop::LiteralStop && stopAt + 1 < rest.size() && rest.substr(stopAt, 2) == "\r\n";
        std::size_t lineSize = stopAt;
        if (crLf) {
            o = run.run.out;
        } else {
            const std::size_t lf = rest.find('\n', stopAt);
            lineSize = lf == std::string_view::npos ? rest.size() : lf - (lf > 0 && rest[lf - 1] == '\r');
            o = run.lineOut;
            const WriteResult plain{stopAt, o, run.run.stop, run.run.unit};
            Utf8Failure failure;
            switch (FinishLine(rest.substr(0, lineSize), plain, operation, kernel, o, scratch, failure)) {
                case LineOutcome::Converted:
                    break;
                case LineOutcome::InvalidLiteral:
                    outcome.invalidLiterals.push_back(outcome.lines);
                    break;
                case LineOutcome::Failed:
                    out.Commit(run.lineOut);
                    outcome.failure = failure;
                    return outcome;
            }
        }
        // The line's end: CR LF, LF or, at the end of the text, nothing.
        std::size_t endSize = 0;
        if (lineSize < rest.size() && rest[lineSize] == '\r') *o++ = '\r', ++endSize;
        if (lineSize + endSize < rest.size()) *o++ = '\n', ++endSize;
        ++outcome.lines;
        pos += lineSize + endSize;
    }
    outcome.bytesRead = pos;
    out.Commit(o);
    return outcome;
}

}  // namespace conversion
