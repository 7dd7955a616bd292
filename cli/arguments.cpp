#include "arguments.h"

#include <charconv>

namespace cli {
namespace {

constexpr int kMaxThreads = 1024;

ParsedArguments Error(std::string message) { return {std::nullopt, std::move(message)}; }

// "--name=value" gives value; "--name" takes the next argument.
std::optional<std::string> TakeValue(std::string_view arg, std::string_view name, int argc,
                                     const char* const* argv, int& i) {
    if (arg.size() > name.size() && arg.starts_with(name) && arg[name.size()] == '=')
        return std::string(arg.substr(name.size() + 1));
    if (arg != name || i + 1 >= argc) return std::nullopt;
    return std::string(argv[++i]);
}

std::optional<int> ParseThreads(std::string_view text) {
    int threads = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), threads);
    if (error != std::errc() || end != text.data() + text.size() || threads < 1 || threads > kMaxThreads)
        return std::nullopt;
    return threads;
}

}  // namespace

bool IsCommandLineWord(std::string_view word) {
    return word == "encode" || word == "decode" || word == "--help" || word == "-h" || word == "--version";
}

ParsedArguments ParseArguments(int argc, const char* const* argv) {
    Invocation invocation;
    if (argc < 2) return Error("no subcommand given");
    const std::string_view command = argv[1];
    if (command == "--help" || command == "-h") {
        invocation.action = Invocation::Action::ProgramHelp;
        return {invocation, {}};
    }
    if (command == "--version") {
        invocation.action = Invocation::Action::Version;
        return {invocation, {}};
    }
    if (command != "encode" && command != "decode") return Error("unknown subcommand '" + std::string(command) + "'");
    invocation.direction = command == "encode" ? Direction::Encode : Direction::Decode;

    bool optionsEnded = false;
    for (int i = 2; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (optionsEnded || arg == "-" || !arg.starts_with('-')) {
            invocation.inputs.emplace_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--help" || arg == "-h") {
            invocation.action = Invocation::Action::CommandHelp;
        } else if (arg == "--backslash" && invocation.direction == Direction::Encode) {
            invocation.mode = conversion::EscapeMode::Backslash;
        } else if (arg == "--quiet" || arg == "-q") {
            invocation.quiet = true;
        } else if (arg == "-o" || arg == "--output" || arg.starts_with("--output=")) {
            auto value = TakeValue(arg, arg == "-o" ? "-o" : "--output", argc, argv, i);
            if (!value || value->empty()) return Error("option '" + std::string(arg) + "' needs a file name");
            invocation.output = std::move(*value);
        } else if (arg.starts_with("-o")) {
            invocation.output = std::string(arg.substr(2));
        } else if (arg == "--threads" || arg.starts_with("--threads=")) {
            const auto value = TakeValue(arg, "--threads", argc, argv, i);
            const auto threads = value ? ParseThreads(*value) : std::nullopt;
            if (!threads)
                return Error("--threads needs a number from 1 to " + std::to_string(kMaxThreads));
            invocation.threads = *threads;
        } else {
            return Error("unknown option '" + std::string(arg) + "' for " + std::string(command));
        }
    }
    if (invocation.inputs.empty()) invocation.inputs.emplace_back("-");
    return {invocation, {}};
}

}  // namespace cli
