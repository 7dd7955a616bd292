#include "memory_release.h"

#include <QTimer>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#if defined(__ELF__)
// tcmalloc's C interface, present only when the program links tcmalloc.
extern "C" void MallocExtension_ReleaseFreeMemory() __attribute__((weak));
#endif

void ReleaseFreedMemory() {
#if defined(__ELF__)
    if (MallocExtension_ReleaseFreeMemory != nullptr) MallocExtension_ReleaseFreeMemory();
#endif
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void ReleaseFreedMemorySoon() {
    QTimer::singleShot(0, &ReleaseFreedMemory);
}
