#include "command_line.h"

#include <sys/stat.h>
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
#include "worker_threads.h"

namespace cli {
namespace {

void Report(const std::string& message) { std::fprintf(stderr, "quillbeck: %s\n", message.c_str()); }

// After a first word that is no command: the usage lines, then where to
// read more.
void ShowUsage() {
    const std::string usage = Usage();
    std::fwrite(usage.data(), 1, usage.size(), stderr);
    std::fprintf(stderr, "Try 'quillbeck --help'.\n");
}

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
// at once rather than after the files before it: it must be there, readable
// and no folder. Checked, not opened: opening a named pipe twice would lose
// its writer. The files' identities are kept for -o.
bool CheckInputs(const std::vector<std::string>& inputs, std::vector<FileIdentity>& files) {
    for (const std::string& input : inputs) {
        struct stat status {};
        if (input == "-") {
            if (::fstat(STDIN_FILENO, &status) == 0) files.push_back({status.st_dev, status.st_ino});
            continue;
        }
        if (::stat(input.c_str(), &status) != 0 || ::access(input.c_str(), R_OK) != 0) {
            Report(input + ": " + std::strerror(errno));
            return false;
        }
        if (S_ISDIR(status.st_mode)) {
            Report(input + ": " + std::strerror(EISDIR));
            return false;
        }
        files.push_back({status.st_dev, status.st_ino});
    }
    return true;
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
    std::vector<FileIdentity> inputFiles;
    if (!CheckInputs(invocation.inputs, inputFiles)) return kExitUsage;
    std::string error;
    std::optional<OutputTarget> output = invocation.output ? OutputTarget::OpenFile(*invocation.output, inputFiles, error)
                                                           : std::make_optional<OutputTarget>();
    if (!output) {
        Report(error);
        return kExitUsage;
    }

    StreamSettings settings;
    settings.operation = invocation.operation;
    settings.threads = ThreadsToStart(invocation.threads);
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
    return !AreWindowOptions(argc, argv) || !WindowOptionWithoutValue(argc, argv).empty() ||
           !HasDisplay(argc, argv);
}

int RunCommandLine(int argc, const char* const* argv) {
    OpenClosedStandardDescriptors();
    if (const std::string_view option = WindowOptionWithoutValue(argc, argv);
        !option.empty() && AreWindowOptions(argc, argv)) {
        Report("option '" + std::string(option) + "' needs a value");
        ShowUsage();
        return kExitUsage;
    }
    if (AreWindowOptions(argc, argv) && !HasDisplay(argc, argv)) {
        Report("no display to open the window on (DISPLAY and WAYLAND_DISPLAY are not set)");
        std::fprintf(stderr, "The command line needs none: see 'quillbeck --help'.\n");
        return kExitUsage;
    }
    const ParsedArguments parsed = ParseArguments(argc, argv);
    if (!parsed.invocation) {
        Report(parsed.error);
        if (parsed.showUsage) {
            ShowUsage();
        } else {
            std::fprintf(stderr, "Try 'quillbeck --help'.\n");
        }
        return kExitUsage;
    }
    const Invocation& invocation = *parsed.invocation;
    switch (invocation.action) {
        case Invocation::Action::Version:
            return Print(VersionText());
        case Invocation::Action::ProgramHelp:
            return Print(ProgramHelp());
        case Invocation::Action::CommandHelp:
            return Print(invocation.operation == conversion::Operation::Decode ? DecodeHelp() : EncodeHelp());
        case Invocation::Action::Convert:
            break;
    }
    // A kernel asked for that cannot run is refused, not replaced unasked.
    if (const auto refusal = conversion::kernels::RefusedKernelRequest()) {
        Report(*refusal);
        return kExitUsage;
    }
    // A failure anywhere ends here: the output target's destructor has
    // removed the temporary file on the way, so OUT is as it was. A thread
    // that cannot start ends the run where it fails, with the same message.
    ReportThreadStartFailuresOnAnyThread();
    try {
        return Convert(invocation);
    } catch (const std::bad_alloc&) {
        Report("out of memory");
    } catch (const std::exception& error) {
        Report(std::string("internal error: ") + error.what());
    } catch (...) {
        Report("internal error");
    }
    return kExitFailure;
}

}  // namespace cli
