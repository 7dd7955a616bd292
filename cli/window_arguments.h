// Which program arguments belong to the window: the toolkit's own options,
// which Qt takes, and whether there is a display to open the window on.
// Decided before any QApplication exists, so that a run that cannot open
// the window says why instead of aborting in the toolkit.
#pragma once

#include <string_view>

namespace cli {

// True when every argument after the program's name is one of Qt's window
// options (-platform, -style, -reverse, ...) or the value of one; true for
// no arguments at all.
bool AreWindowOptions(int argc, const char* const* argv);

// The window option that ends the arguments without the value it takes
// ("-platform" last), as written; empty when there is none. Qt would take
// it without its value and abort where no display is set.
std::string_view WindowOptionWithoutValue(int argc, const char* const* argv);

// False only on a Unix desktop without DISPLAY or WAYLAND_DISPLAY, where
// neither QT_QPA_PLATFORM nor a -platform option picks a platform (such as
// offscreen) that needs no display.
bool HasDisplay(int argc, const char* const* argv);

}  // namespace cli
