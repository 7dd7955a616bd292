// The command line of quillbeck: the encode and decode subcommands, --help
// and --version. None of them needs a display or creates a window.
#pragma once

namespace cli {

// False only when the arguments are all Qt's window options (or none) and
// there is a display: then the program opens its window and Qt takes the
// arguments. A command, --help, --version, any other word, or a missing
// display go to the command line, which runs or says what is wrong.
bool WantsCommandLine(int argc, const char* const* argv);

// Runs the command line and returns the process's exit status. Opens
// /dev/null on any of descriptors 0-2 that is closed before anything else.
int RunCommandLine(int argc, const char* const* argv);

}  // namespace cli
