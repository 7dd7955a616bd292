/*
 * Builds the usage lines and the --help texts as strings; nothing here prints or keeps state.
 * Wording that several texts share sits in macros, which the preprocessor pastes between
 * neighbouring string literals. The parts that depend on the options come from OptionSynopsis and
 * OptionHelpLines, which walk kOptions, so an option added there shows up without a change here.
 * The prose about single options, such as --backslash, is written by hand and has to follow such
 * changes.
 */
#include "help_text.h"

#include "options.h"

// Parts that the help texts share.
#define QUILLBECK_TEXT_RULES                                                                     \
    "Text is UTF-8. LF ends a line, and so does CR LF, whose output line ends\n"                  \
    "in CR LF too; a last line without a line end is written without one.\n"                      \
    "A byte order mark at the start of an input is skipped. Several FILEs are\n"                  \
    "converted one after another, each with its own line numbers.\n"                              \
    "\n"                                                                                          \
    "Each line is read as the body of a double-quoted JavaScript string, as in\n"                 \
    "the window: a line that is no valid string body (a bare \", a final lone\n"                  \
    "backslash, a bad \\x or \\u escape) gives an empty line, and a warning at\n"                  \
    "the end names the first ten such lines, each with where and why, as in\n"                    \
    "  notes.txt:3:12: \\x must be followed by two hex digits\n"                                   \
    "The column counts characters (Unicode code points, not bytes or UTF-16\n"                    \
    "units) from 1; at a bad escape it points at the backslash that starts it.\n"                 \
    "Unlike the window's box, which also breaks lines at a lone CR and at\n"                      \
    "U+2029, the command line breaks them only at LF: any other CR stays in\n"                     \
    "its line (which is then no valid string body). U+2028 stays in its line\n"                   \
    "in both.\n"

// The numbers repeat kExitSuccess, kExitFailure and kExitUsage by hand, so a change to those
// constants must be made here too.
#define QUILLBECK_EXIT_STATUS                                                                    \
    "Exit status: 0 success (also with the warning), 1 invalid UTF-8, a decoded\n"                \
    "lone surrogate, a failed write or no memory left, 2 a wrong command or\n"                    \
    "option, an unreadable FILE or an OUT that cannot be written.\n"

namespace cli {
namespace {

// Ends in a line break but has no "Usage: " in front, so callers can indent it or put that word
// before it. For decode the synopsis drops the encode-only options: "quillbeck decode [-o OUT]
// [--threads N] [--quiet] [FILE...]".
std::string SubcommandUsage(bool encode) {
    return std::string(encode ? "quillbeck encode " : "quillbeck decode ") + OptionSynopsis(encode) + " [FILE...]\n";
}

}  // namespace

// The seven spaces are as wide as "Usage: ", which lines the commands up under the first one.
std::string Usage() {
    return "Usage: quillbeck                    open the window\n"
           "       " +
           SubcommandUsage(true) + "       " + SubcommandUsage(false) +
           "       quillbeck --help | --version\n";
}

// Leaves out the option lines, since the two subcommands take different ones.
std::string ProgramHelp() {
    return Usage() +
    "\n"
    "Converts text line by line to the form JavaScript's escape() gives it\n"
    "(encode) and back with unescape() (decode). With no FILE, or with -,\n"
    "reads standard input; writes standard output. Subcommands need no display.\n"
    "\n" QUILLBECK_TEXT_RULES "\n" QUILLBECK_EXIT_STATUS
    "\n"
    "See 'quillbeck encode --help', 'quillbeck decode --help' and quillbeck(1).\n";
}

// Both calls must get the same flag, or the usage line and the option list would disagree. The
// octal warning in numbers: a space is written as \20, which reads back as 2 * 8 + 0 = 16, U+0010,
// and not as a space.
std::string EncodeHelp() {
    return "Usage: " + SubcommandUsage(true) +
           "\n"
           "Writes every line as JavaScript's escape() gives it: %u4E2D, %20 and so on.\n"
           "With --backslash, decode gives back only the \\uXXXX groups: below U+0100\n"
           "\\20 and the like read as octal escapes, as in JavaScript (\\20 is U+0010).\n"
           "\n" +
           OptionHelpLines(true) +
           "\n" QUILLBECK_TEXT_RULES "\n" QUILLBECK_EXIT_STATUS
           "\n"
           "Example: quillbeck encode -o notes.escaped notes.txt\n";
}

// The character 中 stands in the literal itself, so this source must stay UTF-8 for the help to
// show it.
std::string DecodeHelp() {
    return "Usage: " + SubcommandUsage(false) +
           "\n"
           "Writes every line as JavaScript's unescape() gives it: %u4E2D becomes 中.\n"
           "Backslash groups are read as string escapes first (\\u4E2D is 中). A result\n"
           "that holds a line break (%0A) is written as it is, as several lines; a\n"
           "result with a lone surrogate (%uD800), which UTF-8 cannot hold, is an error.\n"
           "\n" +
           OptionHelpLines(false) +
           "\n" QUILLBECK_TEXT_RULES "\n" QUILLBECK_EXIT_STATUS
           "\n"
           "Example: quillbeck decode -o notes.txt notes.escaped\n";
}

}  // namespace cli
