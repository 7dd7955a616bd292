// Compares EncodeLines (both modes) and DecodeLines with the plain reference
// in tests/reference/ on the lines of the V8 differential test, so that a
// machine without node still checks the random lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "differential_lines.h"
#include "reference/reference.h"

#ifndef QUILLBECK_DIFFERENTIAL_LINES
#define QUILLBECK_DIFFERENTIAL_LINES 100000
#endif

namespace {

void ExpectSameAsReference(const std::vector<std::u16string>& lines) {
    differential::Results expected;
    for (const std::u16string& line : lines) {
        expected.percent.push_back(reference::EncodeLine(line));
        expected.backslash.push_back(reference::EncodeLineBackslash(line));
        expected.decode.push_back(reference::DecodeLine(line));
    }
    differential::ExpectCoreMatches(lines, expected, "reference");
}

TEST(ReferenceDifferentialTest, TrickyLines) { ExpectSameAsReference(differential::TrickyLines()); }

class ReferenceRandomLinesTest : public ::testing::TestWithParam<int> {};

TEST_P(ReferenceRandomLinesTest, SeededRandomLines) {
    ExpectSameAsReference(differential::RandomChunk(GetParam(), QUILLBECK_DIFFERENTIAL_LINES));
}

INSTANTIATE_TEST_SUITE_P(Chunks, ReferenceRandomLinesTest, ::testing::Range(0, differential::kRandomChunks));

}  // namespace
