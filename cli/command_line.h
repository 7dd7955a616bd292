// The command line of quillbeck: the encode and decode subcommands, --help
// and --version. None of them needs a display or creates a window.
#pragma once

namespace cli {

// True when the arguments name a subcommand, --help or --version; without
// one the program opens its window and Qt takes the arguments.
bool WantsCommandLine(int argc, const char* const* argv);

// Runs the command line and returns the process's exit status.
int RunCommandLine(int argc, const char* const* argv);

}  // namespace cli
