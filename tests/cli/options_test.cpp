// Every option in the options' list is taken by the real program, and is
// named in its --help and in the manual page, so that none of the three
// can leave one out.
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

}  // namespace
