// A growable byte buffer that the UTF-8 conversions append to and the
// command line reads its input into. Its new room is not cleared, since the
// conversions and read() write every byte that is kept. A small
// buffer grows with realloc; a large one (a long line's) is mapped from the
// system on its own and grows by remapping, which moves its pages rather
// than copying them, so a line of hundreds of megabytes held here is in
// memory once.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>

namespace conversion {
namespace detail {

// Moves a buffer of `capacity` bytes (`size` of them used) that has reached
// the size of a mapping of its own into one of `newCapacity` bytes, or
// grows the mapping it is in; false where the system has no such mappings
// or the buffer is still small, and it is left to realloc.
bool GrowMapped(char*& bytes, std::size_t size, std::size_t& capacity, bool& mapped, std::size_t newCapacity);
void Unmap(char* bytes, std::size_t capacity);

}  // namespace detail

class ByteOutput {
public:
    ByteOutput() = default;
    ~ByteOutput() { Free(); }
    ByteOutput(ByteOutput&& other) noexcept
        : bytes_(std::exchange(other.bytes_, nullptr)),
          size_(std::exchange(other.size_, 0)),
          capacity_(std::exchange(other.capacity_, 0)),
          mapped_(std::exchange(other.mapped_, false)) {}
    ByteOutput& operator=(ByteOutput&& other) noexcept {
        std::swap(bytes_, other.bytes_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
        std::swap(mapped_, other.mapped_);
        return *this;
    }
    ByteOutput(const ByteOutput&) = delete;
    ByteOutput& operator=(const ByteOutput&) = delete;

    char* Data() { return bytes_; }
    const char* Data() const { return bytes_; }
    std::size_t Size() const { return size_; }
    bool Empty() const { return size_ == 0; }
    std::string_view View() const { return {bytes_, size_}; }
    void Clear() { size_ = 0; }
    std::size_t Capacity() const { return capacity_; }

    // Room for `extra` bytes after the present ones; returns where they
    // start. They count once Commit is given the end of what was written.
    char* Extend(std::size_t extra) {
        if (capacity_ - size_ < extra) Grow(size_ + extra);
        return bytes_ + size_;
    }
    void Commit(const char* end) { size_ = static_cast<std::size_t>(end - bytes_); }
    // Room for at least `capacity` bytes in all, the present ones kept.
    void Reserve(std::size_t capacity) {
        if (capacity > capacity_) Grow(capacity);
    }
    // Drops the bytes from `size` on.
    void Truncate(std::size_t size) {
        if (size < size_) size_ = size;
    }
    // Drops the first `count` bytes, moving the rest to the front.
    void DropFront(std::size_t count) {
        std::memmove(bytes_, bytes_ + count, size_ - count);
        size_ -= count;
    }
    void Append(std::string_view bytes) {
        char* const at = Extend(bytes.size());
        if (!bytes.empty()) std::memcpy(at, bytes.data(), bytes.size());
        size_ += bytes.size();
    }
    // Gives the memory back once a long line is done with it.
    void Release() {
        Free();
        bytes_ = nullptr;
        size_ = capacity_ = 0;
        mapped_ = false;
    }

private:
    // At least twofold, so that appending piece by piece stays linear.
    void Grow(std::size_t needed) {
        const std::size_t capacity = needed > 2 * capacity_ ? needed : 2 * capacity_;
        if (detail::GrowMapped(bytes_, size_, capacity_, mapped_, capacity)) return;
        void* const grown = std::realloc(bytes_, capacity);
        if (grown == nullptr) throw std::bad_alloc();
        bytes_ = static_cast<char*>(grown);
        capacity_ = capacity;
    }

    void Free() {
        if (mapped_) {
            detail::Unmap(bytes_, capacity_);
        } else {
            std::free(bytes_);
        }
    }

    char* bytes_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    bool mapped_ = false;  // bytes_ is a mapping of its own, not malloc's
};

}  // namespace conversion
