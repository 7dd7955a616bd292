// Compares EncodeLines (both modes) and DecodeLines with the plain reference
// in tests/reference/ on the lines of the V8 differential test, so that a
// machine without node still checks the random lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "differential_lines.h"
#include "reference/fault_kind.h"
#include "reference/reference.h"

#ifndef QUILLBECK_DIFFERENTIAL_LINES
#define QUILLBECK_DIFFERENTIAL_LINES 100000
#endif

namespace {

// FindLiteralError gives the reference reader's first fault, place and kind.
void ExpectSameFaults(const std::vector<std::u16string>& lines) {
    int mismatches = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto ours = conversion::FindLiteralError(lines[i]);
        const auto expected = reference::FirstFault(lines[i]);
        // Two valid lines agree without a look at place or kind. The has_value comparison comes
        // first, so once `ours` holds a fault, `expected` can be dereferenced too.
        const bool same = ours.has_value() == expected.has_value() &&
                          (!ours || (ours->offset == expected->offset && reference::FaultKindOf(ours->kind) == expected->kind));
        // Only the first ten mismatches are printed, but the count goes on for the total below.
        if (!same && ++mismatches <= 10) {
            // The two kind numbers come from separate enums, so they can't be compared with each
            // other by value; FaultKindOf does the matching.
            ADD_FAILURE() << "line " << i << " " << test_text::Hex(lines[i]) << "\n  ours "
                          << (ours ? std::to_string(ours->offset) + " kind " + std::to_string(int(ours->kind)) : "-")
                          << "\n  reference "
                          << (expected ? std::to_string(expected->offset) + " kind " + std::to_string(expected->kind)
                                       : "-");
        }
    }
    EXPECT_EQ(mismatches, 0) << "of " << lines.size() << " lines";
}

void ExpectSameAsReference(const std::vector<std::u16string>& lines) {
    differential::Results expected;
    for (const std::u16string& line : lines) {
        // For the line %41 the three results are %2541, \2541 and A. Each vector gets one entry
        // per line, in the order of `lines`.
        expected.percent.push_back(reference::EncodeLine(line));
        expected.backslash.push_back(reference::EncodeLineBackslash(line));
        expected.decode.push_back(reference::DecodeLine(line));
    }
    differential::ExpectCoreMatches(lines, expected, "reference");
    // A line that is no valid literal and a line whose value is empty both convert to the empty
    // text; comparing faults tells them apart and also checks the place and kind.
    ExpectSameFaults(lines);
}

TEST(ReferenceDifferentialTest, TrickyLines) { ExpectSameAsReference(differential::TrickyLines()); }

// The parameter is the number of a chunk of random lines.
class ReferenceRandomLinesTest : public ::testing::TestWithParam<int> {};

TEST_P(ReferenceRandomLinesTest, SeededRandomLines) {
    ExpectSameAsReference(differential::RandomChunk(GetParam(), QUILLBECK_DIFFERENTIAL_LINES));
}

// Range leaves out its end, so the chunks run from 0 to kRandomChunks - 1, each as a test of its
// own.
INSTANTIATE_TEST_SUITE_P(Chunks, ReferenceRandomLinesTest, ::testing::Range(0, differential::kRandomChunks));

}  // namespace
