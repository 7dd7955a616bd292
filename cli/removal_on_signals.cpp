#include "removal_on_signals.h"

#include <signal.h>
#include <unistd.h>

#include <climits>
#include <cstring>

namespace cli {
namespace {

// The file to remove, for the handler, which may only make
// async-signal-safe calls. Empty when there is none.
char pathForSignals[PATH_MAX];

constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGTRAP,   SIGABRT, SIGBUS,
                                  SIGFPE,  SIGUSR1, SIGSEGV, SIGUSR2, SIGPIPE,   SIGALRM, SIGTERM,
                                  SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGSTKFLT
                                  SIGSTKFLT,
#endif
#ifdef SIGPOLL
                                  SIGPOLL,
#endif
#ifdef SIGPWR
                                  SIGPWR,
#endif
};

template <typename Each>
void ForEachEndingSignal(Each each) {
    for (const int signal : kEndingSignals) each(signal);
#if defined(SIGRTMIN) && defined(SIGRTMAX)
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) each(signal);
#endif
}

// Removes the file, then lets the signal do what it would have done. The
// signal is blocked while its handler runs, so raising it again ends the
// program as soon as the handler returns; a fault (SIGSEGV) would also
// recur on return.
void RemoveFileAndEnd(int signal) {
    if (pathForSignals[0] != '\0') ::unlink(pathForSignals);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

}  // namespace

sigset_t EndingSignals() {
    sigset_t signals;
    ::sigemptyset(&signals);
    ForEachEndingSignal([&](int signal) { ::sigaddset(&signals, signal); });
    return signals;
}

void RemoveFileOnSignals(const std::string& path) {
    if (path.size() >= sizeof pathForSignals) return;
    std::memcpy(pathForSignals, path.c_str(), path.size() + 1);
    struct sigaction handler {};
    handler.sa_handler = RemoveFileAndEnd;
    // One signal at a time: a second one waits until the first has removed
    // the file.
    handler.sa_mask = EndingSignals();
    ForEachEndingSignal([&](int signal) {
        struct sigaction current {};
        // An ignored signal stays ignored, and a handler of someone else's
        // (a sanitizer's) stays in place.
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
            ::sigaction(signal, &handler, nullptr);
    });
}

void ForgetFileOnSignals() { pathForSignals[0] = '\0'; }

void RemoveRegisteredFile() {
    if (pathForSignals[0] != '\0') ::unlink(pathForSignals);
}

}  // namespace cli
