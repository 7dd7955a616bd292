// Compares EncodeLines (both modes) and DecodeLines with V8: tests/v8_oracle.js
// runs the same scripts in node, one fresh vm context per script. Compares
// FindLiteralError with V8's SyntaxError for the same scripts too, and the
// UTF-8 conversion of every kernel the processor has with V8's results, the
// lines given many to a call as the command line gives them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "conversion/conversion.h"
#include "differential_lines.h"
#include "kernel_under_test.h"
#include "utf16_text.h"
#include "utf8_text.h"

#ifndef QUILLBECK_NODE
#define QUILLBECK_NODE ""
#endif
#ifndef QUILLBECK_V8_ORACLE
#error "QUILLBECK_V8_ORACLE must name tests/v8_oracle.js"
#endif
#ifndef QUILLBECK_DIFFERENTIAL_LINES
#define QUILLBECK_DIFFERENTIAL_LINES 100000
#endif

namespace {

constexpr int kSkipExitCode = 77;

std::string ShellQuote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

bool NodeWorks() {
    const std::string node = QUILLBECK_NODE;
    if (node.empty()) return false;
    return std::system((ShellQuote(node) + " -e 0 >/dev/null 2>&1").c_str()) == 0;
}

// Every unit as \uXXXX, so lone surrogates reach node intact.
std::string ToJson(const std::vector<std::u16string>& lines) {
    std::string json = "[";
    char buf[8];
    for (std::size_t i = 0; i < lines.size(); ++i) {
        json += i ? ",\"" : "\"";
        for (const char16_t c : lines[i]) {
            std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
            json += buf;
        }
        json += '"';
    }
    return json + "]";
}

std::u16string FromHex(const std::string& field) {
    std::u16string text;
    for (std::size_t i = 0; i + 4 <= field.size(); i += 4)
        text.push_back(static_cast<char16_t>(std::stoul(field.substr(i, 4), nullptr, 16)));
    return text;
}

// V8's verdict on one line's script, as tests/v8_oracle.js reports it.
struct Syntax {
    bool invalid = false;
    std::string message;  // of the SyntaxError, empty when the script compiles
};

std::string NarrowHex(const std::string& field) {
    std::string text;
    for (const char16_t c : FromHex(field)) text += c < 0x80 ? static_cast<char>(c) : '?';
    return text;
}

// Reads the fields "invalid,message" from `fields`.
Syntax ReadSyntax(std::stringstream& fields) {
    std::string invalid, message;
    std::getline(fields, invalid, ',');
    std::getline(fields, message, ',');
    return {invalid == "1", NarrowHex(message)};
}

// Runs the oracle on `lines` with `arguments`, calling `readRow` on each row
// of its output.
template <typename ReadRow>
void RunOracle(const std::vector<std::u16string>& lines, const std::string& arguments, ReadRow readRow) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path();
    // The process id keeps apart the files of the normal and the portable
    // test, which ctest -j runs at the same time under the same test names.
    const std::string stem = "quillbeck-v8-" + std::to_string(::getpid()) + "-" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::string safeStem;
    for (char c : stem) safeStem += std::isalnum(static_cast<unsigned char>(c)) ? c : '-';
    const fs::path in = dir / (safeStem + ".json");
    const fs::path out = dir / (safeStem + ".out");
    std::ofstream(in, std::ios::binary) << ToJson(lines);

    const std::string command = ShellQuote(QUILLBECK_NODE) + " " + ShellQuote(QUILLBECK_V8_ORACLE) + arguments +
                                " < " + ShellQuote(in.string()) + " > " + ShellQuote(out.string());
    const int status = std::system(command.c_str());
    std::ifstream output(out, std::ios::binary);
    std::string row;
    while (status == 0 && std::getline(output, row)) {
        std::stringstream fields(row);
        readRow(fields);
    }
    fs::remove(in);
    fs::remove(out);
    EXPECT_EQ(status, 0) << "node failed: " << command;
}

struct V8Results {
    differential::Results converted;
    std::vector<Syntax> syntax;
};

V8Results RunV8(const std::vector<std::u16string>& lines) {
    V8Results results;
    RunOracle(lines, "", [&results](std::stringstream& fields) {
        std::string percent, backslash, decode;
        std::getline(fields, percent, ',');
        std::getline(fields, backslash, ',');
        std::getline(fields, decode, ',');
        results.converted.percent.push_back(FromHex(percent));
        results.converted.backslash.push_back(FromHex(backslash));
        results.converted.decode.push_back(FromHex(decode));
        results.syntax.push_back(ReadSyntax(fields));
    });
    return results;
}

std::vector<Syntax> RunV8Syntax(const std::vector<std::u16string>& lines) {
    std::vector<Syntax> syntax;
    RunOracle(lines, " --syntax", [&syntax](std::stringstream& fields) { syntax.push_back(ReadSyntax(fields)); });
    return syntax;
}

using conversion::LiteralErrorKind;

// The SyntaxError message that V8 gives for a line whose first fault is of
// `kind`.
const char* V8Message(LiteralErrorKind kind) {
    switch (kind) {
        case LiteralErrorKind::UnescapedQuote:
        case LiteralErrorKind::FinalBackslash:
        case LiteralErrorKind::LineTerminator: return "Invalid or unexpected token";
        case LiteralErrorKind::BadHexEscape: return "Invalid hexadecimal escape sequence";
        case LiteralErrorKind::BadUnicodeEscape: return "Invalid Unicode escape sequence";
        case LiteralErrorKind::CodePointTooLarge: return "Undefined Unicode code-point";
    }
    return "?";
}

bool IsHexDigit(char16_t c) { return c < 0x80 && std::isxdigit(static_cast<unsigned char>(c)); }

// A bad escape at `error.offset` on its own, from its backslash through the
// unit that spoils it: for V8 it must be the same fault, so that a valid
// escape before the bad one, taken for it, shows. Empty for the faults that
// are no escape.
std::u16string_view EscapeAlone(std::u16string_view line, const conversion::LiteralError& error) {
    const std::size_t at = error.offset;
    std::size_t end = at;
    switch (error.kind) {
        case LiteralErrorKind::BadHexEscape: end = at + 4; break;
        case LiteralErrorKind::BadUnicodeEscape:
        case LiteralErrorKind::CodePointTooLarge:
            if (line.substr(at, 3) != u"\\u{") {
                end = at + 6;
                break;
            }
            end = at + 3;
            while (end < line.size() && IsHexDigit(line[end])) ++end;
            ++end;
            break;
        default: break;
    }
    return line.substr(at, end - at);
}

// What must be at the offset of a fault that is no escape; empty when it is.
std::string UnitDisagreement(std::u16string_view line, const conversion::LiteralError& error) {
    const std::size_t at = error.offset;
    if (at >= line.size()) return "offset past the line";
    switch (error.kind) {
        case LiteralErrorKind::UnescapedQuote: return line[at] == u'"' ? "" : "no quote at the offset";
        case LiteralErrorKind::FinalBackslash:
            return at + 1 == line.size() && line[at] == u'\\' ? "" : "no final backslash at the offset";
        case LiteralErrorKind::LineTerminator:
            return line[at] == u'\r' || line[at] == u'\n' ? "" : "no CR or LF at the offset";
        default: return line[at] == u'\\' ? "" : "no backslash at the offset";
    }
}

// Whether the fault is an escape, which V8 reads whole before it reports
// anything; at a bare quote, CR or LF (or a final backslash) V8 looks at a
// token beyond it, and its message may be about that token instead.
bool IsEscapeFault(LiteralErrorKind kind) {
    return kind == LiteralErrorKind::BadHexEscape || kind == LiteralErrorKind::BadUnicodeEscape ||
           kind == LiteralErrorKind::CodePointTooLarge;
}

// FindLiteralError against V8: an error exactly for the lines V8 finds
// invalid, of the kind that V8's message names, and at the right place: the
// part of the line before the offset is a valid body for V8, and the fault
// at the offset is one for V8 on its own (a bad escape alone, or the line
// cut just after a bare quote, CR, LF or final backslash, which also gives
// the message of a fault that is no escape).
void ExpectLiteralErrorsMatch(const std::vector<std::u16string>& lines, const std::vector<Syntax>& v8) {
    ASSERT_EQ(v8.size(), lines.size());
    struct Cut {
        std::size_t line;
        const char* message;  // V8's for the cut text; nullptr: it must be valid
    };
    std::vector<std::u16string> cutTexts;
    std::vector<Cut> cuts;
    int mismatches = 0;
    const auto report = [&mismatches](std::size_t i, std::u16string_view line, const std::string& what) {
        if (++mismatches <= 10) ADD_FAILURE() << "line " << i << " " << test_text::Hex(line) << ": " << what;
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::u16string_view line = lines[i];
        const auto error = conversion::FindLiteralError(line);
        if (error.has_value() != v8[i].invalid) {
            report(i, line, std::string(error ? "error found" : "no error found") + ", V8: " + v8[i].message);
            continue;
        }
        if (!error) continue;
        const char* message = V8Message(error->kind);
        if (IsEscapeFault(error->kind) && v8[i].message != message)
            report(i, line, "kind " + std::to_string(static_cast<int>(error->kind)) + ", V8: " + v8[i].message);
        if (const std::string unit = UnitDisagreement(line, *error); !unit.empty()) {
            report(i, line, "offset " + std::to_string(error->offset) + ": " + unit);
            continue;
        }
        cutTexts.emplace_back(IsEscapeFault(error->kind) ? EscapeAlone(line, *error)
                                                         : line.substr(0, error->offset + 1));
        cuts.push_back({i, message});
        cutTexts.emplace_back(line.substr(0, error->offset));
        cuts.push_back({i, nullptr});
    }
    if (cuts.empty()) return;
    const std::vector<Syntax> cutSyntax = RunV8Syntax(cutTexts);
    ASSERT_EQ(cutSyntax.size(), cuts.size());
    for (std::size_t k = 0; k < cuts.size(); ++k) {
        const std::u16string& line = lines[cuts[k].line];
        if (!cuts[k].message && cutSyntax[k].invalid)
            report(cuts[k].line, line, "the part before the offset is invalid for V8 too: " + cutSyntax[k].message);
        if (cuts[k].message && cutSyntax[k].message != cuts[k].message)
            report(cuts[k].line, line, "the fault at the offset alone, V8: " + cutSyntax[k].message);
    }
    EXPECT_EQ(mismatches, 0) << "of " << lines.size() << " lines";
}

// The lines of chunk `chunk` of `total` random lines (-1: the tricky
// lines), with V8's results for them, asked of node once in a process.
struct LinesWithV8 {
    std::vector<std::u16string> lines;
    V8Results v8;
};
const LinesWithV8& LinesAndV8(int chunk, int total) {
    static std::map<std::pair<int, int>, LinesWithV8> asked;
    const auto found = asked.find({chunk, total});
    if (found != asked.end()) return found->second;
    LinesWithV8 entry;
    entry.lines = chunk < 0 ? differential::TrickyLines() : differential::RandomChunk(chunk, total);
    entry.v8 = RunV8(entry.lines);
    return asked.emplace(std::pair{chunk, total}, std::move(entry)).first->second;
}

void ExpectSameAsV8(int chunk) {
    const LinesWithV8& asked = LinesAndV8(chunk, QUILLBECK_DIFFERENTIAL_LINES);
    differential::ExpectCoreMatches(asked.lines, asked.v8.converted, "v8");
    ExpectLiteralErrorsMatch(asked.lines, asked.v8.syntax);
}

TEST(V8DifferentialTest, TrickyLines) { ExpectSameAsV8(-1); }

class V8RandomLinesTest : public ::testing::TestWithParam<int> {};

TEST_P(V8RandomLinesTest, SeededRandomLines) { ExpectSameAsV8(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Chunks, V8RandomLinesTest, ::testing::Range(0, differential::kRandomChunks));

// The UTF-8 conversion with the kernel under test against V8, one operation:
// every line that UTF-8 holds and that holds no line end of its own goes into
// one text, one line per LF, converted in one call; a line whose result is
// half of no surrogate pair, which UTF-8 cannot hold, is converted alone and
// must fail with that unit.
void ExpectUtf8SameAsV8(const std::vector<std::u16string>& lines, const std::vector<std::u16string>& v8,
                        conversion::Operation operation) {
    std::string text, expected;
    std::vector<std::size_t> taken;
    int mismatches = 0;
    const auto report = [&mismatches](std::size_t i, std::u16string_view line, const std::string& what) {
        if (++mismatches <= 10) ADD_FAILURE() << "line " << i << " " << test_text::Hex(line) << ": " << what;
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::u16string& line = lines[i];
        if (line.find(u'\n') != std::u16string::npos || (!line.empty() && line.back() == u'\r')) continue;
        const test_text::Utf8Text bytes = test_text::ToUtf8(line);
        if (bytes.firstLoneSurrogateAt) continue;
        const test_text::Utf8Text result = test_text::ToUtf8(v8[i]);
        if (result.firstLoneSurrogate) {
            conversion::ByteOutput out;
            const auto failure = kernel_under_test::Convert(bytes.bytes + "\n", operation, out).failure;
            if (!failure || failure->kind != conversion::Utf8Failure::Kind::LoneSurrogate ||
                failure->unit != *result.firstLoneSurrogate)
                report(i, line, "not refused for its lone surrogate");
            continue;
        }
        text += bytes.bytes + "\n";
        expected += result.bytes + "\n";
        taken.push_back(i);
    }
    conversion::ByteOutput out;
    const conversion::Utf8LinesOutcome outcome = kernel_under_test::Convert(text, operation, out);
    EXPECT_FALSE(outcome.failure.has_value());
    EXPECT_EQ(outcome.lines, taken.size());
    // Line by line, to name the first lines that differ.
    std::string_view got = out.View(), want = expected;
    for (std::size_t k = 0; k < taken.size() && !got.empty(); ++k) {
        const std::size_t gotEnd = got.find('\n'), wantEnd = want.find('\n');
        if (got.substr(0, gotEnd) != want.substr(0, wantEnd))
            report(taken[k], lines[taken[k]],
                   "got " + std::string(got.substr(0, gotEnd)) + ", V8 " + std::string(want.substr(0, wantEnd)));
        got.remove_prefix(std::min(got.size(), gotEnd + 1));
        want.remove_prefix(std::min(want.size(), wantEnd + 1));
    }
    EXPECT_TRUE(out.View() == expected);
    EXPECT_EQ(mismatches, 0) << "of " << taken.size() << " lines";
}

// Each kernel on the tricky lines (chunk -1) and on each chunk of a fifth
// of the random lines: the kernels meet all of them in utf8_lines_test,
// against the UTF-16 conversion that the tests above hold to V8.
class V8Utf8KernelTest : public kernel_under_test::KernelTest<int> {};

TEST_P(V8Utf8KernelTest, SameAsV8) {
    const LinesWithV8& asked = LinesAndV8(Param(), QUILLBECK_DIFFERENTIAL_LINES / 5);
    {
        SCOPED_TRACE("encode, percent");
        ExpectUtf8SameAsV8(asked.lines, asked.v8.converted.percent, conversion::Operation::EncodePercent);
    }
    {
        SCOPED_TRACE("encode, backslash");
        ExpectUtf8SameAsV8(asked.lines, asked.v8.converted.backslash, conversion::Operation::EncodeBackslash);
    }
    {
        SCOPED_TRACE("decode");
        ExpectUtf8SameAsV8(asked.lines, asked.v8.converted.decode, conversion::Operation::Decode);
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, V8Utf8KernelTest,
                         ::testing::Combine(kernel_under_test::AllKernels(),
                                            ::testing::Range(-1, differential::kRandomChunks)),
                         [](const auto& info) {
                             const int chunk = std::get<1>(info.param);
                             return kernel_under_test::Name(info) +
                                    (chunk < 0 ? std::string("_tricky") : "_random" + std::to_string(chunk));
                         });

}  // namespace

// Without node there is nothing to compare with: report the test as skipped
// (exit code 77) rather than passed.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!GTEST_FLAG_GET(list_tests) && !NodeWorks()) {
        std::fprintf(stderr, "node not found: skipping the V8 differential test\n");
        return kSkipExitCode;
    }
    return RUN_ALL_TESTS();
}
