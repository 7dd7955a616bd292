#include "command_line.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "arguments.h"
#include "conversion/kernels/kernel.h"
#include "exit_status.h"
#include "help_text.h"
#include "literal_error_text.h"
#include "output_target.h"
#include "standard_descriptors.h"
#include "quillbeck_version.h"
#include "stream_conversion.h"
#include "window_arguments.h"

namespace cli {
namespace {

void Report(const std::string& message) { std::fprintf(stderr, "quillbeck: %s\n", message.c_str()); }

// Help and version go to standard output; a failed write is an error there too.
int Print(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (std::fflush(stdout) != 0) {
        Report(std::string("write error on standard output: ") + std::strerror(errno));
        return kExitFailure;
    }
    return kExitSuccess;
}

// Every named file is checked before any output, so that a wrong name fails
// at once rather than after the files before it. Checked, not opened: opening
// a named pipe twice would lose its writer.
bool CheckInputs(const std::vector<std::string>& inputs) {
    for (const std::string& input : inputs) {
        if (input != "-" && ::access(input.c_str(), R_OK) != 0) {
            Report(input + ": " + std::strerror(errno));
            return false;
        }
    }
    return true;
}

// oneTBB throws this when it cannot start a thread: under a low limit on
// address space (ulimit -v) there is no room left for the thread's stack.
bool IsThreadStartFailure(const std::exception& error) {
    const std::string_view what = error.what();
    return what.starts_with("pthread_create") && what.ends_with(std::strerror(EAGAIN));
}

// The count and the first lines' places, then for each of those lines
// "FILE:LINE:COL: reason" on a line of its own, the form compilers use, so
// that editors can jump to it.
void WarnAboutInvalidLiterals(const StreamOutcome& outcome) {
    if (outcome.invalidLiteralCount == 0) return;
    std::string places;
    for (const auto& invalid : outcome.firstInvalidLiterals) places += (places.empty() ? "" : ", ") + invalid.place;
    if (outcome.invalidLiteralCount > outcome.firstInvalidLiterals.size()) places += ", ...";
    Report("warning: " + std::to_string(outcome.invalidLiteralCount) +
           (outcome.invalidLiteralCount == 1 ? " line is" : " lines are") +
           " no valid string literal body and gave an empty line: " + places);
    for (const auto& invalid : outcome.firstInvalidLiterals) {
        std::fprintf(stderr, "%s:%zu: %s\n", invalid.place.c_str(), invalid.column,
                     std::string(LiteralErrorReason(invalid.kind)).c_str());
    }
}

int Convert(const Invocation& invocation) {
    if (!CheckInputs(invocation.inputs)) return kExitUsage;
    std::string error;
    std::optional<OutputTarget> output =
        invocation.output ? OutputTarget::OpenFile(*invocation.output, error) : std::make_optional<OutputTarget>();
    if (!output) {
        Report(error);
        return kExitFailure;
    }

    StreamSettings settings;
    settings.direction = invocation.direction;
    settings.mode = invocation.mode;
    settings.threads = invocation.threads;
    const StreamOutcome outcome = ConvertStreams(invocation.inputs, output->Descriptor(), output->Name(), settings);
    if (!invocation.quiet) WarnAboutInvalidLiterals(outcome);
    if (outcome.exitStatus != kExitSuccess) {
        Report(outcome.error);
        return outcome.exitStatus;
    }
    if (!output->Commit(error)) {
        Report(error);
        return kExitFailure;
    }
    return kExitSuccess;
}

// The version, and the UTF-8 kernel this process converts with.
std::string VersionText() {
    std::string text = std::string("quillbeck ") + quillbeck::kVersion + "\n";
    text.append("UTF-8 kernel: ").append(conversion::kernels::ActiveKernel().name).append(" (this processor runs:");
    for (const conversion::kernels::Utf8Kernel* kernel : conversion::kernels::BuiltKernels())
        if (conversion::kernels::Supported(*kernel)) text.append(" ").append(kernel->name);
    text.append(")\n");
    if (const auto refusal = conversion::kernels::RefusedKernelRequest()) text.append("refused ").append(*refusal).append("\n");
    return text;
}

}  // namespace

bool WantsCommandLine(int argc, const char* const* argv) {
    if (argc > 1 && IsCommandLineWord(argv[1])) return true;
    return !AreWindowOptions(argc, argv) || !HasDisplay(argc, argv);
}

int RunCommandLine(int argc, const char* const* argv) {
    OpenClosedStandardDescriptors();
    if (AreWindowOptions(argc, argv) && !HasDisplay(argc, argv)) {
        Report("no display to open the window on (DISPLAY and WAYLAND_DISPLAY are not set)");
        std::fprintf(stderr, "The command line needs none: see 'quillbeck --help'.\n");
        return kExitUsage;
    }
    const ParsedArguments parsed = ParseArguments(argc, argv);
    if (!parsed.invocation) {
        Report(parsed.error);
        if (parsed.showUsage) {
            const std::string usage = Usage();
            std::fwrite(usage.data(), 1, usage.size(), stderr);
        }
        std::fprintf(stderr, "Try 'quillbeck --help'.\n");
        return kExitUsage;
    }
    const Invocation& invocation = *parsed.invocation;
    switch (invocation.action) {
        case Invocation::Action::Version:
            return Print(VersionText());
        case Invocation::Action::ProgramHelp:
            return Print(ProgramHelp());
        case Invocation::Action::CommandHelp:
            return Print(invocation.direction == Direction::Encode ? EncodeHelp() : DecodeHelp());
        case Invocation::Action::Convert:
            break;
    }
    // A kernel asked for that cannot run is refused, not replaced unasked.
    if (const auto refusal = conversion::kernels::RefusedKernelRequest()) {
        Report(*refusal);
        return kExitUsage;
    }
    // A failure anywhere, on any thread, ends here: the output target's
    // destructor has removed the temporary file on the way, so OUT is as it
    // was.
    try {
        return Convert(invocation);
    } catch (const std::bad_alloc&) {
        Report("out of memory");
    } catch (const std::exception& error) {
        Report(IsThreadStartFailure(error) ? std::string("out of memory for the threads; try --threads 1")
                                           : std::string("internal error: ") + error.what());
    } catch (...) {
        Report("internal error");
    }
    return kExitFailure;
}

}  // namespace cli
