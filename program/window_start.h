// Starting the toolkit where it may not be able to: a display that is not
// there, or a window system that cannot be started, is said on standard
// error with a failure status, where Qt would abort (and dump core).
#pragma once

#include <string>

// Why the window cannot open on the X display that Qt's xcb platform would
// connect to (the -display option, or DISPLAY), found by connecting to it
// first; empty when the connection works, or when another platform is
// named (-platform, QT_QPA_PLATFORM) or may be preferred (WAYLAND_DISPLAY
// set, or a Wayland session).
// The connection stays open until EndWindowStart().
std::string XDisplayProblem(int argc, char** argv);

// From here until EndWindowStart(), a fatal message of Qt's (no platform
// plugin could be started) prints "quillbeck: cannot open the window: ..."
// naming the platform, and exits with status 1 instead of aborting. Qt's
// other messages are printed as usual.
void BeginWindowStart(int argc, char** argv);
// Also closes the check's connection, once Qt has its own.
void EndWindowStart();

// Says that the window cannot open and why, on standard error.
void ReportWindowCannotOpen(const std::string& reason);
