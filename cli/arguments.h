// The command line's arguments: which conversion, its options and inputs.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/conversion.h"

namespace cli {

struct Invocation {
    // ProgramHelp: `quillbeck --help`; CommandHelp: `quillbeck encode --help`.
    enum class Action { Convert, ProgramHelp, CommandHelp, Version };
    Action action = Action::Convert;
    // The command, encode or decode; encode's --backslash picks its groups.
    conversion::Operation operation = conversion::Operation::EncodePercent;
    std::optional<std::string> output;  // -o OUT; standard output without it
    int threads = 0;                    // 0: one per core
    bool quiet = false;
    std::vector<std::string> inputs;    // "-" is standard input
};

// The parsed arguments, or the message of a usage error.
struct ParsedArguments {
    std::optional<Invocation> invocation;
    std::string error;
    bool showUsage = false;  // the first word is no command: show the usage lines
};

// The subcommands and options that the command line takes as its first
// argument.
bool IsCommandLineWord(std::string_view word);

ParsedArguments ParseArguments(int argc, const char* const* argv);

}  // namespace cli
