#include "window_arguments.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace cli {
namespace {

// Qt's options that take the next argument as their value.
constexpr std::string_view kValueOptions[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "geometry",
    "qwindowtitle", "title", "qwindowicon", "icon", "style", "stylesheet", "session", "display", "name",
};
// Those that also take it joined, as "-style=fusion".
constexpr std::string_view kJoinedValueOptions[] = {"style", "stylesheet", "qmljsdebugger"};
// Qt's options without a value.
constexpr std::string_view kFlagOptions[] = {"reverse", "widgetcount", "nograb", "dograb", "sync", "testability"};

bool Contains(const auto& names, std::string_view name) {
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

// The option's name without its dashes (Qt takes one or two) and without
// "=value"; empty for an argument that is no option.
std::string_view OptionName(std::string_view arg, bool& hasValue) {
    if (arg.size() < 2 || arg[0] != '-') return {};
    arg.remove_prefix(arg.starts_with("--") ? 2 : 1);
    const std::size_t equals = arg.find('=');
    hasValue = equals != std::string_view::npos;
    return arg.substr(0, equals);
}

bool IsSet(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

}  // namespace

bool AreWindowOptions(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        bool hasValue = false;
        const std::string_view name = OptionName(argv[i], hasValue);
        const bool known = hasValue ? Contains(kJoinedValueOptions, name)
                                    : Contains(kFlagOptions, name) || Contains(kValueOptions, name);
        if (!known) return false;
        if (!hasValue && Contains(kValueOptions, name)) ++i;  // the next argument is the value
    }
    return true;
}

std::string_view WindowOptionWithoutValue(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        bool hasValue = false;
        const std::string_view name = OptionName(argv[i], hasValue);
        if (hasValue || !Contains(kValueOptions, name)) continue;
        if (i + 1 == argc) return argv[i];
        ++i;
    }
    return {};
}

bool HasDisplay(int argc, const char* const* argv) {
#if defined(__unix__) && !defined(__APPLE__)
    if (IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY") || IsSet("QT_QPA_PLATFORM")) return true;
    for (int i = 1; i < argc; ++i) {
        bool hasValue = false;
        if (OptionName(argv[i], hasValue) == "platform" && !hasValue) return true;
    }
    return false;
#else
    // Windows and macOS always have their own window system.
    (void)argc;
    (void)argv;
    return true;
#endif
}

}  // namespace cli
