// Quillbeck: runs a command line command, or starts the application, shows
// the main window and runs until the window closes.
#include <QLocale>

#include "Unit1.h"
#include "application.h"
#include "command_line.h"
#include "sky_style.h"
#include "toolkit_translation.h"

int main(int argc, char* argv[]) {
    // Commands, --help, --version, mistyped words and a missing display go
    // to the command line before any QApplication exists; Qt's own window
    // options go to the window.
    if (cli::WantsCommandLine(argc, argv)) return cli::RunCommandLine(argc, argv);
    TApplication app(argc, argv);
    // Lets desktops match the window to its menu entry (Wayland uses this id).
    TApplication::setDesktopFileName(QStringLiteral("net.quillbeck.Quillbeck"));
    // Before anything shows a text of Qt's own; without a translation for
    // the user's language those texts stay English.
    InstallToolkitTranslation(app, QLocale());
    ApplySkyStyle(app);

    TForm1 Form1;
    Form1.show();
    return TApplication::exec();
}
