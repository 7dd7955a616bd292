#include "conversion/byte_output.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace conversion::detail {

#if defined(__linux__)
namespace {

// From this size on a buffer has a mapping of its own. Every fresh 4 KiB
// page costs a fault, and faults are slow on virtual machines (a line of
// 300 MB took more time in them than in its conversion): such a mapping
// asks for the 2 MiB pages the system gives where asked, one fault in 512.
constexpr std::size_t kMappedFrom = std::size_t{8} << 20;

void AskForLargePages(char* bytes, std::size_t capacity) {
#if defined(MADV_HUGEPAGE)
    madvise(bytes, capacity, MADV_HUGEPAGE);
#endif
}

}  // namespace

bool GrowMapped(char*& bytes, std::size_t size, std::size_t& capacity, bool& mapped, std::size_t newCapacity) {
    if (!mapped && newCapacity < kMappedFrom) return false;
    void* grown = nullptr;
    if (mapped) {
        grown = mremap(bytes, capacity, newCapacity, MREMAP_MAYMOVE);
    } else {
        grown = mmap(nullptr, newCapacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    }
    if (grown == MAP_FAILED) throw std::bad_alloc();
    char* const moved = static_cast<char*>(grown);
    AskForLargePages(moved, newCapacity);
    if (!mapped) {
        if (size > 0) std::memcpy(moved, bytes, size);
        std::free(bytes);
        mapped = true;
    }
    bytes = moved;
    capacity = newCapacity;
    return true;
}

void Unmap(char* bytes, std::size_t capacity) { munmap(bytes, capacity); }

#else

bool GrowMapped(char*&, std::size_t, std::size_t&, bool&, std::size_t) { return false; }
void Unmap(char*, std::size_t) {}

#endif

}  // namespace conversion::detail
