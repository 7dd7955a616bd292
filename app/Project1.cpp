// Quillbeck: starts the application, shows the main window and runs until the
// window closes.
#include "Unit1.h"
#include "application.h"
#include "sky_style.h"

int main(int argc, char* argv[]) {
    TApplication app(argc, argv);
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
