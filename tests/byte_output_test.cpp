// ByteOutput keeps its bytes through growth, appends, drops at the front and
// moves: from an empty buffer on (the command line's reading of chunks), and
// past the size from which a buffer has a mapping of its own (a long line's).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>

#include "conversion/byte_output.h"

namespace {

TEST(ByteOutputTest, AppendGrowAndDropKeepTheBytes) {
    conversion::ByteOutput buffer;
    EXPECT_TRUE(buffer.Empty());
    buffer.Append("");
    EXPECT_EQ(buffer.View(), "");
    std::string expected;
    // Appends that each outgrow the room, then one that fits.
    for (const std::string& piece :
         {std::string("ab"), std::string("cdefgh"), std::string(100, 'x'), std::string(1000, 'y'), std::string("z")}) {
        buffer.Append(piece);
        expected += piece;
        ASSERT_EQ(buffer.View(), expected);
    }
    buffer.DropFront(3);
    EXPECT_EQ(buffer.View(), expected.substr(3));
    buffer.Reserve(buffer.Size() + 5000);
    EXPECT_EQ(buffer.View(), expected.substr(3));
    buffer.DropFront(buffer.Size());
    EXPECT_TRUE(buffer.Empty());
}

TEST(ByteOutputTest, MovedFromIsEmpty) {
    conversion::ByteOutput buffer;
    buffer.Append("lines\n");
    conversion::ByteOutput taken(std::move(buffer));
    EXPECT_EQ(taken.View(), "lines\n");
    EXPECT_TRUE(buffer.Empty());
    buffer.Append("again");
    EXPECT_EQ(buffer.View(), "again");
    buffer = std::move(taken);
    EXPECT_EQ(buffer.View(), "lines\n");
}

TEST(ByteOutputTest, KeepsItsBytesAsItGrowsLarge) {
    std::mt19937 random(7);
    std::string expected;
    conversion::ByteOutput out;
    while (expected.size() < (std::size_t{40} << 20)) {
        std::string piece(std::uniform_int_distribution<std::size_t>(1, 3 << 20)(random), '\0');
        for (char& c : piece) c = static_cast<char>(random());
        out.Append(piece);
        expected += piece;
    }
    ASSERT_EQ(out.Size(), expected.size());
    EXPECT_TRUE(out.View() == expected);

    conversion::ByteOutput moved(std::move(out));
    EXPECT_TRUE(moved.View() == expected);
    out.Append("after the move");
    EXPECT_EQ(out.View(), "after the move");
    out = std::move(moved);
    EXPECT_TRUE(out.View() == expected);
    EXPECT_EQ(moved.View(), "after the move");

    out.Truncate(5);
    out.Append("xyz");
    EXPECT_EQ(out.View(), expected.substr(0, 5) + "xyz");
    out.Release();
    EXPECT_TRUE(out.Empty());
    out.Append(expected);
    EXPECT_TRUE(out.View() == expected);
}

}  // namespace
