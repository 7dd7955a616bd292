// Quillbeck built without its window (no Qt on the build machine, or the
// sanitizer build): the same command line that the windowed program hands its
// subcommands to, and nothing else.
#include "command_line.h"

int main(int argc, char* argv[]) { return cli::RunCommandLine(argc, argv); }
