// The UTF-8 conversions against the UTF-16 ones on arbitrary bytes, invalid
// UTF-8 included. The first two bytes seed how the text is cut: into runs
// of whole lines for ConvertUtf8Lines, and, for Utf8LongLine, each line into
// pieces of random sizes, cutting inside sequences and between the CR and
// LF of a line end. Every line must give what its UTF-16 form gives through
// EncodeLines and DecodeLines, byte for byte, or the same failure; and a
// line that is no valid literal body the error FindLiteralError finds in it.
// Every kernel the processor has runs through the same checks, and must
// give for the whole text exactly what the plain kernel gives.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/kernels/kernel.h"
#include "conversion/utf8_lines.h"
#include "utf8_differential.h"

using conversion::Operation;
using utf8_differential::Describe;
using utf8_differential::Expected;

namespace {

struct Line {
    std::string_view bytes;  // without its end
    std::string_view end;    // "", "\n" or "\r\n"
};

std::vector<Line> SplitLines(std::string_view text) {
    std::vector<Line> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t lf = text.find('\n', pos);
        const bool hasLf = lf != std::string_view::npos;
        if (!hasLf) lf = text.size();
        const bool crLf = hasLf && lf > pos && text[lf - 1] == '\r';
        lines.push_back({text.substr(pos, lf - pos - crLf), text.substr(lf - crLf, crLf + hasLf)});
        pos = lf + 1;
    }
    return lines;
}

[[noreturn]] void Fail(const char* what, Operation operation, const Line& line, const std::string& got,
                       const std::string& expected) {
    std::fprintf(stderr, "%s (%s)\n  line     %s\n  got      %s\n  expected %s\n", what,
                 utf8_differential::NameOf(operation), utf8_differential::Printable(line.bytes).c_str(), got.c_str(),
                 expected.c_str());
    std::abort();
}

void CheckLine(const char* path, Operation operation, const Line& line, const Expected& expected,
               const std::optional<conversion::Utf8Failure>& failure, std::string_view result,
               const std::optional<conversion::Utf8LiteralError>& literalError) {
    const bool invalidLiteral = literalError.has_value();
    if (failure != expected.failure) Fail(path, operation, line, Describe(failure), Describe(expected.failure));
    if (failure) return;
    const std::string expectedBytes = expected.result + std::string(line.end);
    if (result != expectedBytes)
        Fail(path, operation, line, utf8_differential::Printable(result), utf8_differential::Printable(expectedBytes));
    if (invalidLiteral != expected.invalidLiteral)
        Fail(path, operation, line, invalidLiteral ? "named invalid" : "not named invalid",
             expected.invalidLiteral ? "invalid" : "valid");
    if (literalError != expected.literalError)
        Fail(path, operation, line, Describe(literalError), Describe(expected.literalError));
}

// Runs of whole lines, each run converted in one call; a failing line ends
// its call, and the next call starts after it.
void CheckWhole(const std::vector<Line>& lines, const std::vector<Expected>& expected, Operation operation,
                const conversion::kernels::Utf8Kernel& kernel, std::minstd_rand& random) {
    std::size_t first = 0;
    while (first < lines.size()) {
        const std::size_t count = 1 + random() % (lines.size() - first);
        const char* const begin = lines[first].bytes.data();
        const Line& last = lines[first + count - 1];
        const std::string_view text(begin, static_cast<std::size_t>(last.end.data() + last.end.size() - begin));
        conversion::ByteOutput out;
        const conversion::Utf8LinesOutcome outcome = conversion::ConvertUtf8Lines(text, operation, out, kernel);
        if (outcome.lines > count || (outcome.failure && outcome.lines == count))
            Fail("lines converted", operation, lines[first], std::to_string(outcome.lines), std::to_string(count));
        std::string_view results = out.View();
        std::size_t nextInvalid = 0;
        for (std::size_t k = 0; k < outcome.lines; ++k) {
            const std::size_t i = first + k;
            const std::size_t size = std::min(results.size(), expected[i].result.size() + lines[i].end.size());
            const bool invalid = nextInvalid < outcome.invalidLiterals.size() && outcome.invalidLiterals[nextInvalid] == k;
            nextInvalid += invalid;
            // The command line finds the error again from the line's bytes.
            const auto literalError = conversion::FindUtf8LiteralError(lines[i].bytes);
            if (literalError.has_value() != invalid)
                Fail("whole lines", operation, lines[i], invalid ? "named invalid" : "not named invalid",
                     Describe(literalError));
            CheckLine("whole lines", operation, lines[i], expected[i], std::nullopt, results.substr(0, size),
                      literalError);
            results.remove_prefix(size);
        }
        if (!results.empty()) Fail("output past the lines", operation, lines[first], std::string(results), "");
        first += outcome.lines;
        if (outcome.failure) {
            CheckLine("whole lines", operation, lines[first], expected[first], outcome.failure, "", std::nullopt);
            ++first;
        } else if (outcome.lines != count)
            Fail("lines converted", operation, lines[first], std::to_string(outcome.lines), std::to_string(count));
    }
}

// Each line in pieces; its result taken in parts of random sizes.
void CheckInPieces(const std::vector<Line>& lines, const std::vector<Expected>& expected, Operation operation,
                   const conversion::kernels::Utf8Kernel& kernel, std::minstd_rand& random) {
    conversion::Utf8LongLine converter(operation, kernel);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        // The CR of a CR LF comes with the bytes; the LF ends the line.
        const std::string_view bytes(line.bytes.data(), line.bytes.size() + (line.end.size() == 2));
        converter.Reset();
        std::optional<conversion::Utf8Failure> failure;
        for (std::size_t at = 0; at < bytes.size() && !failure;) {
            const std::size_t piece = 1 + random() % 9;
            failure = converter.Append(bytes.substr(at, piece));
            at += piece;
        }
        if (!failure) failure = converter.Finish(!line.end.empty());
        // The result in the parts that threads convert apart, then part
        // after part.
        conversion::ByteOutput inParts;
        if (!failure) {
            std::size_t from = 0;
            for (const std::size_t until : converter.PartEnds(1 + random() % 17)) {
                converter.WritePart(from, until, inParts);
                from = until;
            }
            converter.WriteLineEnd(inParts);
        }
        CheckLine("in parts", operation, line, expected[i], failure, inParts.View(),
                  failure ? std::nullopt : converter.LiteralErrorFound());
        conversion::ByteOutput out;
        if (!failure)
            while (converter.WriteNext(out, 1 + random() % 17)) {
            }
        CheckLine("in pieces", operation, line, expected[i], failure, out.View(),
                  failure ? std::nullopt : converter.LiteralErrorFound());
    }
}

// The whole text in one call with `kernel` and with the plain kernel: the
// same output, lines, bytes read, invalid lines and failure.
void CheckSameAsPlain(std::string_view text, Operation operation, const conversion::kernels::Utf8Kernel& kernel) {
    conversion::ByteOutput plainOut, out;
    const conversion::Utf8LinesOutcome plain =
        conversion::ConvertUtf8Lines(text, operation, plainOut, conversion::kernels::PlainKernel());
    const conversion::Utf8LinesOutcome outcome = conversion::ConvertUtf8Lines(text, operation, out, kernel);
    const bool same = out.View() == plainOut.View() && outcome.lines == plain.lines &&
                      outcome.bytesRead == plain.bytesRead && outcome.invalidLiterals == plain.invalidLiterals &&
                      outcome.failure == plain.failure;
    if (!same) {
        std::fprintf(stderr, "kernel %.*s differs from plain (operation %d) on the text:\n",
                     static_cast<int>(kernel.name.size()), kernel.name.data(), static_cast<int>(operation));
        for (const char c : text) std::fprintf(stderr, "%02X", static_cast<unsigned char>(c));
        std::fprintf(stderr, "\n");
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    std::minstd_rand random(1u + (static_cast<unsigned>(data[0]) << 8 | data[1]));
    const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
    const std::vector<Line> lines = SplitLines(text);
    for (const Operation operation : utf8_differential::kOperations) {
        std::vector<Expected> expected;
        expected.reserve(lines.size());
        for (const Line& line : lines) expected.push_back(utf8_differential::ExpectedForBytes(line.bytes, operation));
        for (const conversion::kernels::Utf8Kernel* kernel : conversion::kernels::BuiltKernels()) {
            if (!conversion::kernels::Supported(*kernel)) continue;
            CheckWhole(lines, expected, operation, *kernel, random);
            CheckInPieces(lines, expected, operation, *kernel, random);
            CheckSameAsPlain(text, operation, *kernel);
        }
    }
    return 0;
}
