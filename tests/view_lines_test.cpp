// The overloads of EncodeLines and DecodeLines that take views and append to
// one JoinedResults give, line for line, what the overloads on line lists
// give: on the tricky lines, the seeded random lines and long lines, with
// the views into one text that holds all the lines, and converted in batches
// that append to the same results.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/conversion.h"
#include "differential_lines.h"
#include "utf16_text.h"

#ifndef QUILLBECK_DIFFERENTIAL_LINES
#define QUILLBECK_DIFFERENTIAL_LINES 100000
#endif

namespace {

using conversion::EscapeMode;
using conversion::JoinedResults;
using conversion::Operation;
using Lines = std::vector<std::u16string>;
using Views = std::vector<std::u16string_view>;

Lines ListResults(const Lines& lines, Operation operation) {
    switch (operation) {
        case Operation::EncodePercent:
            return conversion::EncodeLines(lines, EscapeMode::Percent);
        case Operation::EncodeBackslash:
            return conversion::EncodeLines(lines, EscapeMode::Backslash);
        case Operation::Decode:
            break;
    }
    return conversion::DecodeLines(lines);
}

void AppendViewResults(std::span<const std::u16string_view> lines, Operation operation, JoinedResults& results) {
    switch (operation) {
        case Operation::EncodePercent:
            return conversion::EncodeLines(lines, EscapeMode::Percent, results);
        case Operation::EncodeBackslash:
            return conversion::EncodeLines(lines, EscapeMode::Backslash, results);
        case Operation::Decode:
            return conversion::DecodeLines(lines, results);
    }
}

// The lines as views into one text that holds them one after another with a
// U+2029 between them, as a box's raw text does.
struct OneText {
    std::u16string text;
    Views lines;
};
OneText InOneText(const Lines& lines) {
    OneText one;
    std::vector<std::size_t> starts;
    for (const std::u16string& line : lines) {
        starts.push_back(one.text.size());
        one.text += line;
        one.text += u'\u2029';
    }
    for (std::size_t i = 0; i < lines.size(); ++i) one.lines.push_back(std::u16string_view(one.text).substr(starts[i], lines[i].size()));
    return one;
}

// Converts the views in batches of `batch` lines, all appended to one
// JoinedResults, and compares every result with the list overload's.
void ExpectSameResults(const Lines& lines, Operation operation, std::size_t batch) {
    const Lines expected = ListResults(lines, operation);
    const OneText one = InOneText(lines);
    JoinedResults results;
    for (std::size_t first = 0; first < lines.size(); first += batch) {
        const std::size_t count = std::min(batch, lines.size() - first);
        AppendViewResults(std::span(one.lines).subspan(first, count), operation, results);
        ASSERT_EQ(results.Count(), first + count);
    }
    ASSERT_EQ(results.Count(), expected.size());
    ASSERT_EQ(results.ends.empty() ? 0 : results.ends.back(), results.text.size());
    int mismatches = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (results[i] == expected[i]) continue;
        if (++mismatches <= 10) {
            ADD_FAILURE() << "line " << i << " " << test_text::Hex(lines[i]) << "\n  views " << test_text::Hex(results[i])
                          << "\n  list  " << test_text::Hex(expected[i]);
        }
    }
    EXPECT_EQ(mismatches, 0) << "of " << lines.size() << " lines";
}

// Lines past the lengths at which escape() and unescape() change how they
// make room for their result.
Lines LongLines() {
    constexpr std::u16string_view kPiece = u"中a %u4E2D%41\\u0041 \xD83D\xDE00";
    Lines lines;
    for (const std::size_t length : {511, 512, 513, 2047, 2048, 2049, 70000}) {
        std::u16string line;
        while (line.size() < length) line += kPiece;
        // Cut anywhere: a lone surrogate or a final backslash is still a line.
        line.resize(length);
        lines.push_back(line);
        lines.push_back(line + u"\"");  // no valid literal body: the empty result
    }
    return lines;
}

class ViewLinesTest : public ::testing::TestWithParam<Operation> {};

TEST_P(ViewLinesTest, TrickyLinesOneBatch) {
    ExpectSameResults(differential::TrickyLines(), GetParam(), 1'000'000);
}

TEST_P(ViewLinesTest, TrickyLinesBatchesOfThree) { ExpectSameResults(differential::TrickyLines(), GetParam(), 3); }

TEST_P(ViewLinesTest, SeededRandomLines) {
    for (int chunk = 0; chunk < differential::kRandomChunks; ++chunk)
        ExpectSameResults(differential::RandomChunk(chunk, QUILLBECK_DIFFERENTIAL_LINES), GetParam(), 8192);
}

TEST_P(ViewLinesTest, LongLines) { ExpectSameResults(LongLines(), GetParam(), 5); }

INSTANTIATE_TEST_SUITE_P(Operations, ViewLinesTest,
                         ::testing::Values(Operation::EncodePercent, Operation::EncodeBackslash, Operation::Decode),
                         [](const ::testing::TestParamInfo<Operation>& info) {
                             return std::string(info.param == Operation::EncodePercent     ? "Percent"
                                                : info.param == Operation::EncodeBackslash ? "Backslash"
                                                                                           : "Decode");
                         });

// Results appended after others keep those and count on from them; no
// lines append nothing; Clear empties the results for reuse.
TEST(JoinedResultsTest, AppendsAfterWhatIsThere) {
    JoinedResults results;
    const Views first{u"中", u"a\"", u""};
    conversion::EncodeLines(first, EscapeMode::Percent, results);
    conversion::EncodeLines(Views{}, EscapeMode::Percent, results);
    const Views second{u"%41", u"%0A"};
    conversion::DecodeLines(second, results);
    EXPECT_EQ(results.text, u"%u4E2DA\n");
    EXPECT_EQ(results.ends, (std::vector<std::size_t>{6, 6, 6, 7, 8}));
    ASSERT_EQ(results.Count(), 5u);
    EXPECT_EQ(results[0], u"%u4E2D");
    EXPECT_EQ(results[1], u"");
    EXPECT_EQ(results[3], u"A");
    EXPECT_EQ(results[4], u"\n");

    results.Clear();
    EXPECT_EQ(results.Count(), 0u);
    EXPECT_TRUE(results.text.empty());
    conversion::EncodeLines(Views{u" "}, EscapeMode::Backslash, results);
    ASSERT_EQ(results.Count(), 1u);
    EXPECT_EQ(results[0], u"\\20");
}

}  // namespace
