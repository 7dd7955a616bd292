/*
 * Turns the words after the program name into an Invocation, or into an error message without one.
 * The first word picks the action or command; the loop over the rest sorts each word into inputs
 * and options, looks options up with FindOption and stores their values. The first error ends
 * parsing, so a caller gets no half-filled Invocation.
 */
#include "arguments.h"

#include <algorithm>
#include <charconv>

#include "options.h"

namespace cli {
namespace {

constexpr int kMaxThreads = 1024;
constexpr std::string_view kOutputTwice = "-o/--output may be given only once";

ParsedArguments Error(std::string message) { return {std::nullopt, std::move(message)}; }

// Lowers ASCII letters only, whatever the locale. A word of nothing but dashes becomes empty.
std::string Normalized(std::string_view word) {
    while (word.starts_with('-')) word.remove_prefix(1);
    std::string lower(word);
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return lower;
}

// Edits (insert, remove, replace a byte) that turn `a` into `b`.
std::size_t EditDistance(std::string_view a, std::string_view b) {
    // One row of the distance table is enough: after pass i, row[j] is the distance from a's first
    // i bytes to b's first j.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // Saved before the overwrite, since the next column needs the previous row's value as
            // its diagonal.
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The command or program option that `word` most likely meant: the same in
// other case or with other dashes ("Encode", "help"), its start ("-V",
// "enc"), or a typing slip ("decdoe").
std::optional<std::string_view> Suggestion(std::string_view word) {
    const std::string typed = Normalized(word);
    // Each name starts with the empty string, so without this check a lone "-" would suggest
    // "encode".
    if (typed.empty()) return std::nullopt;
    for (const std::string_view candidate : {"encode", "decode", "--help", "--version"}) {
        const std::string name = Normalized(candidate);
        // The first match in list order wins. "decdoe" is two replacements from "decode", just
        // within the limit; the minimum of four bytes keeps out short words such as "hey", two
        // edits from "help".
        if (name.starts_with(typed) || (typed.size() >= 4 && EditDistance(typed, name) <= 2)) return candidate;
    }
    return std::nullopt;
}

// An option of encode or decode exactly as it would be given after the
// command: "-o", "--threads", "--output=OUT". Not "-oops", which would write
// to a file "ops" there, nor "-quiet" or "--helpme", which would fail there.
bool IsConversionOption(std::string_view arg) {
    const std::size_t equals = arg.find('=');
    const bool hasValue = arg.starts_with("--") && equals != std::string_view::npos;
    const OptionSpec* option = FindOption(hasValue ? arg.substr(0, equals) : arg);
    return option != nullptr && (!hasValue || !option->valueName.empty());
}

ParsedArguments UnknownCommand(std::string_view word) {
    std::string message;
    if (word.starts_with('-') && word.size() > 1 && IsConversionOption(word)) {
        message = "option '" + std::string(word) + "' goes after the command, as in 'quillbeck encode " +
                  std::string(word) + " ...'";
    } else {
        message = std::string(word.starts_with('-') && word.size() > 1 ? "unknown option '" : "unknown command '") +
                  std::string(word) + "'";
        if (const auto suggestion = Suggestion(word)) message += "; did you mean '" + std::string(*suggestion) + "'?";
    }
    // The only error that sets showUsage, on which RunCommandLine prints the usage lines.
    ParsedArguments parsed = Error(std::move(message));
    parsed.showUsage = true;
    return parsed;
}

std::optional<int> ParseThreads(std::string_view text) {
    int threads = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), threads);
    // The number must reach the end of the text, so "8x" fails, as does one too large for int. 0
    // is refused because Invocation keeps it for one thread per core.
    if (error != std::errc() || end != text.data() + text.size() || threads < 1 || threads > kMaxThreads)
        return std::nullopt;
    return threads;
}

}  // namespace

// WantsCommandLine goes by this list, so it must hold the same first words that ParseArguments
// accepts.
bool IsCommandLineWord(std::string_view word) {
    return word == "encode" || word == "decode" || word == "--help" || word == "-h" || word == "--version";
}

ParsedArguments ParseArguments(int argc, const char* const* argv) {
    Invocation invocation;
    if (argc < 2) return Error("no command given");
    const std::string_view command = argv[1];
    if (command == "--help" || command == "-h") {
        invocation.action = Invocation::Action::ProgramHelp;
        return {invocation, {}};
    }
    if (command == "--version") {
        invocation.action = Invocation::Action::Version;
        return {invocation, {}};
    }
    if (command != "encode" && command != "decode") return UnknownCommand(command);
    invocation.operation = command == "encode" ? conversion::Operation::EncodePercent : conversion::Operation::Decode;

    bool optionsEnded = false;
    for (int i = 2; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // A lone "-" is an input, and after "--" so is even "-o".
        if (optionsEnded || arg == "-" || !arg.starts_with('-')) {
            invocation.inputs.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // "--name=value" and "-oVALUE" carry their value; otherwise an
        // option with a value takes the next argument.
        std::string_view name = arg;
        std::optional<std::string> value;
        // Splits at the first '=', so "--output=a=b" gives "a=b". "--output=" gives an empty value
        // that still counts as given, so the next argument is not taken for it.
        if (const std::size_t equals = arg.find('='); arg.starts_with("--") && equals != std::string_view::npos) {
            name = arg.substr(0, equals);
            value = std::string(arg.substr(equals + 1));
        } else if (!arg.starts_with("--") && arg.size() > 2) {
            name = arg.substr(0, 2);
            value = std::string(arg.substr(2));
        }
        const OptionSpec* option = FindOption(name);
        if (option == nullptr || (option->encodeOnly && invocation.operation == conversion::Operation::Decode) ||
            (value && option->valueName.empty()))
            return Error("unknown option '" + std::string(arg) + "' for " + std::string(command));
        // The next argument is taken even if it starts with a dash, and ++i keeps the loop from
        // reading it again. With none left, value stays unset and the cases below report it.
        if (!option->valueName.empty() && !value && i + 1 < argc) value = std::string(argv[++i]);
        switch (option->id) {
            case OptionId::Help:
                // Parsing goes on, so a wrong option later still gives an error instead of the
                // help.
                invocation.action = Invocation::Action::CommandHelp;
                break;
            case OptionId::Backslash:
                invocation.operation = conversion::Operation::EncodeBackslash;
                break;
            case OptionId::Quiet:
                invocation.quiet = true;
                break;
            case OptionId::Output:
                if (!value || value->empty()) return Error("option '" + std::string(arg) + "' needs a file name");
                if (invocation.output) return Error(std::string(kOutputTwice));
                invocation.output = std::move(*value);
                break;
            case OptionId::Threads: {
                const auto threads = value ? ParseThreads(*value) : std::nullopt;
                if (!threads) return Error("--threads needs a number from 1 to " + std::to_string(kMaxThreads));
                invocation.threads = *threads;
                break;
            }
        }
    }
    // With no input named, standard input is converted.
    if (invocation.inputs.empty()) invocation.inputs.emplace_back("-");
    return {invocation, {}};
}

}  // namespace cli
