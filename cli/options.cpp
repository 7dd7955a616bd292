#include "options.h"

#include <algorithm>

namespace cli {
namespace {

// Where the descriptions start in --help.
constexpr std::size_t kDescriptionColumn = 20;

}  // namespace

const OptionSpec* FindOption(std::string_view name) {
    for (const OptionSpec& option : kOptions) {
        if (name == option.longName || (!option.shortName.empty() && name == option.shortName)) return &option;
    }
    return nullptr;
}

std::string OptionSynopsis(bool encode) {
    std::string synopsis;
    for (const OptionSpec& option : kOptions) {
        if ((option.encodeOnly && !encode) || option.id == OptionId::Help) continue;
        // An option with a value is shown by its short name where it has
        // one, as people type it; a switch by its long name, which says
        // what it does.
        const bool shortForm = !option.valueName.empty() && !option.shortName.empty();
        if (!synopsis.empty()) synopsis += ' ';
        synopsis.append("[").append(shortForm ? option.shortName : option.longName);
        if (!option.valueName.empty()) synopsis.append(" ").append(option.valueName);
        synopsis += ']';
    }
    return synopsis;
}

std::string OptionHelpLines(bool encode) {
    std::string lines;
    for (const OptionSpec& option : kOptions) {
        if (option.encodeOnly && !encode) continue;
        std::string names(2, ' ');
        names.append(option.shortName.empty() ? "    " : std::string(option.shortName) + ", ");
        names.append(option.longName);
        if (!option.valueName.empty()) names.append(" ").append(option.valueName);
        names.resize(std::max(names.size() + 2, kDescriptionColumn), ' ');
        lines += names;
        for (const char c : option.description) {
            lines += c;
            if (c == '\n') lines.append(kDescriptionColumn, ' ');
        }
        lines += '\n';
    }
    return lines;
}

}  // namespace cli
