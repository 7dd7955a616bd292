// The command line alone, for builds without the window (the sanitizer
// build): the same code the quillbeck program hands its subcommands to.
#include "command_line.h"

int main(int argc, char* argv[]) { return cli::RunCommandLine(argc, argv); }
