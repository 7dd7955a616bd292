#include "worker_threads.h"

#include <dlfcn.h>
#include <pthread.h>
#include <tbb/info.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>

#include "exit_status.h"
#include "removal_on_signals.h"

namespace cli {
namespace {

std::atomic<bool> endOnFailedStart = false;

// A thread cannot start under a low limit on address space (ulimit -v) or
// on processes (ulimit -u).
constexpr const char* kFailedStartMessage =
    "quillbeck: out of memory for the threads, or at the limit on processes (ulimit -u); try --threads 1\n";

[[noreturn]] void EndForFailedStart() {
    RemoveRegisteredFile();
    std::fputs(kFailedStartMessage, stderr);
    std::fflush(stderr);
    // The other threads are mid-run: nothing of theirs may run on, no
    // destructor and no exit handler.
    ::_exit(kExitFailure);
}

}  // namespace

int ThreadsToStart(int requested) {
    const int cores = std::max(1, tbb::info::default_concurrency());
    return requested > 0 ? std::min(requested, kThreadsPerCore * cores) : cores;
}

void ReportThreadStartFailuresOnAnyThread() { endOnFailedStart = true; }

}  // namespace cli

// Every thread start of the program passes here (the program's own symbol
// comes before the C library's for oneTBB too). Once a run is under way a
// failure ends it at once, before oneTBB throws: on a worker, which starts
// further workers, nothing would catch the exception and the C++ runtime
// would abort; on the main thread it leaves in the middle of handing out a
// task, and the pipeline then waits for that task for ever.
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                              void* argument) {
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const auto next = reinterpret_cast<Create>(::dlsym(RTLD_NEXT, "pthread_create"));
    const int error = next(thread, attributes, start, argument);
    if (error == EAGAIN && cli::endOnFailedStart) cli::EndForFailedStart();
    return error;
}
