// Quillbeck: starts the application, shows the main window and runs until the
// window closes.
#include "Unit1.h"
#include "application.h"
#include "command_line.h"
#include "sky_style.h"

int main(int argc, char* argv[]) {
    // Subcommands, --help and --version run before any window or display;
    // everything else, Qt's own options included, goes to the window.
    if (cli::WantsCommandLine(argc, argv)) return cli::RunCommandLine(argc, argv);
    TApplication app(argc, argv);
    // The title is the caption of the error box; the window keeps its own.
    TApplication::setApplicationName(QStringLiteral("Ostrevin"));
    // Lets desktops match the window to its menu entry (Wayland uses this id).
    TApplication::setDesktopFileName(QStringLiteral("net.quillbeck.Quillbeck"));
    ApplySkyStyle(app);

    TForm1 window;
    Form1 = &window;
    window.show();
    const int exitCode = TApplication::exec();
    Form1 = nullptr;
    return exitCode;
}
