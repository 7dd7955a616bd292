// ByteBuffer keeps its bytes through growth, appends and drops at the front,
// from an empty buffer on (the chunk reader's pattern of use).
#include <gtest/gtest.h>

#include <string>

#include "byte_buffer.h"

namespace {

TEST(ByteBufferTest, AppendGrowAndDropKeepTheBytes) {
    cli::ByteBuffer buffer;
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

TEST(ByteBufferTest, MovedFromIsEmpty) {
    cli::ByteBuffer buffer;
    buffer.Append("lines\n");
    cli::ByteBuffer taken(std::move(buffer));
    EXPECT_EQ(taken.View(), "lines\n");
    EXPECT_TRUE(buffer.Empty());
    buffer.Append("again");
    EXPECT_EQ(buffer.View(), "again");
    buffer = std::move(taken);
    EXPECT_EQ(buffer.View(), "lines\n");
}

}  // namespace
