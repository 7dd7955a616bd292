#include "window_start.h"

#include <dlfcn.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// The value of Qt's option `name` ("platform" for -platform or --platform,
// as "-platform X"), or null.
const char* OptionValue(int argc, char** argv, std::string_view name) {
    for (int i = 1; i + 1 < argc; ++i) {
        std::string_view arg = argv[i];
        if (!arg.starts_with('-')) continue;
        arg.remove_prefix(arg.starts_with("--") ? 2 : 1);
        if (arg == name) return argv[i + 1];
    }
    return nullptr;
}

// The platform Qt will try first: the option's, the variable's, or empty
// for Qt's default.
std::string PlatformName(int argc, char** argv) {
    const char* named = OptionValue(argc, argv, "platform");
    if (named == nullptr) named = std::getenv("QT_QPA_PLATFORM");
    if (named == nullptr) return {};
    std::string_view first(named);
    first = first.substr(0, first.find(';'));  // a list is tried in order
    return std::string(first.substr(0, first.find(':')));  // "xcb:option=value"
}

std::string startPlatform;
using Disconnect = void (*)(void*);
Disconnect checkDisconnect = nullptr;
void* checkConnection = nullptr;  // the check's connection to the X server
QtMessageHandler previousHandler = nullptr;

void OnStartMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg) {
        previousHandler(type, context, text);
        return;
    }
    ReportWindowCannotOpen(startPlatform.empty() ? std::string("no window system could be started")
                                                 : "the window system '" + startPlatform + "' could not be started");
    // Qt aborts once this returns; nothing of the window has been made.
    ::_exit(1);
}

}  // namespace

std::string XDisplayProblem(int argc, char** argv) {
    const std::string platform = PlatformName(argc, argv);
    // Qt tries Wayland first where a Wayland display or session is named.
    const char* session = std::getenv("XDG_SESSION_TYPE");
    const bool wayland = std::getenv("WAYLAND_DISPLAY") != nullptr || (session && std::strcmp(session, "wayland") == 0);
    if (platform.empty() ? wayland : platform != "xcb") return {};
    const char* display = OptionValue(argc, argv, "display");
    if (display == nullptr) display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') return "no display (DISPLAY is not set)";

    // libxcb is what Qt's xcb platform connects with; it is loaded here only
    // for the check, and where it is missing Qt is left to find out.
    void* const xcb = ::dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
    if (xcb == nullptr) return {};
    using Connect = void* (*)(const char*, int*);
    using HasError = int (*)(void*);
    const auto connect = reinterpret_cast<Connect>(::dlsym(xcb, "xcb_connect"));
    const auto hasError = reinterpret_cast<HasError>(::dlsym(xcb, "xcb_connection_has_error"));
    checkDisconnect = reinterpret_cast<Disconnect>(::dlsym(xcb, "xcb_disconnect"));
    if (connect == nullptr || hasError == nullptr || checkDisconnect == nullptr) return {};
    // Kept open until Qt has its own connection: an X server with no client
    // left resets, and would refuse Qt's connection while it does.
    checkConnection = connect(display, nullptr);
    if (hasError(checkConnection) != 0) return std::string("no display at ") + display + " (cannot connect to it)";
    return {};
}

void BeginWindowStart(int argc, char** argv) {
    startPlatform = PlatformName(argc, argv);
    previousHandler = qInstallMessageHandler(OnStartMessage);
}

void EndWindowStart() {
    qInstallMessageHandler(previousHandler);
    if (checkConnection != nullptr) checkDisconnect(checkConnection);
    checkConnection = nullptr;
}

void ReportWindowCannotOpen(const std::string& reason) {
    std::fprintf(stderr, "quillbeck: cannot open the window: %s\nThe command line needs none: see 'quillbeck --help'.\n",
                 reason.c_str());
    std::fflush(stderr);
}
