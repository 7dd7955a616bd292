// The UTF-8 conversions against the UTF-16 ones: every line is made UTF-8,
// converted both ways, and the results compared byte for byte, with the
// places where a line cannot be converted at all. Both the lines given
// whole (ConvertUtf8Lines) and the lines given piece by piece
// (Utf8LongLine) are compared, on the tricky lines and the random lines.
// Every test runs once for each kernel (kernel_under_test.h): one the
// processor lacks is reported skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <random>
#include <string>
#include <vector>

#include "conversion/conversion.h"
#include "conversion/utf8_lines.h"
#include "differential_lines.h"
#include "kernel_under_test.h"
#include "utf16_text.h"
#include "utf8_differential.h"
#include "utf8_text.h"

#ifndef QUILLBECK_DIFFERENTIAL_LINES
#define QUILLBECK_DIFFERENTIAL_LINES 100000
#endif

namespace {

using conversion::Operation;
using conversion::Utf8Failure;
using kernel_under_test::Convert;
using kernel_under_test::KernelTest;
using kernel_under_test::TestedKernel;
using Kind = Utf8Failure::Kind;
using utf8_differential::Describe;
using utf8_differential::Expected;
using utf8_differential::ExpectedFor;
using utf8_differential::kOperations;
using utf8_differential::NameOf;
using utf8_differential::Printable;

// The lines as the UTF-8 conversion sees them: the given lines put one
// after another, ending alternately in LF and CR LF, the last without an
// end, then split at every LF, with the CR before an LF taken into the end.
struct SplitLine {
    std::u16string text;
    std::string end;
};

std::vector<SplitLine> JoinAndSplit(const std::vector<std::u16string>& lines, std::u16string& joined) {
    joined.clear();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        joined += lines[i];
        if (i + 1 < lines.size()) joined += i % 2 ? u"\r\n" : u"\n";
    }
    std::vector<SplitLine> split;
    std::size_t pos = 0;
    while (pos < joined.size()) {
        std::size_t lf = joined.find(u'\n', pos);
        const bool hasLf = lf != std::u16string::npos;
        if (!hasLf) lf = joined.size();
        const bool crLf = hasLf && lf > pos && joined[lf - 1] == u'\r';
        split.push_back({joined.substr(pos, lf - pos - crLf), std::string(crLf ? "\r" : "") + (hasLf ? "\n" : "")});
        pos = lf + 1;
    }
    return split;
}

// The two ways of converting a text's lines that must agree with the
// UTF-16 path.
enum class Feeding { Whole, InPieces };

// Converts `lines` put together into one text, starting again after each
// line that fails, and compares everything with the UTF-16 path.
void ExpectWholeSameAsUtf16(const std::vector<SplitLine>& split, const std::vector<std::string>& lineBytes,
                            Operation operation, int& mismatches) {
    std::string text;
    for (const std::string& bytes : lineBytes) text += bytes;
    const auto mismatch = [&](std::size_t line, const std::string& what) {
        if (++mismatches <= 10)
            ADD_FAILURE() << "line " << line << " " << test_text::Hex(split[line].text) << ": " << what;
    };
    std::size_t first = 0, pos = 0;
    while (first < split.size()) {
        conversion::ByteOutput out;
        const conversion::Utf8LinesOutcome outcome =
            Convert(std::string_view(text).substr(pos), operation, out);
        if (first + outcome.lines + (outcome.failure ? 1 : 0) > split.size()) {
            ADD_FAILURE() << "from line " << first << ": " << outcome.lines << " lines converted, "
                          << split.size() - first << " given";
            ++mismatches;
            return;
        }
        std::string_view got = out.View();
        std::size_t nextInvalid = 0;
        const std::size_t start = pos;
        for (std::size_t k = 0; k < outcome.lines; ++k) {
            const std::size_t line = first + k;
            const Expected expected = ExpectedFor(split[line].text, operation);
            if (expected.failure) mismatch(line, "converted, expected " + Describe(expected.failure));
            const std::string expectedBytes = expected.result + split[line].end;
            if (got.substr(0, expectedBytes.size()) != expectedBytes)
                mismatch(line, "got " + Printable(got.substr(0, expectedBytes.size() + 8)) + ", expected " +
                                   Printable(expectedBytes));
            got.remove_prefix(std::min(got.size(), expectedBytes.size()));
            const bool reportedInvalid =
                nextInvalid < outcome.invalidLiterals.size() && outcome.invalidLiterals[nextInvalid] == k;
            nextInvalid += reportedInvalid;
            if (reportedInvalid != expected.invalidLiteral)
                mismatch(line, reportedInvalid ? "named as no valid literal body" : "not named as no valid literal body");
            const std::string_view lineText = std::string_view(lineBytes[line]).substr(0, lineBytes[line].size() - split[line].end.size());
            const auto literalError = conversion::FindUtf8LiteralError(lineText);
            if (literalError != expected.literalError)
                mismatch(line, Describe(literalError) + ", expected " + Describe(expected.literalError));
            pos += lineBytes[line].size();
        }
        if (!got.empty()) mismatch(first + outcome.lines, "output past the converted lines: " + Printable(got));
        if (outcome.bytesRead != pos - start)
            mismatch(first, "bytes read " + std::to_string(outcome.bytesRead) + ", expected " + std::to_string(pos - start));
        if (nextInvalid != outcome.invalidLiterals.size()) mismatch(first, "invalid literals named out of order");
        first += outcome.lines;
        if (outcome.failure) {
            const Expected expected = ExpectedFor(split[first].text, operation);
            if (expected.failure != outcome.failure)
                mismatch(first, "failure " + Describe(outcome.failure) + ", expected " + Describe(expected.failure));
            pos += lineBytes[first].size();
            ++first;
        }
    }
}

// Gives each line to a Utf8LongLine in random pieces (cutting inside
// sequences, and between the CR and LF of a line end) and takes its result
// in random parts, both those it cuts to convert apart and those it writes
// one after another.
void ExpectInPiecesSameAsUtf16(const std::vector<SplitLine>& split, Operation operation, unsigned seed,
                               int& mismatches) {
    std::mt19937 random(seed);
    const auto below = [&random](unsigned n) { return static_cast<std::size_t>(random() % n); };
    conversion::Utf8LongLine converter(operation, TestedKernel());
    for (std::size_t line = 0; line < split.size(); ++line) {
        const auto mismatch = [&](const std::string& what) {
            if (++mismatches <= 10)
                ADD_FAILURE() << "in pieces, line " << line << " " << test_text::Hex(split[line].text) << ": " << what;
        };
        const Expected expected = ExpectedFor(split[line].text, operation);
        const std::string& end = split[line].end;
        // The CR of a CR LF comes with the line's bytes, the LF as its end.
        const std::string bytes = test_text::ToUtf8(split[line].text).bytes + (end.size() == 2 ? "\r" : "");
        converter.Reset();
        std::optional<Utf8Failure> failure;
        for (std::size_t at = 0; at < bytes.size() && !failure;) {
            const std::size_t piece = 1 + below(7);
            failure = converter.Append(std::string_view(bytes).substr(at, piece));
            at += piece;
        }
        if (!failure) failure = converter.Finish(!end.empty());
        if (failure != expected.failure) {
            mismatch("failure " + Describe(failure) + ", expected " + Describe(expected.failure));
            continue;
        }
        if (failure) continue;
        if (converter.InvalidLiteral() != expected.invalidLiteral)
            mismatch(expected.invalidLiteral ? "not named as no valid literal body" : "named as no valid literal body");
        if (converter.LiteralErrorFound() != expected.literalError)
            mismatch(Describe(converter.LiteralErrorFound()) + ", expected " + Describe(expected.literalError));
        // In parts that convert on their own, as threads write them; then
        // part after part.
        conversion::ByteOutput inParts;
        std::size_t from = 0;
        for (const std::size_t until : converter.PartEnds(1 + below(9))) {
            converter.WritePart(from, until, inParts);
            from = until;
        }
        converter.WriteLineEnd(inParts);
        if (inParts.View() != expected.result + end)
            mismatch("in parts got " + Printable(inParts.View()) + ", expected " + Printable(expected.result + end));
        conversion::ByteOutput out;
        for (int parts = 0; converter.WriteNext(out, 1 + below(9)); ++parts) {
            if (parts > 10'000) {
                mismatch("WriteNext never ends");
                break;
            }
        }
        if (out.View() != expected.result + end)
            mismatch("got " + Printable(out.View()) + ", expected " + Printable(expected.result + end));
    }
}

void ExpectSameAsUtf16(const std::vector<std::u16string>& lines, Feeding feeding) {
    std::u16string joined;
    const std::vector<SplitLine> split = JoinAndSplit(lines, joined);
    std::vector<std::string> lineBytes;
    for (const SplitLine& line : split) lineBytes.push_back(test_text::ToUtf8(line.text).bytes + line.end);
    for (const Operation operation : kOperations) {
        SCOPED_TRACE(NameOf(operation));
        int mismatches = 0;
        if (feeding == Feeding::Whole) {
            ExpectWholeSameAsUtf16(split, lineBytes, operation, mismatches);
        } else {
            ExpectInPiecesSameAsUtf16(split, operation, 0x9e3779b9u + static_cast<unsigned>(operation), mismatches);
        }
        EXPECT_EQ(mismatches, 0) << "of " << split.size() << " lines";
    }
}

// Decoding sees mostly escaped text: the lines' own percent encodings are
// added, which hold every kind of group, surrogate pairs and lone ones too.
std::vector<std::u16string> WithEncodings(std::vector<std::u16string> lines) {
    const std::vector<std::u16string> encoded = conversion::EncodeLines(lines, conversion::EscapeMode::Percent);
    lines.insert(lines.end(), encoded.begin(), encoded.end());
    return lines;
}

class Utf8DifferentialTest : public KernelTest<Feeding> {};

TEST_P(Utf8DifferentialTest, TrickyLines) { ExpectSameAsUtf16(WithEncodings(differential::TrickyLines()), Param()); }

TEST_P(Utf8DifferentialTest, SeededRandomLines) {
    for (int chunk = 0; chunk < differential::kRandomChunks; ++chunk)
        ExpectSameAsUtf16(WithEncodings(differential::RandomChunk(chunk, QUILLBECK_DIFFERENTIAL_LINES)), Param());
}

// What ends a run of groups or characters below: a unit of fewer or more
// bytes, on both sides of U+0100 too, a surrogate group, paired or not, a
// group cut short or with a non-hex digit next to a range of hex digits, a
// lowercase one, a quote, an escape, a CR, some with more groups after them.
const std::vector<std::u16string>& RunEnds() {
    static const std::vector<std::u16string> kEnds = {
        u"",        u"%u07FF", u"%u0800", u"%uD7FF", u"%uD800%uDC00", u"%uDBFF", u"%uDC00",  u"%uE000",
        u"%uFFFF",  u"%u4e2d", u"%u4E2G", u"%u4E2",  u"%u",           u"%41",    u"%",       u"%u%u4E2D",
        u"\u4E2D",  u"\u07FF", u"\u0800", u"\uFFFF", u"\xD83D\xDE00", u"a",      u"\"",      u"\\u4E2D",
        u"\r",      u"\xDC00",
        u"%u0041%u4E2D", u"%u007F%u0080%u00e9%u4E2D", u"%E9%7F%80%u4E2D", u"%u4E2/%u4E2:%u4E2@%u4E2`",
        u"%u:E2D%uG4E2D%u4g2D%ug4E2", u"%4g%/1%G0%u4E2D", u"%u4E\u4E2D%u4E2D", u"%uD83D%uDE00%u4E2D",
        u"%uDFFF%u4E2D", u"\u00FF\u0100\u07FF\u00E9\u4E2D",
    };
    return kEnds;
}

// Runs of "%uXXXX" groups and of the three-byte characters they stand for,
// which both directions take in loops of their own, and in windows (64
// bytes decoding with AVX-512, 32 with AVX2, 21 encoding, ten characters a
// step escaping with AVX2)
// where the processor can: of every length up to a few 16-byte blocks and
// around one, two and three steps of ten, starting at every offset of a
// block, so that the end of a window cuts groups and characters of every
// kind at every place, each ended by something else (RunEnds). The
// last line ends in a group cut short by the end of the text.
std::vector<std::u16string> RunsEndingAnywhere() {
    const std::vector<std::u16string>& kEnds = RunEnds();
    std::vector<std::u16string> lines;
    for (std::size_t offset = 0; offset <= 16; ++offset) {
        for (const std::size_t run : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 19, 20, 21, 29, 30, 31}) {
            for (const std::u16string& end : kEnds) {
                std::u16string groups(offset, u'x'), characters(offset, u'x');
                for (std::size_t k = 0; k < run; ++k) groups += u"%u4E2D", characters += u'\u4E2D';
                lines.push_back(groups + end);
                lines.push_back(characters + end);
            }
        }
    }
    lines.push_back(u"%u4E2D%u4E2");
    return lines;
}

TEST_P(Utf8DifferentialTest, RunsEndingAnywhere) { ExpectSameAsUtf16(RunsEndingAnywhere(), Param()); }

// The same ends after a group and plain bytes of every number up to more
// than a 64-byte window: a window starts at the group, so each end (a group
// of each kind, a quote, a CR, a byte from 0x80 up, ...) falls at every
// place of a window and of a 16-byte block, cut by the window's end where
// it is a group. The same again inside a literal, whose value the windows
// take unchecked: there a byte from 0x80 up may start a surrogate form that
// pairs with the group after it.
TEST_P(Utf8DifferentialTest, EndsAtEveryPlaceOfAWindow) {
    std::vector<std::u16string> lines;
    for (std::size_t plain = 0; plain <= 70; ++plain) {
        for (const std::u16string& end : RunEnds()) {
            const std::u16string before = u"%41" + std::u16string(plain, u'x');
            lines.push_back(before + end);
            lines.push_back(before + end + u"%u4E2D%41");
            lines.push_back(u"\"" + before + end + u"%u4E2D%41\"");
        }
    }
    ExpectSameAsUtf16(lines, Param());
}

// Windows run on through LFs and count the lines they pass: LFs at every
// place of a window, after groups of each kind, several in one window, and
// then a line that the literal reader must take from its start (where the
// window says it starts, in the input and in the output).
TEST_P(Utf8DifferentialTest, LineEndsAtEveryPlaceOfAWindow) {
    std::vector<std::u16string> lines;
    for (std::size_t plain = 0; plain <= 70; ++plain) {
        for (const std::u16string_view group : {u"%41", u"%E9", u"%u00e9", u"%u07FF", u"%u4E2D"}) {
            // Lines are joined alternately with LF and CR LF, whose CR the
            // windows leave to the loops: the LFs that the windows take are
            // those inside the first of each pair.
            lines.push_back(u"%41" + std::u16string(plain, u'x') + std::u16string(group) + u"\n\n%41\n%u4E2D");
            lines.push_back(u"%u4E2D%41\"q\"%u4E2D");
        }
    }
    ExpectSameAsUtf16(lines, Param());
}

// escape() windows start at a character from U+0080 up and take up to 32
// bytes at a time (21 with AVX-512), through ASCII and line ends: each end
// falls at every place of a window, after plain bytes, escaped ASCII, and
// two-byte characters on both sides of U+0100 (and U+0410, whose first
// byte D0 has none of the bits of C4..CF) or three-byte ones, so that
// a window's end cuts each kind of character, and each kind is the byte
// after the middle of a window. More characters follow, for the windows
// to go on with.
TEST_P(Utf8DifferentialTest, EscapeEndsAtEveryPlaceOfAWindow) {
    const struct {
        std::u16string text;
        std::size_t utf8Bytes;
    } kFillers[] = {{u"x", 1}, {u",", 1}, {u"\u00FF", 2}, {u"\u0100", 2}, {u"\u0410", 2}, {u"\u4E2D", 3}};
    std::u16string after;
    for (int k = 0; k < 12; ++k) after += u"\u4E2D";
    std::vector<std::u16string> lines;
    for (const std::u16string lead : {u"\u00E9", u"\u4E2D"}) {
        for (const auto& filler : kFillers) {
            // Plain bytes first, for every place after a wider filler.
            for (std::size_t shift = 0; shift < filler.utf8Bytes; ++shift) {
                for (std::size_t count = 0; shift + count * filler.utf8Bytes <= 40; ++count) {
                    std::u16string before = lead + std::u16string(shift, u'x');
                    for (std::size_t k = 0; k < count; ++k) before += filler.text;
                    for (const std::u16string& end : RunEnds()) lines.push_back(before + end + after);
                }
            }
        }
    }
    ExpectSameAsUtf16(lines, Param());
}

// Every ASCII byte at every place of an escape window: after a character
// from U+0080 up, which starts the windows, and 0 to 31 plain bytes. As a
// line, without the literal stops, they go through the windows with the
// line; with the stops and LF written as escapes, the literal's value,
// which holds all 128 bytes, does.
TEST_P(Utf8DifferentialTest, EveryAsciiByteAtEveryPlaceOfAWindow) {
    std::u16string plainBytes, escapedBytes;
    for (char16_t c = 0; c < 0x80; ++c) {
        const bool stop = c == u'"' || c == u'\\' || c == u'\r' || c == u'\n';
        if (!stop) plainBytes += c;
        if (c == u'\r' || c == u'\n') {
            escapedBytes += c == u'\r' ? u"\\r" : u"\\n";
        } else {
            if (stop) escapedBytes += u'\\';
            escapedBytes += c;
        }
    }
    std::vector<std::u16string> lines;
    for (std::size_t shift = 0; shift < 32; ++shift) {
        const std::u16string before = u"\u00E9" + std::u16string(shift, u'x');
        lines.push_back(before + plainBytes + u"\u4E2D");
        lines.push_back(before + escapedBytes + u"\u4E2D");
    }
    ExpectSameAsUtf16(lines, Param());
}

INSTANTIATE_TEST_SUITE_P(Kernels, Utf8DifferentialTest,
                         ::testing::Combine(kernel_under_test::AllKernels(),
                                            ::testing::Values(Feeding::Whole, Feeding::InPieces)),
                         [](const auto& info) {
                             return kernel_under_test::Name(info) +
                                    (std::get<1>(info.param) == Feeding::Whole ? "_Whole" : "_InPieces");
                         });

class Utf8LinesTest : public KernelTest<> {};
class Utf8LongLineTest : public KernelTest<> {};
class Utf8LiteralErrorTest : public KernelTest<> {};
INSTANTIATE_TEST_SUITE_P(Kernels, Utf8LinesTest, kernel_under_test::AllKernels(), kernel_under_test::Name);
INSTANTIATE_TEST_SUITE_P(Kernels, Utf8LongLineTest, kernel_under_test::AllKernels(), kernel_under_test::Name);
INSTANTIATE_TEST_SUITE_P(Kernels, Utf8LiteralErrorTest, kernel_under_test::AllKernels(), kernel_under_test::Name);

// Every kind of invalid UTF-8, each with the place of its first invalid
// sequence: it fails the line whatever else the line holds, before the
// literal is read or the value decoded.
struct InvalidUtf8Case {
    const char* name;
    std::string_view bytes;
    std::size_t at;
};

const InvalidUtf8Case kInvalidUtf8[] = {
    {"stray continuation byte", "ab\x80", 2},
    {"overlong pair", "\xC0\x80", 0},
    {"overlong pair from C1", "a\xC1\xBF", 1},
    {"overlong three-byte form", "\xE0\x80\x80", 0},
    {"overlong four-byte form", "\xF0\x80\x80\x80", 0},
    {"encoded surrogate", "x\xED\xA0\x80", 1},
    {"above U+10FFFF", "\xF4\x90\x80\x80", 0},
    {"F5 lead", "\xF5\x80\x80\x80", 0},
    {"FF byte", "ab\xFF", 2},
    {"three-byte form cut short by the end", "\xE4\xB8\xAD\xE4\xB8", 3},
    {"three-byte form cut short by ASCII", "\xE4\xB8" "a", 0},
    {"four-byte form cut short", "\xF0\x9F\x98", 0},
    {"after a bare quote", "a\"b\xC0", 3},
    {"after an escape", "\\n\xFF", 2},
    {"after a CR", "\r\xFF", 1},
    {"after a lone surrogate escape", "%uD800\xFF", 6},
    {"inside a run of groups", "%u4E2D%u4E2D\xFF%u4E2D", 12},
    {"inside a run of three-byte forms", "\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xFF\xAD", 6},
    {"a surrogate form inside a run", "\xE4\xB8\xAD\xED\xB0\x80\xE4\xB8\xAD", 3},
};

TEST_P(Utf8LinesTest, InvalidUtf8StopsAtItsLine) {
    for (const InvalidUtf8Case& c : kInvalidUtf8) {
        for (const Operation operation : kOperations) {
            SCOPED_TRACE(std::string(c.name) + ", " + NameOf(operation));
            const Utf8Failure expected{Kind::InvalidUtf8, c.at, 0};
            EXPECT_EQ(test_text::DecodeUtf8(c.bytes).invalidAt, c.at) << "the reference decoder";
            conversion::ByteOutput out;
            out.Append("kept|");
            const std::string text = "ok\r\n" + std::string(c.bytes) + "\nnever\n";
            const conversion::Utf8LinesOutcome outcome = Convert(text, operation, out);
            EXPECT_EQ(outcome.lines, 1u);
            EXPECT_EQ(Describe(outcome.failure), Describe(expected));
            EXPECT_EQ(out.View(), "kept|ok\r\n");

            // Byte by byte, the failure is the same, and comes no later
            // than three bytes after the invalid sequence starts.
            conversion::Utf8LongLine line(operation, TestedKernel());
            std::optional<Utf8Failure> failure;
            std::size_t given = 0;
            while (given < c.bytes.size() && !failure) failure = line.Append(c.bytes.substr(given++, 1));
            if (failure) EXPECT_LE(given, c.at + 4);
            if (!failure) failure = line.Finish(true);
            EXPECT_EQ(Describe(failure), Describe(expected));
        }
    }
}

// Invalid UTF-8 that the tests below place inside and after the windows'
// runs: each makes its line fail at its first byte.
const struct {
    const char* name;
    std::string_view bytes;
} kInvalidForms[] = {
    {"overlong three-byte form", "\xE0\x80\x80"},
    {"highest overlong three-byte form", "\xE0\x9F\xBF"},
    {"encoded high surrogate", "\xED\xA0\x80"},
    {"encoded low surrogate", "\xED\xBF\xBF"},
    {"overlong pair", "\xC0\x80"},
    {"overlong pair from C1", "\xC1\xBF"},
    {"stray continuation byte", "\x80"},
    {"FF byte", "\xFF"},
    {"above U+10FFFF", "\xF4\x90\x80\x80"},
    {"pair cut short by ASCII", "\xC3" "a"},
    {"three-byte form cut short by ASCII", "\xE4\xB8" "a"},
    {"three-byte form without its last byte", "\xE4\xB8\xE4\xB8\xAD"},
    {"lead with an ASCII second byte", "\xE4" "ab"},
    {"four-byte form cut short by ASCII", "\xF0\x9F\x98" "a"},
};

// The invalid forms and cut sequences inside a run of
// three-byte characters long enough for the kernels' windows and steps,
// at every place of a step of ten characters: the line fails at the form,
// which no window may take as a character.
TEST_P(Utf8LinesTest, InvalidFormsInsideLongRunsStopTheirLine) {
    const std::string character = "\xE4\xB8\xAD";
    std::string after;
    for (int k = 0; k < 12; ++k) after += character;
    for (const auto& form : kInvalidForms) {
        for (std::size_t run = 0; run <= 21; ++run) {
            for (const Operation operation : kOperations) {
                SCOPED_TRACE(std::string(form.name) + " after " + std::to_string(run) + ", " + NameOf(operation));
                std::string line;
                for (std::size_t k = 0; k < run; ++k) line += character;
                line += std::string(form.bytes) + after;
                conversion::ByteOutput out;
                const conversion::Utf8LinesOutcome outcome = Convert("ok\n" + line + "\nnever\n", operation, out);
                EXPECT_EQ(outcome.lines, 1u);
                EXPECT_EQ(Describe(outcome.failure), Describe(Utf8Failure{Kind::InvalidUtf8, 3 * run, 0}));
                EXPECT_EQ(out.View(), "ok\n");
            }
        }
    }
}

// Invalid forms at every place of an escape window (up to 32 bytes, from
// a character from U+0080 up, or from ASCII, on), after characters of each
// width and after short lines that the same window passes: the line fails
// at the form, counted from the line's start, and the lines before it are
// converted.
TEST_P(Utf8LinesTest, InvalidFormsAtEveryPlaceOfAWindowStopTheirLine) {
    const std::string_view kFillers[] = {"x", ",", "\xC3\xBF", "\xC4\x80", "\xE4\xB8\xAD"};
    // Lines before, and the start of the line, from a wider character or,
    // where windows start at ASCII too, from ASCII.
    const struct {
        std::string_view linesBefore, percent, backslash, lineStart;
    } kStarts[] = {
        {"\xC3\xA9\n\n\xE4\xB8\xAD,\n", "%E9\n\n%u4E2D%2C\n", "\\E9\n\n\\u4E2D\\2C\n", "\xC3\xA9"},
        {"ok\n\n,\xC3\xA9\n", "ok\n\n%2C%E9\n", "ok\n\n\\2C\\E9\n", "x"},
    };
    std::string after;
    for (int k = 0; k < 12; ++k) after += "\xE4\xB8\xAD";
    for (const auto& start : kStarts) {
        const struct {
            Operation operation;
            std::string_view linesBefore;
        } kConverted[] = {
            {Operation::EncodePercent, start.percent},
            {Operation::EncodeBackslash, start.backslash},
            {Operation::Decode, start.linesBefore},
        };
        for (const auto& form : kInvalidForms) {
            for (const std::string_view filler : kFillers) {
                for (std::size_t shift = 0; shift < filler.size(); ++shift) {
                    for (std::size_t count = 0; shift + count * filler.size() <= 40; ++count) {
                        std::string line = std::string(start.lineStart) + std::string(shift, 'x');
                        for (std::size_t k = 0; k < count; ++k) line += filler;
                        const std::size_t at = line.size();
                        line += std::string(form.bytes) + after;
                        for (const auto& converted : kConverted) {
                            SCOPED_TRACE(std::string(form.name) + " at " + std::to_string(at) + " after " +
                                         Printable(start.linesBefore) + " and " + Printable(filler) + ", " +
                                         NameOf(converted.operation));
                            conversion::ByteOutput out;
                            const conversion::Utf8LinesOutcome outcome =
                                Convert(std::string(start.linesBefore) + line + "\nnever\n", converted.operation, out);
                            EXPECT_EQ(outcome.lines, 3u);
                            EXPECT_EQ(Describe(outcome.failure), Describe(Utf8Failure{Kind::InvalidUtf8, at, 0}));
                            EXPECT_EQ(out.View(), converted.linesBefore);
                        }
                    }
                }
            }
        }
    }
}

// escape() at the edges of its groups and of the UTF-8 forms: the last
// byte left as "%XX", the first unit written as "%uXXXX", the ends of the
// two- and three-byte forms, and the pairs of the four-byte ones.
TEST_P(Utf8LinesTest, EscapeAtTheEdgesOfGroupsAndForms) {
    const struct {
        std::string_view line, percent;
    } kRows[] = {
        {"\x7F", "%7F"},           {"\xC2\x80", "%80"},
        {"\xC3\xBF", "%FF"},       {"\xC4\x80", "%u0100"},
        {"\xDF\xBF", "%u07FF"},    {"\xE0\xA0\x80", "%u0800"},
        {"\xEF\xBF\xBF", "%uFFFF"}, {"\xF0\x90\x80\x80", "%uD800%uDC00"},
        {"\xF4\x8F\xBF\xBF", "%uDBFF%uDFFF"},
        {"\xC4\x80\xE4\xB8\xAD\xC3\xBF", "%u0100%u4E2D%FF"},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(Printable(row.line));
        for (const bool escapes : {false, true}) {
            // Plain, and after an escape, which takes the literal reader.
            const std::string line = escapes ? "\\x41" + std::string(row.line) : std::string(row.line);
            const std::string percent = escapes ? "A" + std::string(row.percent) : std::string(row.percent);
            conversion::ByteOutput out;
            Convert(line, Operation::EncodePercent, out);
            EXPECT_EQ(out.View(), percent);
            std::string backslash = percent;
            for (char& c : backslash)
                if (c == '%') c = '\\';
            out.Clear();
            Convert(line, Operation::EncodeBackslash, out);
            EXPECT_EQ(out.View(), backslash);
            // Decoding the result gives the line's value back.
            out.Clear();
            Convert(percent, Operation::Decode, out);
            EXPECT_EQ(out.View(), escapes ? "A" + std::string(row.line) : std::string(row.line));
        }
    }
}

// Which comes first when a line has more than one thing wrong with it, and
// the surrogate pairs that decoding must make from groups of every kind.
struct DecodeCase {
    const char* name;
    std::string_view line;
    std::string_view result;
    bool invalidLiteral;
    std::optional<char16_t> loneSurrogate;
};

const DecodeCase kDecodeCases[] = {
    {"a pair of groups", "%uD83D%uDE00", "\xF0\x9F\x98\x80", false, {}},
    {"a pair of lowercase groups", "%ud83d%ude00", "\xF0\x9F\x98\x80", false, {}},
    {"an escape and a group", "\\uD83D%uDE00", "\xF0\x9F\x98\x80", false, {}},
    {"a group and an escape", "%uD83D\\uDE00", "\xF0\x9F\x98\x80", false, {}},
    {"two escapes", "\\uD83D\\uDE00", "\xF0\x9F\x98\x80", false, {}},
    {"a high group before a whole character", "%uD83D\xF0\x9F\x98\x80", "", false, u'\xD83D'},
    {"a high escape before a whole character", "\\uD83D\xF0\x9F\x98\x80", "", false, u'\xD83D'},
    {"a whole character before a low group", "\xF0\x9F\x98\x80%uDE00", "", false, u'\xDE00'},
    {"two high groups", "%uD800%uD800%uDC00", "", false, u'\xD800'},
    {"a high group at the end", "ab%uDBFF", "", false, u'\xDBFF'},
    {"a high group before a narrow group", "%uD800%41", "", false, u'\xD800'},
    {"a lone surrogate in a line that is no literal body", "%uD800\"", "", true, {}},
    {"a lone surrogate before a final backslash", "%uDC00\\", "", true, {}},
    {"a lone surrogate before a bad escape", "%uDC00\\x4", "", true, {}},
    {"a lone surrogate escape", "\\uDC00", "", false, u'\xDC00'},
    {"escapes that spell a group", "\\x25\\x34\\x31", "A", false, {}},
    {"a group cut short", "%u4E2", "%u4E2", false, {}},
};

TEST_P(Utf8LinesTest, DecodingOrderAndSurrogatePairs) {
    for (const DecodeCase& c : kDecodeCases) {
        SCOPED_TRACE(c.name);
        conversion::ByteOutput out;
        const conversion::Utf8LinesOutcome outcome =
            Convert(std::string(c.line) + "\n", Operation::Decode, out);
        if (c.loneSurrogate) {
            EXPECT_EQ(Describe(outcome.failure), Describe(Utf8Failure{Kind::LoneSurrogate, 0, *c.loneSurrogate}));
            EXPECT_EQ(outcome.lines, 0u);
            EXPECT_EQ(out.View(), "");
        } else {
            EXPECT_EQ(Describe(outcome.failure), "none");
            EXPECT_EQ(out.View(), std::string(c.result) + "\n");
            EXPECT_EQ(outcome.invalidLiterals, c.invalidLiteral ? std::vector<std::size_t>{0} : std::vector<std::size_t>{});
        }
    }
}

// A line of `times` copies of `piece`, and what follows them.
std::string LongLine(std::string_view piece, std::size_t times, std::string_view last = "") {
    std::string line;
    line.reserve(piece.size() * times + last.size());
    for (std::size_t i = 0; i < times; ++i) line.append(piece);
    line.append(last);
    return line;
}

// Long lines in parts of 64 KiB give what the same line gives whole, hold
// the line's bytes once and no more, and write nothing of a line that the
// end shows to be no literal body.
TEST_P(Utf8LongLineTest, PiecesGiveWhatTheWholeLineGives) {
    constexpr std::size_t kPart = 64 * 1024;
    const struct {
        const char* name;
        std::string line;
    } kLines[] = {
        {"plain text", LongLine("\xE4\xB8\xAD a%u4E2D,\xF0\x9F\x98\x80", 100'000)},
        {"escapes, read in place", LongLine("\\x41\\u4E2D\\u{1F600}\\101\xE4\xB8\xAD%41", 50'000)},
        {"a quote at the end", LongLine("\xE4\xB8\xAD a", 200'000, "\"")},
        {"a bad escape at the end", LongLine("\\x41 a", 200'000, "\\x4")},
        {"a line continuation before CR", LongLine("a", 300'000, "\\\r")},
    };
    for (const auto& c : kLines) {
        for (const Operation operation : kOperations) {
            SCOPED_TRACE(std::string(c.name) + ", " + NameOf(operation));
            conversion::ByteOutput whole;
            const conversion::Utf8LinesOutcome outcome =
                Convert(c.line + "\r\n", operation, whole);
            ASSERT_EQ(Describe(outcome.failure), "none");

            conversion::Utf8LongLine line(operation, TestedKernel());
            for (std::size_t at = 0; at < c.line.size(); at += kPart)
                ASSERT_EQ(Describe(line.Append(std::string_view(c.line).substr(at, kPart))), "none");
            line.Append("\r");
            EXPECT_EQ(line.HeldBytes(), c.line.size() + 1);
            ASSERT_EQ(Describe(line.Finish(true)), "none");
            EXPECT_EQ(line.InvalidLiteral(), !outcome.invalidLiterals.empty());
            // Read in place, where the value overwrites the line, the error
            // is where reading a copy finds it.
            EXPECT_EQ(Describe(line.LiteralErrorFound()), Describe(conversion::FindUtf8LiteralError(c.line)));
            EXPECT_LE(line.HeldBytes(), c.line.size());

            conversion::ByteOutput pieces;
            std::size_t largestPart = 0;
            for (bool more = true; more;) {
                const std::size_t before = pieces.Size();
                more = line.WriteNext(pieces, kPart);
                largestPart = std::max(largestPart, pieces.Size() - before);
            }
            EXPECT_LE(largestPart, 3 * kPart + 16);
            EXPECT_TRUE(pieces.View() == whole.View())
                << "sizes " << pieces.Size() << " and " << whole.Size();
        }
    }
}

// The place of a fault in bytes and in code points, after escapes that read
// more code points than they write (or none, as line continuations), and
// characters of one to four bytes; read from a copy and in place.
TEST_P(Utf8LiteralErrorTest, PlaceInBytesAndCharacters) {
    using conversion::LiteralErrorKind;
    struct Case {
        const char* name;
        std::string line;
        conversion::Utf8LiteralError error;
    };
    const Case kCases[] = {
        {"quote first", "\"", {0, 0, LiteralErrorKind::UnescapedQuote}},
        {"after a four-byte character", "\xF0\x9F\x98\x80\\x4", {4, 1, LiteralErrorKind::BadHexEscape}},
        {"after a braced escape", "\\u{1F600}\\x", {9, 9, LiteralErrorKind::BadHexEscape}},
        {"after an escaped line separator", "\xE4\xB8\xAD\\\xE2\x80\xA8\"", {7, 3, LiteralErrorKind::UnescapedQuote}},
        {"after an escaped character", "\\\xE4\xB8\xAD\\u12", {4, 2, LiteralErrorKind::BadUnicodeEscape}},
        {"after an escaped two-byte character", "\\\xC3\xA9\\u{110000}", {3, 2, LiteralErrorKind::CodePointTooLarge}},
        {"after a line continuation", "\xF0\x9F\x98\x80\\\r\\", {6, 3, LiteralErrorKind::FinalBackslash}},
        {"a bare CR after octal and hex", "\\101\\x41\\u0041\r", {14, 14, LiteralErrorKind::LineTerminator}},
        {"after escapes giving surrogates", "\\uD83D\\uDE00\xC3\xA9\\u{", {14, 13, LiteralErrorKind::BadUnicodeEscape}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Describe(conversion::FindUtf8LiteralError(c.line)), Describe(c.error));
        conversion::Utf8LongLine line(Operation::EncodePercent, TestedKernel());
        ASSERT_EQ(Describe(line.Append(c.line)), "none");
        ASSERT_EQ(Describe(line.Finish(false)), "none");
        EXPECT_EQ(Describe(line.LiteralErrorFound()), Describe(c.error));
    }
    EXPECT_EQ(Describe(conversion::FindUtf8LiteralError("a\\\xE2\x80\xA9\\x41\xE4\xB8\xAD")), "no literal error");
}

TEST_P(Utf8LongLineTest, ResetStartsAFreshLine) {
    conversion::Utf8LongLine line(Operation::EncodePercent, TestedKernel());
    line.Append("a\"b");
    ASSERT_EQ(Describe(line.Finish(false)), "none");
    EXPECT_TRUE(line.InvalidLiteral());
    line.Reset();
    line.Append("\xE4\xB8");
    line.Append("\xAD");
    ASSERT_EQ(Describe(line.Finish(false)), "none");
    EXPECT_FALSE(line.InvalidLiteral());
    conversion::ByteOutput out;
    while (line.WriteNext(out, 1)) {
    }
    EXPECT_EQ(out.View(), "%u4E2D");
}

// Parts that threads convert apart are cut where nothing joins across the
// cut: not inside a character, nor, decoding, inside a group or between the
// two halves of a surrogate pair, whether groups or a literal's escapes
// spelled them. Every part size puts a cut target on every byte.
TEST_P(Utf8LongLineTest, PartsAreCutWhereNothingJoinsAcrossTheCut) {
    const std::string kLines[] = {
        LongLine("\xE4\xB8\xAD\xF0\x9F\x98\x80\xC3\xA9" "a", 40),
        LongLine("%uD83D%uDE00%u4E2D%41%%4%u12", 30),
        LongLine("\\uD83D\\uDE00\\u{1F600}\\x41%uDBFF\\uDFFF", 20),
        LongLine("\\uD83D\\uDE00\\uD83D\\uDE01", 20),
    };
    for (const std::string& text : kLines) {
        for (const Operation operation : kOperations) {
            conversion::ByteOutput whole;
            ASSERT_EQ(Describe(Convert(text, operation, whole).failure), "none");
            conversion::Utf8LongLine line(operation, TestedKernel());
            line.Append(text);
            ASSERT_EQ(Describe(line.Finish(false)), "none");
            for (std::size_t partBytes = 1; partBytes <= 13; ++partBytes) {
                SCOPED_TRACE(Printable(text.substr(0, 24)) + ", " + NameOf(operation) + ", parts of " +
                             std::to_string(partBytes));
                conversion::ByteOutput parts;
                std::size_t from = 0;
                for (const std::size_t until : line.PartEnds(partBytes)) {
                    ASSERT_GT(until, from);
                    line.WritePart(from, until, parts);
                    from = until;
                }
                EXPECT_EQ(Printable(parts.View()), Printable(whole.View()));
            }
        }
    }
}

// A buffer that passes a few megabytes moves into a mapping of its own and
// grows by remapping it: the bytes written before either step are kept,
// and a moved-from or released buffer is usable again.
// Which kernel a request gives, on any processor: the plain kernel always
// runs; no request gives the last kernel the processor runs; a name this
// project does not have is refused and says which it has.
TEST(KernelChoiceTest, RequestsFollowedOrRefused) {
    namespace kernels = conversion::kernels;
    EXPECT_TRUE(kernels::Supported(kernels::PlainKernel()));
    EXPECT_EQ(kernels::ChooseKernel("plain").kernel, &kernels::PlainKernel());
    const kernels::Utf8Kernel* best = &kernels::PlainKernel();
    for (const kernels::Utf8Kernel* kernel : kernels::BuiltKernels())
        if (kernels::Supported(*kernel)) best = kernel;
    EXPECT_EQ(kernels::ChooseKernel(nullptr).kernel, best);
    EXPECT_EQ(kernels::ChooseKernel("").kernel, best);
    const kernels::KernelChoice unknown = kernels::ChooseKernel("avx3");
    EXPECT_EQ(unknown.kernel, nullptr);
    EXPECT_EQ(unknown.refusal, "QUILLBECK_KERNEL=avx3: no such kernel; the kernels are plain, avx2, avx512");
    for (const std::string_view name : kernels::KernelNames()) {
        const kernels::KernelChoice choice = kernels::ChooseKernel(std::string(name).c_str());
        const kernels::Utf8Kernel* const built = kernels::FindKernel(name);
        SCOPED_TRACE(std::string(name));
        if (built != nullptr && kernels::Supported(*built)) {
            EXPECT_EQ(choice.kernel, built);
            EXPECT_EQ(choice.kernel->name, name);
        } else {
            EXPECT_EQ(choice.kernel, nullptr);
            EXPECT_NE(choice.refusal.find("QUILLBECK_KERNEL=" + std::string(name) + ": "), std::string::npos);
        }
    }
}

// The processor's answer to cpuid, as this kernel choice reads it, against
// the flags Linux lists for it (which it also clears where the system does
// not save the registers): each x86 kernel runs exactly where every flag it
// needs is listed.
TEST(KernelChoiceTest, SupportAgreesWithTheSystemsCpuFlags) {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line, flagLine;
    while (std::getline(cpuinfo, line))
        if (line.rfind("flags", 0) == 0) {
            flagLine = line;
            break;
        }
    namespace kernels = conversion::kernels;
    if (flagLine.empty() || kernels::FindKernel("avx2") == nullptr)
        GTEST_SKIP() << "no x86 kernels in this build, or no /proc/cpuinfo flags to compare with";
    std::set<std::string> flags;
    std::istringstream words(flagLine.substr(flagLine.find(':') + 1));
    for (std::string word; words >> word;) flags.insert(word);
    const auto all = [&flags](std::initializer_list<const char*> needed) {
        for (const char* flag : needed)
            if (flags.count(flag) == 0) return false;
        return true;
    };
    const bool v3 = all({"avx", "avx2", "bmi1", "bmi2", "fma", "f16c", "abm", "movbe", "popcnt"});
    const bool avx512 = v3 && all({"avx512f", "avx512bw", "avx512vbmi", "avx512_vbmi2"});
    EXPECT_EQ(kernels::Supported(*kernels::FindKernel("avx2")), v3);
    EXPECT_EQ(kernels::Supported(*kernels::FindKernel("avx512")), avx512);
}

}  // namespace
