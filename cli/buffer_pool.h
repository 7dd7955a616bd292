// Buffers handed back after use and taken again, so that every chunk does
// not allocate fresh memory: the C library's allocator gives a freed block
// at the top of its heap back to the system, and the next chunk's block
// then costs a page fault per page again.
#pragma once

#include <cstddef>
#include <mutex>
#include <utility>
#include <vector>

namespace cli {

// Shared by the pipeline's stages, so taking and giving back are locked;
// each happens once per chunk. At most `kept` buffers wait here, none
// larger than `largest` bytes (a long line's), so what waits stays small.
template <typename Buffer>
class BufferPool {
public:
    BufferPool(std::size_t kept, std::size_t largest) : kept_(kept), largest_(largest) {}

    // A buffer given back before, or a new empty one.
    Buffer Take() {
        const std::lock_guard lock(mutex_);
        if (spare_.empty()) return Buffer{};
        Buffer buffer = std::move(spare_.back());
        spare_.pop_back();
        return buffer;
    }
    // Keeps `buffer`'s memory for a later Take, its bytes dropped.
    void Give(Buffer buffer) {
        if (buffer.Capacity() > largest_) return;
        buffer.Clear();
        const std::lock_guard lock(mutex_);
        if (spare_.size() < kept_) spare_.push_back(std::move(buffer));
    }

private:
    std::mutex mutex_;
    std::vector<Buffer> spare_;
    std::size_t kept_;
    std::size_t largest_;
};

}  // namespace cli
