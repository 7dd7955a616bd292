// The conversion's threads: how many are started, and what happens when
// one cannot be.
#pragma once

namespace cli {

// More threads than this many per core only add switching and memory for
// their chunks in flight (1024 threads on two cores ran many times slower).
inline constexpr int kThreadsPerCore = 4;

// The threads to start for --threads `requested` (0: one per core), at most
// kThreadsPerCore per core the program may run on.
int ThreadsToStart(int requested);

// oneTBB's workers start further workers themselves, where nothing catches
// the failure and the C++ runtime would abort, and on the main thread the
// failure can leave the pipeline waiting for ever. From this call on a
// thread that cannot start, on any thread, removes the temporary output
// file, says so (out of memory for the threads, or at the limit on
// processes) and exits with status 1 at once.
void ReportThreadStartFailuresOnAnyThread();

}  // namespace cli
