// Removes the run's temporary output file when a signal ends the program.
#pragma once

#include <csignal>
#include <string>

namespace cli {

// Every catchable signal whose default action ends the program: Ctrl-C,
// kill, hangup, quit, alarms, the user signals, a file size or CPU limit,
// a broken pipe, a crash (including the abort of an uncaught exception),
// the real-time signals.
sigset_t EndingSignals();

// Until ForgetFileOnSignals(), any of those signals removes `path` before it
// ends the program as it would have ended it. Call with the signals blocked
// and the file just created, so that no signal falls in between. A path longer than PATH_MAX is not
// registered (no file can have one). Signals that are ignored or already
// handled are left as they are.
void RemoveFileOnSignals(const std::string& path);

// Called after the file has been renamed or removed, so that a signal in
// between finds nothing, or the name gone, rather than a file left behind.
void ForgetFileOnSignals();

// Removes the registered file at once, for an end that is no signal but
// skips the destructors that would remove it (an _exit on another thread).
void RemoveRegisteredFile();

}  // namespace cli
