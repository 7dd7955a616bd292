// Runs the quillbeck program's command line as a shell would and checks its
// output bytes, messages and exit status.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "quillbeck_version.h"
#include "run_program.h"

#ifndef QUILLBECK_PROGRAM
#error "QUILLBECK_PROGRAM must name the program to run"
#endif

namespace {

namespace fs = std::filesystem;
using test_cli::ProgramRun;
using test_cli::ProgramSetup;
using test_cli::ReadFile;
using test_cli::RunProgram;
using test_cli::WriteFile;

const std::string kProgram = QUILLBECK_PROGRAM;

// A fresh folder for the files of one test, removed after it.
class CommandLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/quillbeck-cli-XXXXXX";
        folder_ = ::mkdtemp(name);
    }
    void TearDown() override { fs::remove_all(folder_); }

    ProgramRun Run(const std::vector<std::string>& args, const std::string& stdinBytes = {}) const {
        ProgramSetup setup;
        setup.stdinBytes = stdinBytes;
        setup.workingDirectory = folder_;
        return RunProgram(kProgram, args, setup);
    }
    std::vector<std::string> FilesInFolder() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path folder_;
};

struct Row {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> files;  // written to the folder first
    std::string stdinBytes;
    std::string out;
    int exitStatus;
    std::string errContains;  // empty: nothing on standard error
};

std::string Repeat(const std::string& line, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += line;
    return text;
}

const Row kRows[] = {
    // Line ends and the shapes of an input.
    {"lf_lines", {"encode"}, {}, "\xE4\xB8\xAD\xE6\x96\x87\nab c\n", "%u4E2D%u6587\nab%20c\n", 0, ""},
    {"crlf_kept_per_line", {"encode"}, {}, "a b\r\nc\nd\r\n", "a%20b\r\nc\nd\r\n", 0, ""},
    {"no_final_line_end", {"encode"}, {}, "x\ny z", "x\ny%20z", 0, ""},
    {"final_crlf_only", {"encode"}, {}, "\r\n", "\r\n", 0, ""},
    {"empty_input", {"encode"}, {}, "", "", 0, ""},
    {"empty_lines", {"encode"}, {}, "\n\n\r\n\n", "\n\n\r\n\n", 0, ""},
    {"bom_skipped", {"encode"}, {}, "\xEF\xBB\xBF" "a b\n", "a%20b\n", 0, ""},
    {"bom_only", {"encode"}, {}, "\xEF\xBB\xBF", "", 0, ""},
    {"bom_inside_is_text", {"encode"}, {}, "a\n\xEF\xBB\xBF\n", "a\n%uFEFF\n", 0, ""},
    {"u2028_stays_in_line", {"encode"}, {}, "a\xE2\x80\xA8" "b\n", "a%u2028b\n", 0, ""},
    {"line_continuation_is_valid_and_empty", {"encode"}, {}, "\\\xE2\x80\xA8\n", "\n", 0, ""},
    {"backslash_mode", {"encode", "--backslash"}, {}, "\xE4\xB8\xAD (\n", "\\u4E2D\\20\\28\n", 0, ""},
    {"literal_escapes_read_first", {"encode"}, {}, "\\t\\u4E2D\n", "%09%u4E2D\n", 0, ""},
    {"decode_both_forms", {"decode"}, {}, "%u4E2D%20\n\\u6587\\41\n", "\xE4\xB8\xAD \n\xE6\x96\x87!\n", 0, ""},
    {"decode_line_break_written_as_is", {"decode"}, {}, "a%0D%0Ab\n", "a\r\nb\n", 0, ""},
    {"decode_supplementary_pair", {"decode"}, {}, "%uD83D%uDE00\n", "\xF0\x9F\x98\x80\n", 0, ""},
    // Several inputs, one after another, with their own line numbers.
    {"several_files", {"encode", "a.txt", "b.txt"}, {{"a.txt", "1 2\n"}, {"b.txt", "3 4"}}, "", "1%202\n3%204", 0,
     ""},
    {"files_and_stdin", {"encode", "a.txt", "-", "a.txt"}, {{"a.txt", "a\n"}}, "b c\n", "a\nb%20c\na\n", 0, ""},
    {"bom_of_each_file", {"encode", "a.txt", "a.txt"}, {{"a.txt", "\xEF\xBB\xBFx\n"}}, "", "x\nx\n", 0, ""},
    {"line_numbers_per_file", {"encode", "a.txt", "b.txt"}, {{"a.txt", "ok\n\"\n"}, {"b.txt", "ok\nok\n\\\n"}},
     "", "ok\n\nok\nok\n\n", 0, "warning: 2 lines are no valid string literal body and gave an empty line: a.txt:2, b.txt:3\n"},
    // Lines that are no valid literal body: empty lines, a warning, status 0.
    {"invalid_literals_warned", {"encode"}, {}, "a\"b\nok\n\\\n\\x4G\n\\u12\nx\rz\n", "\nok\n\n\n\n\n", 0,
     "quillbeck: warning: 5 lines are no valid string literal body and gave an empty line: -:1, -:3, -:4, -:5, -:6\n"},
    {"first_ten_named", {"decode"}, {}, Repeat("\"\n", 12), Repeat("\n", 12), 0,
     "12 lines are no valid string literal body and gave an empty line: -:1, -:2, -:3, -:4, -:5, -:6, -:7, -:8, "
     "-:9, -:10, ...\n-:1:1: \" must be escaped as \\\"\n"},
    // Each kind of fault, at its column in characters (中 is one, 😀 one).
    {"windows_path", {"encode", "notes.txt"}, {{"notes.txt", "ok\nok\nC:\\xampp\\htdocs\\x\n"}}, "", "ok\nok\n\n", 0,
     "empty line: notes.txt:3\nnotes.txt:3:3: \\x must be followed by two hex digits\n"},
    {"quote_column_in_characters", {"encode"}, {}, "\xE4\xB8\xAD\xF0\x9F\x98\x80\"\n", "\n", 0,
     "-:1:3: \" must be escaped as \\\"\n"},
    // U+10000 (D800 DC00) and U+10FFFF (DBFF DFFF): the first and last pair.
    {"column_after_the_outermost_pairs", {"encode"}, {}, "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF\"\n", "\n", 0,
     "-:1:3: \" must be escaped as \\\"\n"},
    {"final_backslash", {"encode"}, {}, "ab\\\\\\\n", "\n", 0, "-:1:5: \\ at the end of the line must be escaped as \\\\\n"},
    {"bad_unicode_escape", {"encode"}, {}, "a\\u{}\n", "\n", 0,
     "-:1:2: \\u must be followed by four hex digits or {hex digits}\n"},
    {"code_point_too_large", {"encode"}, {}, "\\u{110000}\n", "\n", 0, "-:1:1: \\u{...} names a code point above 10FFFF\n"},
    {"bare_cr", {"encode"}, {}, "ab\rc\r\n", "\r\n", 0, "-:1:3: a CR inside a line must be written \\r\n"},
    {"quiet", {"encode", "--quiet"}, {}, "\"\n", "\n", 0, ""},
    // Input that cannot be converted exactly: status 1, output ends before it.
    {"invalid_utf8_line_and_byte", {"encode"}, {}, "ok\nok\nab\xFF" "c\nok\n", "ok\nok\n", 1,
     "quillbeck: -:3: invalid UTF-8 at byte 2\n"},
    {"encoded_surrogate", {"encode", "in.txt"}, {{"in.txt", "x\n\xED\xA0\x80\n"}}, "", "x\n", 1,
     "quillbeck: in.txt:2: invalid UTF-8 at byte 0\n"},
    {"overlong_form", {"decode"}, {}, "a \xC0\xAF\n", "", 1, "quillbeck: -:1: invalid UTF-8 at byte 2\n"},
    {"cut_sequence_at_end", {"encode"}, {}, "a\nbc\xE4\xB8", "a\n", 1, "quillbeck: -:2: invalid UTF-8 at byte 2\n"},
    {"invalid_after_bom_counts_in_line", {"encode"}, {}, "\xEF\xBB\xBF" "a\x80\n", "", 1,
     "quillbeck: -:1: invalid UTF-8 at byte 1\n"},
    {"decoded_lone_surrogate", {"decode"}, {}, "x\n%uD800\nz\n", "x\n", 1,
     "quillbeck: -:2: decoding gives the lone surrogate U+D800, which UTF-8 cannot hold\n"},
    {"decoded_lone_low_surrogate", {"decode"}, {}, "%uDC00%uD800\n", "", 1, "lone surrogate U+DC00"},
    // Wrong usage and unreadable inputs: status 2.
    {"unknown_option", {"encode", "--frobnicate"}, {}, "", "", 2,
     "quillbeck: unknown option '--frobnicate' for encode\nTry 'quillbeck --help'.\n"},
    {"backslash_is_for_encode", {"decode", "--backslash"}, {}, "", "", 2, "unknown option '--backslash' for decode"},
    {"threads_zero", {"encode", "--threads", "0"}, {}, "", "", 2, "--threads needs a number"},
    {"threads_missing", {"encode", "--threads"}, {}, "", "", 2, "--threads needs a number"},
    {"output_missing", {"encode", "-o"}, {}, "", "", 2, "needs a file name"},
    {"missing_file", {"encode", "a.txt", "missing.txt"}, {{"a.txt", "a\n"}}, "", "", 2,
     "quillbeck: missing.txt: No such file or directory\n"},
    {"directory_as_file", {"encode", "."}, {}, "", "", 2, "quillbeck: .: read error: Is a directory\n"},
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class CommandLineTableTest : public CommandLineTest, public ::testing::WithParamInterface<Row> {};

TEST_P(CommandLineTableTest, OutputMessageAndStatus) {
    const Row& row = GetParam();
    for (const auto& [name, bytes] : row.files) WriteFile(folder_ / name, bytes);
    const ProgramRun run = Run(row.args, row.stdinBytes);
    EXPECT_EQ(run.out, row.out);
    EXPECT_EQ(run.exitStatus, row.exitStatus) << run.err;
    if (row.errContains.empty()) {
        EXPECT_EQ(run.err, "");
    } else {
        EXPECT_NE(run.err.find(row.errContains), std::string::npos) << run.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, CommandLineTableTest, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

// The count names the first ten lines, and each of them gets a line of its
// own in the compilers' form; the eleventh and twelfth get none.
TEST_F(CommandLineTest, FirstTenInvalidLinesSayWhereAndWhy) {
    std::string input = "ok\n";
    std::string expected =
        "quillbeck: warning: 12 lines are no valid string literal body and gave an empty line: "
        "-:2, -:3, -:4, -:5, -:6, -:7, -:8, -:9, -:10, -:11, ...\n";
    for (int line = 2; line <= 13; ++line) {
        input += std::string(static_cast<std::size_t>(line), 'a') + "\\x\n";
        if (line <= 11) expected += "-:" + std::to_string(line) + ":" + std::to_string(line + 1) +
                                    ": \\x must be followed by two hex digits\n";
    }
    const ProgramRun run = Run({"encode"}, input);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.err, expected);
}

TEST_F(CommandLineTest, NamedPipeIsOpenedOnce) {
    // Opening it a second time would find its writer gone and wait for ever.
    ASSERT_EQ(::mkfifo((folder_ / "pipe").c_str(), 0600), 0);
    const pid_t writer = ::fork();
    if (writer == 0) {
        const int fd = ::open((folder_ / "pipe").c_str(), O_WRONLY);
        const bool written = fd >= 0 && ::write(fd, "a b\n", 4) == 4;
        ::_exit(written ? 0 : 1);
    }
    const ProgramRun run = Run({"encode", "pipe"});
    ::waitpid(writer, nullptr, 0);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out, "a%20b\n");
}

TEST_F(CommandLineTest, OutputFileTakesTheResultAndStandardOutputNothing) {
    WriteFile(folder_ / "in.txt", "a b\n");
    const ProgramRun run = Run({"encode", "-o", "out.txt", "in.txt"});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ReadFile(folder_ / "out.txt"), "a%20b\n");
    EXPECT_EQ(FilesInFolder(), (std::vector<std::string>{"in.txt", "out.txt"}));
}

TEST_F(CommandLineTest, OutputFileUntouchedAfterAFailure) {
    WriteFile(folder_ / "in.txt", "good\nbad \xFF\n");
    WriteFile(folder_ / "out.txt", "before");
    for (const char* option : {"-o", "--output"}) {
        const ProgramRun run = Run({"encode", option, "out.txt", "in.txt"});
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_EQ(run.err, "quillbeck: in.txt:2: invalid UTF-8 at byte 4\n");
        EXPECT_EQ(ReadFile(folder_ / "out.txt"), "before");
        // No temporary file left behind.
        EXPECT_EQ(FilesInFolder(), (std::vector<std::string>{"in.txt", "out.txt"}));
    }
}

TEST_F(CommandLineTest, InterruptedRunLeavesOutputAsItWas) {
    WriteFile(folder_ / "out.txt", "before");
    int input[2];
    ASSERT_EQ(::pipe(input), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(input[0], 0);
        ::close(input[1]);
        if (::chdir(folder_.c_str()) != 0) ::_exit(127);
        ::execl(kProgram.c_str(), kProgram.c_str(), "encode", "-o", "out.txt", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(input[0]);
    // The input stays open, so the run is still going once its temporary
    // file is there.
    ASSERT_EQ(::write(input[1], "a b\n", 4), 4);
    for (int tries = 0; tries < 1000 && FilesInFolder().size() < 2; ++tries) ::usleep(10000);
    EXPECT_EQ(FilesInFolder().size(), 2u);
    ::kill(child, SIGTERM);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(input[1]);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_EQ(FilesInFolder(), (std::vector<std::string>{"out.txt"}));
    EXPECT_EQ(ReadFile(folder_ / "out.txt"), "before");
}

TEST_F(CommandLineTest, OutputFileMayBeTheInput) {
    WriteFile(folder_ / "a.txt", "x y\n\xE4\xB8\xAD\n");
    const ProgramRun run = Run({"encode", "-o", "a.txt", "a.txt"});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(ReadFile(folder_ / "a.txt"), "x%20y\n%u4E2D\n");
}

TEST_F(CommandLineTest, OutputFileInAMissingFolderIsAnError) {
    const ProgramRun run = Run({"encode", "-o", "no/such/out.txt"}, "a\n");
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.err.find("no/such/out.txt"), std::string::npos) << run.err;
}

TEST_F(CommandLineTest, FullDiskIsAnError) {
    const ProgramRun run = Run({"encode", "-o", "/dev/full"}, "a\n");
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, "quillbeck: write error on /dev/full: No space left on device\n");
}

// `quillbeck encode big | head -c1`: the reader leaves after one byte.
ProgramRun RunIntoClosedPipe(const std::string& input, bool ignoreSigpipe) {
    int toProgram[2], fromProgram[2];
    EXPECT_EQ(::pipe(toProgram), 0);
    EXPECT_EQ(::pipe(fromProgram), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(toProgram[0], 0);
        ::dup2(fromProgram[1], 1);
        ::close(toProgram[1]);
        ::close(fromProgram[0]);
        // An ignored signal stays ignored across exec, as a shell's `trap '' PIPE` leaves it.
        ::signal(SIGPIPE, ignoreSigpipe ? SIG_IGN : SIG_DFL);
        const int devNull = ::open("/dev/null", O_WRONLY);
        ::dup2(devNull, 2);
        ::execl(kProgram.c_str(), kProgram.c_str(), "encode", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(toProgram[0]);
    ::close(fromProgram[1]);
    // The input goes in from a second process, so that neither side blocks.
    const pid_t feeder = ::fork();
    if (feeder == 0) {
        ::close(fromProgram[0]);
        ::signal(SIGPIPE, SIG_IGN);
        [[maybe_unused]] const ssize_t written = ::write(toProgram[1], input.data(), input.size());
        ::_exit(0);
    }
    ::close(toProgram[1]);
    char byte = 0;
    EXPECT_EQ(::read(fromProgram[0], &byte, 1), 1);
    ::close(fromProgram[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::waitpid(feeder, nullptr, 0);
    ProgramRun run;
    if (WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    return run;
}

TEST(ClosedPipeTest, EndsBySigpipeLikeOtherFilters) {
    // Far more output than a pipe holds, so the program is still writing.
    const ProgramRun run = RunIntoClosedPipe(Repeat("\xE4\xB8\xAD\xE6\x96\x87 text\n", 400000), false);
    EXPECT_EQ(run.signal, SIGPIPE);
}

TEST(ClosedPipeTest, WithSigpipeIgnoredFailsWithStatusOne) {
    const ProgramRun run = RunIntoClosedPipe(Repeat("\xE4\xB8\xAD\xE6\x96\x87 text\n", 400000), true);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exitStatus, 1);
}

TEST(ClosedPipeTest, WithSigpipeIgnoredSaysWhy) {
    ProgramSetup setup;
    setup.stdinBytes = Repeat("\xE4\xB8\xAD\xE6\x96\x87 text\n", 400000);
    // The shell makes the pipe and ignores the signal for the program.
    const ProgramRun run = RunProgram("/bin/sh", {"-c", "trap '' PIPE; \"$0\" encode | head -c 1 >/dev/null", kProgram}, setup);
    EXPECT_NE(run.err.find("quillbeck: write error on standard output: Broken pipe"), std::string::npos) << run.err;
}

// --help and --version work without any display: no window is made.
struct NoDisplayRow {
    const char* name;
    std::vector<std::string> args;
    std::string outStart;
};

void PrintTo(const NoDisplayRow& row, std::ostream* os) { *os << row.name; }

class NoDisplayTest : public ::testing::TestWithParam<NoDisplayRow> {};

TEST_P(NoDisplayTest, PrintsAndExitsWithoutADisplay) {
    ProgramSetup setup;
    setup.unset = {"DISPLAY", "WAYLAND_DISPLAY"};
    // A platform plugin that does not exist: making a window would abort.
    setup.set = {{"QT_QPA_PLATFORM", "no-such-platform"}};
    const ProgramRun run = RunProgram(kProgram, GetParam().args, setup);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out.substr(0, GetParam().outStart.size()), GetParam().outStart) << run.out;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, NoDisplayTest,
    ::testing::Values(NoDisplayRow{"version", {"--version"}, std::string("quillbeck ") + quillbeck::kVersion + "\n"},
                      NoDisplayRow{"help", {"--help"}, "Usage: quillbeck "},
                      NoDisplayRow{"encode_help", {"encode", "--help"}, "Usage: quillbeck encode [--backslash]"},
                      NoDisplayRow{"decode_help", {"decode", "-h"}, "Usage: quillbeck decode "},
                      NoDisplayRow{"encode", {"encode"}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
