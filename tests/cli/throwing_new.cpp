// Loaded into the program with LD_PRELOAD: an allocation of 1 MiB or more
// throws the exception that QUILLBECK_TEST_THROW names (length_error,
// bad_alloc), as a failing library call deep in a worker thread would.
// Smaller ones go to malloc, so the program starts and runs as usual.
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

namespace {

constexpr std::size_t kThrowFrom = 1 << 20;

void* Allocate(std::size_t size) {
    if (size >= kThrowFrom) {
        const char* kind = std::getenv("QUILLBECK_TEST_THROW");
        if (kind != nullptr && std::strcmp(kind, "length_error") == 0) throw std::length_error("test length_error");
        if (kind != nullptr && std::strcmp(kind, "bad_alloc") == 0) throw std::bad_alloc();
    }
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
