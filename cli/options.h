// The options of encode and decode: the one list that the argument parser
// reads and that --help prints, so that the two cannot drift apart.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace cli {

enum class OptionId { Backslash, Output, Threads, Quiet, Help };

struct OptionSpec {
    OptionId id;
    std::string_view shortName;    // "-o", or empty
    std::string_view longName;     // "--output"
    std::string_view valueName;    // "OUT"; empty for an option without a value
    bool encodeOnly;
    std::string_view description;  // for --help; a line break starts a new line
};

inline constexpr std::array<OptionSpec, 5> kOptions{{
    {OptionId::Backslash, "", "--backslash", "", true, "write \\ in place of every % (\\u4E2D, \\20)"},
    {OptionId::Output, "-o", "--output", "OUT", false,
     "write to OUT (or the file it links to), replaced only\nwhen all went well; owner and mode are kept;\n/dev/stderr or /dev/fd/N writes to that descriptor"},
    {OptionId::Threads, "", "--threads", "N", false, "convert on N threads (default: one per core; at\nmost four per core are started)"},
    {OptionId::Quiet, "-q", "--quiet", "", false, "no warnings about lines that gave an empty line"},
    {OptionId::Help, "-h", "--help", "", false, "show this help"},
}};

// The option that `name` ("-o", "--output") names, or nullptr.
const OptionSpec* FindOption(std::string_view name);

// The options of `encode` or decode as a usage line shows them after the
// subcommand: "[--backslash] [-o OUT] [--threads N] [--quiet]" (--help left
// out).
std::string OptionSynopsis(bool encode);

// The help lines of the options that `encode` or decode takes, one per
// option (more where its description has line breaks), aligned.
std::string OptionHelpLines(bool encode);

}  // namespace cli
