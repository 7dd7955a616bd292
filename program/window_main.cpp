// The window's entry point, in a module of its own that the program loads
// only when it opens the window: the command line then starts without
// loading Qt and the libraries under it, which took most of its start-up.
#include <QLocale>

#include "window/Unit1.h"
#include "window/application.h"
#include "window/sky_style.h"
#include "window/toolkit_translation.h"
#include "window_entry.h"
#include "window_start.h"

extern "C" int QuillbeckWindowMain(int* argc, char** argv) {
    if (const std::string problem = XDisplayProblem(*argc, argv); !problem.empty()) {
        ReportWindowCannotOpen(problem);
        return 1;
    }
    BeginWindowStart(*argc, argv);
    TApplication app(*argc, argv);
    EndWindowStart();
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
