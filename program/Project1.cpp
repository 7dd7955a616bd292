// Quillbeck: runs a command line command, or starts the application, shows
// the main window and runs until the window closes.
#include "command_line.h"
#include "window_module.h"

int main(int argc, char* argv[]) {
    // Commands, --help, --version, mistyped words and a missing display go
    // to the command line before any window library is loaded; Qt's own
    // window options go to the window.
    if (cli::WantsCommandLine(argc, argv)) return cli::RunCommandLine(argc, argv);
    return RunWindowModule(&argc, argv);
}
