// Writes the bash completion of the quillbeck program to standard output,
// from the one list of options that the argument parser reads and --help
// prints (cli/options.h), so that the completion cannot drift from them.
// The build runs it; packages install what it writes.
#include <iostream>
#include <string>

#include "options.h"

namespace {

// The option names that `encode` or `decode` takes, short and long.
std::string OptionWords(bool encode) {
    std::string words;
    for (const cli::OptionSpec& option : cli::kOptions) {
        if (option.encodeOnly && !encode) continue;
        for (const std::string_view name : {option.shortName, option.longName}) {
            if (name.empty()) continue;
            if (!words.empty()) words += ' ';
            words += name;
        }
    }
    return words;
}

// The names of the options whose value follows as the next word, as a
// pattern of a shell `case` ("-o|--output"): those whose value is a file
// (OUT), or the others.
std::string ValueOptions(bool fileValue) {
    std::string pattern;
    for (const cli::OptionSpec& option : cli::kOptions) {
        if (option.valueName.empty() || (option.valueName == "OUT") != fileValue) continue;
        for (const std::string_view name : {option.shortName, option.longName}) {
            if (name.empty()) continue;
            if (!pattern.empty()) pattern += '|';
            pattern += name;
        }
    }
    return pattern;
}

// A line of the `case` on the word before the cursor, or nothing.
std::string ValueCase(bool fileValue) {
    const std::string pattern = ValueOptions(fileValue);
    if (pattern.empty()) return {};
    return "        " + pattern + (fileValue ? R"() COMPREPLY=($(compgen -f -- "$cur")); return ;;)" : ") COMPREPLY=(); return ;;") + "\n";
}

}  // namespace

int main() {
    // FILE and OUT are files; for another value (a number of threads)
    // nothing is offered.
    std::cout << "# bash completion for quillbeck; generated from cli/options.h by the build.\n"
                 "_quillbeck() {\n"
                 "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
                 "    local command='' i\n"
                 "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
                 "        case ${COMP_WORDS[i]} in\n"
                 "            encode|decode) command=${COMP_WORDS[i]}; break ;;\n"
                 "        esac\n"
                 "    done\n"
                 "    if [[ -z $command ]]; then\n"
                 "        COMPREPLY=($(compgen -W 'encode decode --help --version' -- \"$cur\"))\n"
                 "        return\n"
                 "    fi\n"
                 "    case $prev in\n"
              << ValueCase(true) << ValueCase(false)
              << "    esac\n"
                 "    if [[ $cur == -* ]]; then\n"
                 "        case $command in\n"
                 "            encode) COMPREPLY=($(compgen -W '"
              << OptionWords(true)
              << "' -- \"$cur\")) ;;\n"
                 "            decode) COMPREPLY=($(compgen -W '"
              << OptionWords(false)
              << "' -- \"$cur\")) ;;\n"
                 "        esac\n"
                 "    else\n"
                 "        COMPREPLY=($(compgen -f -- \"$cur\"))\n"
                 "    fi\n"
                 "}\n"
                 "complete -o filenames -F _quillbeck quillbeck\n";
    return std::cout.flush() ? 0 : 1;
}
