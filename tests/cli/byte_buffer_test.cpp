// ByteBuffer keeps its bytes through growth, appends and drops at the front,
// from an empty buffer on (the chunk reader's pattern of use); BufferPool
// hands buffers back for later chunks within its bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "buffer_pool.h"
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

// The pool gives back the memory it was given, once each, without its
// bytes, and keeps no buffer past its count nor one larger than its limit
// (a long line's), so that what waits in it stays small.
TEST(BufferPoolTest, KeepsWhatItWasGivenWithinItsBounds) {
    cli::BufferPool<cli::ByteBuffer> pool(2, 4096);
    const auto withCapacity = [](std::size_t capacity) {
        cli::ByteBuffer buffer;
        buffer.Reserve(capacity);
        buffer.Append("bytes");
        return buffer;
    };
    pool.Give(withCapacity(4096));  // as large as kept
    pool.Give(withCapacity(4097));  // too large
    pool.Give(withCapacity(1000));
    pool.Give(withCapacity(2000));  // past the count
    std::vector<std::size_t> capacities;
    for (int k = 0; k < 3; ++k) {
        const cli::ByteBuffer buffer = pool.Take();
        EXPECT_TRUE(buffer.Empty());
        capacities.push_back(buffer.Capacity());
    }
    std::sort(capacities.begin(), capacities.end());
    EXPECT_EQ(capacities, (std::vector<std::size_t>{0, 1000, 4096}));
}

}  // namespace
