// Every option in the options' list is taken by the real program, and is
// named in its --help and in the manual page, so that none of the three
// can leave one out; the usage lines of --help, the manual page and the
// README agree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "options.h"
#include "run_program.h"

#ifndef QUILLBECK_PROGRAM
#error "QUILLBECK_PROGRAM must name the program to run"
#endif

namespace {

// How a manual page source spells a name: every '-' as "\-".
std::string InManualPage(std::string_view name) {
    std::string spelled;
    for (const char c : name) spelled += c == '-' ? std::string("\\-") : std::string(1, c);
    return spelled;
}

// A value the option takes.
std::string ValueFor(const cli::OptionSpec& option) {
    return option.valueName == "N" ? "2" : std::string("out.txt");
}

TEST(OptionsTest, EachIsTakenHelpedAndInTheManualPage) {
    const std::string manualPage = test_cli::ReadFile(QUILLBECK_MAN_PAGE_SOURCE);
    ASSERT_FALSE(manualPage.empty());
    for (const char* command : {"encode", "decode"}) {
        const test_cli::ProgramRun help = test_cli::RunProgram(QUILLBECK_PROGRAM, {command, "--help"});
        ASSERT_EQ(help.exitStatus, 0);
        for (const cli::OptionSpec& option : cli::kOptions) {
            if (option.encodeOnly && std::string_view(command) == "decode") continue;
            SCOPED_TRACE(std::string(command) + " " + std::string(option.longName));
            std::vector<std::string> names{std::string(option.longName)};
            if (!option.shortName.empty()) names.emplace_back(option.shortName);
            for (const std::string& name : names) {
                EXPECT_NE(help.out.find(name), std::string::npos) << help.out;
                EXPECT_NE(manualPage.find(InManualPage(name)), std::string::npos);
                std::vector<std::string> args{command, name};
                if (!option.valueName.empty()) args.push_back(ValueFor(option));
                test_cli::ProgramSetup setup;
                setup.stdinBytes = "a b\n";
                char folderName[] = "/tmp/quillbeck-options-XXXXXX";
                setup.workingDirectory = ::mkdtemp(folderName);
                const test_cli::ProgramRun run = test_cli::RunProgram(QUILLBECK_PROGRAM, args, setup);
                std::filesystem::remove_all(setup.workingDirectory);
                EXPECT_EQ(run.exitStatus, 0) << run.err;
                EXPECT_EQ(run.err, "");
            }
        }
    }
}

// The text from `start` to the end of its line, with no spaces.
std::string LineWithoutSpaces(const std::string& text, std::size_t start) {
    std::string line;
    for (std::size_t i = start; i < text.size() && text[i] != '\n'; ++i) {
        if (text[i] != ' ') line += text[i];
    }
    return line;
}

// A subcommand's synopsis in the manual page source, from its ".B quillbeck
// encode" line to the next ".br", as a reader sees it, without spaces.
std::string ManualPageSynopsis(const std::string& manualPage, const std::string& command) {
    const std::string head = ".B quillbeck " + command + "\n";
    const std::size_t start = manualPage.find(head);
    if (start == std::string::npos) return {};
    const std::size_t end = manualPage.find(".br", start);
    std::string synopsis;
    std::size_t at = start + head.size();
    while (at < end) {
        const std::size_t lineEnd = manualPage.find('\n', at);
        std::string line = manualPage.substr(at, lineEnd - at);
        // Drops the font macro (".RB ", ".IR ", ".RI ").
        if (line.rfind('.', 0) == 0) line.erase(0, line.find(' ') + 1);
        synopsis += line;
        at = lineEnd + 1;
    }
    std::string readable;
    for (std::size_t i = 0; i < synopsis.size(); ++i) {
        if (synopsis.compare(i, 2, "\\-") == 0) continue;  // "\-" is a '-'
        if (synopsis[i] != ' ') readable += synopsis[i];
    }
    return readable;
}

TEST(OptionsTest, UsageLinesAgreeWithTheManualPage) {
    const std::string manualPage = test_cli::ReadFile(QUILLBECK_MAN_PAGE_SOURCE);
    const std::string readme = test_cli::ReadFile(QUILLBECK_README);
    const test_cli::ProgramRun help = test_cli::RunProgram(QUILLBECK_PROGRAM, {"--help"});
    ASSERT_EQ(help.exitStatus, 0);
    for (const std::string command : {"encode", "decode"}) {
        SCOPED_TRACE(command);
        const std::string head = "quillbeck " + command + " ";
        const std::size_t inHelp = help.out.find(head);
        ASSERT_NE(inHelp, std::string::npos) << help.out;
        const std::string helpSynopsis = LineWithoutSpaces(help.out, inHelp + head.size());
        EXPECT_EQ(helpSynopsis, ManualPageSynopsis(manualPage, command));
        const test_cli::ProgramRun own = test_cli::RunProgram(QUILLBECK_PROGRAM, {command, "--help"});
        EXPECT_EQ(LineWithoutSpaces(own.out, own.out.find(head) + head.size()), helpSynopsis) << own.out;
        // The README's usage block shows the same line.
        const std::size_t inReadme = readme.find("    " + head);
        ASSERT_NE(inReadme, std::string::npos);
        EXPECT_EQ(LineWithoutSpaces(readme, inReadme + 4 + head.size()), helpSynopsis);
    }
}

}  // namespace
