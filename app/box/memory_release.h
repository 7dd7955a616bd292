// Hands memory that the program has freed back to the system.
#pragma once

#include <QtGlobal>

// Edits of at least this many units are large enough to release afterwards.
inline constexpr qsizetype kReleaseAfterUnits = qsizetype{1} << 20;

// After a large edit (a conversion, a large paste, a clear) the allocator
// keeps the freed pages of the old text for later use, so that the resident
// size only ever grows. Asks the allocator in use to return them: glibc's
// malloc_trim() and, when the program runs on tcmalloc, its
// MallocExtension_ReleaseFreeMemory(); either is skipped where absent.
void ReleaseFreedMemory();

// The same from the event loop, once the edit that freed the memory and its
// signals are done.
void ReleaseFreedMemorySoon();
