// BufferPool hands buffers back for later chunks within its bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "buffer_pool.h"
#include "conversion/byte_output.h"

namespace {

// The pool gives back the memory it was given, once each, without its
// bytes, and keeps no buffer past its count nor one larger than its limit
// (a long line's), so that what waits in it stays small.
TEST(BufferPoolTest, KeepsWhatItWasGivenWithinItsBounds) {
    cli::BufferPool<conversion::ByteOutput> pool(2, 4096);
    const auto withCapacity = [](std::size_t capacity) {
        conversion::ByteOutput buffer;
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
        const conversion::ByteOutput buffer = pool.Take();
        EXPECT_TRUE(buffer.Empty());
        capacities.push_back(buffer.Capacity());
    }
    std::sort(capacities.begin(), capacities.end());
    EXPECT_EQ(capacities, (std::vector<std::size_t>{0, 1000, 4096}));
}

}  // namespace
