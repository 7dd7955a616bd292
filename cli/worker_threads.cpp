#include "worker_threads.h"

#include <tbb/info.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "exit_status.h"
#include "removal_on_signals.h"

namespace cli {
namespace {

std::terminate_handler previousHandler = nullptr;

[[noreturn]] void EndOnThreadStartFailure() {
    if (const std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& error) {
            if (IsThreadStartFailure(error)) {
                RemoveRegisteredFile();
                std::fprintf(stderr, "quillbeck: %s\n", ThreadStartFailureMessage().c_str());
                std::fflush(stderr);
                // The other threads are mid-run: nothing of theirs may run
                // on, no destructor and no exit handler.
                ::_exit(kExitFailure);
            }
        } catch (...) {
        }
    }
    previousHandler();
    std::abort();
}

}  // namespace

int ThreadsToStart(int requested) {
    const int cores = std::max(1, tbb::info::default_concurrency());
    return requested > 0 ? std::min(requested, kThreadsPerCore * cores) : cores;
}

bool IsThreadStartFailure(const std::exception& error) {
    const std::string_view what = error.what();
    return what.starts_with("pthread_create") && what.ends_with(std::strerror(EAGAIN));
}

std::string ThreadStartFailureMessage() {
    return "out of memory for the threads, or at the limit on processes (ulimit -u); try --threads 1";
}

void ReportThreadStartFailuresOnAnyThread() {
    if (previousHandler == nullptr) previousHandler = std::set_terminate(EndOnThreadStartFailure);
}

}  // namespace cli
