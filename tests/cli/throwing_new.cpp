// Loaded into the program with LD_PRELOAD: an allocation of 1 MiB or more
// throws the exception that QUILLBECK_TEST_THROW names (length_error,
// bad_alloc), as a failing library call deep in a worker thread would.
// Smaller ones go to malloc, so the program starts and runs as usual.
// realloc is taken over too: the conversion core grows its output buffers
// with it, called straight from C++, so the exception reaches the program
// as one from operator new would.
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

namespace {

constexpr std::size_t kThrowFrom = 1 << 20;

void ThrowIfLarge(std::size_t size) {
    if (size >= kThrowFrom) {
        const char* kind = std::getenv("QUILLBECK_TEST_THROW");
        if (kind != nullptr && std::strcmp(kind, "length_error") == 0) throw std::length_error("test length_error");
        if (kind != nullptr && std::strcmp(kind, "bad_alloc") == 0) throw std::bad_alloc();
    }
}

void* Allocate(std::size_t size) {
    ThrowIfLarge(size);
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}

}  // namespace

extern "C" void* realloc(void* memory, std::size_t size) {
    ThrowIfLarge(size);
    using Realloc = void* (*)(void*, std::size_t);
    static const auto next = reinterpret_cast<Realloc>(::dlsym(RTLD_NEXT, "realloc"));
    return next(memory, size);
}

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
