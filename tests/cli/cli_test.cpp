// Runs the quillbeck program's command line as a shell would and checks its
// output bytes, messages and exit status.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "quillbeck_version.h"
#include "run_program.h"

#ifndef QUILLBECK_PROGRAM
#error "QUILLBECK_PROGRAM must name the program to run"
#endif

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

using test_cli::kEmulated;

namespace {

namespace fs = std::filesystem;
using test_cli::ProgramRun;
using test_cli::ProgramSetup;
using test_cli::ReadFile;
using test_cli::RunProgram;
using test_cli::WriteFile;

const std::string kProgram = QUILLBECK_PROGRAM;

// Whether the child has ended; it stays to be reaped by waitpid (WNOWAIT).
bool HasEnded(pid_t child) {
    siginfo_t ended{};
    return ::waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           ended.si_pid == child;
}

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
    // Starts the program in the folder with its standard input a pipe that
    // stays open, writes `firstInput` and waits until a name the folder did
    // not hold before appears (the temporary file), so the run is under way.
    // The folder is listed before the program starts: listed after, it may
    // already hold the temporary file. The wait has no time limit of its own
    // (ctest's timeout ends a run that hangs); a program that ends instead
    // fails the test at once.
    pid_t StartWaitingForInput(const std::vector<std::string>& args, const std::string& firstInput, int& inputFd) {
        const std::vector<std::string> before = FilesInFolder();
        int input[2];
        EXPECT_EQ(::pipe(input), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::dup2(input[0], 0);
            ::close(input[1]);
            if (::chdir(folder_.c_str()) != 0) ::_exit(127);
            std::vector<char*> argv{const_cast<char*>(kProgram.c_str())};
            for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
            argv.push_back(nullptr);
            ::execv(kProgram.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(input[0]);
        inputFd = input[1];
        EXPECT_EQ(::write(inputFd, firstInput.data(), firstInput.size()), static_cast<ssize_t>(firstInput.size()));
        while (FilesInFolder().size() == before.size()) {
            if (HasEnded(child)) {
                ADD_FAILURE() << "the program ended before it created its temporary file";
                return child;
            }
            ::usleep(5000);
        }
        EXPECT_EQ(FilesInFolder().size(), before.size() + 1);
        return child;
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
    // Where UTF-8 takes one byte more.
    {"decode_utf8_length_edges", {"decode"}, {}, "%7F%80%u07FF%u0800%uFFFF\n",
     "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\n", 0, ""},
    // Several inputs, one after another, with their own line numbers.
    {"several_files", {"encode", "a.txt", "b.txt"}, {{"a.txt", "1 2\n"}, {"b.txt", "3 4"}}, "", "1%202\n3%204", 0,
     ""},
    {"files_and_stdin", {"encode", "a.txt", "-", "a.txt"}, {{"a.txt", "a\n"}}, "b c\n", "a\nb%20c\na\n", 0, ""},
    {"bom_of_each_file", {"encode", "a.txt", "a.txt"}, {{"a.txt", "\xEF\xBB\xBFx\n"}}, "", "x\nx\n", 0, ""},
    {"line_numbers_per_file", {"encode", "a.txt", "b.txt"}, {{"a.txt", "ok\n\"\n"}, {"b.txt", "ok\nok\n\\\n"}},
     "", "ok\n\nok\nok\n\n", 0, "warning: 2 lines are no valid string literal body and gave an empty line: a.txt:2, b.txt:3\n"},
    // A file whose last line has no line end gets one when another follows,
    // as its own lines end; the last file keeps its missing line end.
    {"line_end_between_files", {"encode", "a", "b", "c"}, {{"a", "x"}, {"b", "y"}, {"c", "z\n"}}, "", "x\ny\nz\n", 0,
     ""},
    {"crlf_between_files", {"encode", "d", "a", "a"}, {{"d", "p\r\nq"}, {"a", "x"}}, "", "p\r\nq\r\nx\nx", 0, ""},
    {"lf_after_crlf_file_with_lf_last", {"encode", "d", "a"}, {{"d", "p\r\nq\nr"}, {"a", "x"}}, "", "p\r\nq\nr\nx", 0,
     ""},
    {"empty_file_between", {"encode", "a", "e", "e", "c"}, {{"a", "x"}, {"e", ""}, {"c", "z"}}, "", "x\nz", 0, ""},
    {"empty_file_last", {"encode", "a", "e"}, {{"a", "x"}, {"e", ""}}, "", "x", 0, ""},
    {"bom_only_file_between", {"encode", "a", "m", "c"}, {{"a", "x"}, {"m", "\xEF\xBB\xBF"}, {"c", "z"}}, "", "x\nz", 0,
     ""},
    {"line_end_between_stdin_and_file", {"decode", "-", "a"}, {{"a", "%41"}}, "%42", "B\nA", 0, ""},
    // More threads than cores: quietly, with the same output.
    {"threads_above_cores", {"encode", "--threads", "64"}, {}, "a b\n\xE4\xB8\xAD\n", "a%20b\n%u4E2D\n", 0, ""},
    // Short and joined forms of the options.
    {"short_quiet", {"encode", "-q"}, {}, "\"\n", "\n", 0, ""},
    {"threads_joined", {"decode", "--threads=3"}, {}, "%41\n", "A\n", 0, ""},
    {"threads_not_a_number", {"encode", "--threads=2x"}, {}, "", "", 2, "--threads needs a number from 1 to 1024"},
    {"threads_too_many", {"encode", "--threads", "1025"}, {}, "", "", 2, "--threads needs a number from 1 to 1024"},
    {"threads_most", {"encode", "--threads", "1024"}, {}, "a\n", "a\n", 0, ""},
    {"options_end", {"encode", "--", "-q"}, {{"-q", "a b\n"}}, "", "a%20b\n", 0, ""},
    {"dash_is_stdin", {"encode", "-"}, {}, "a b\n", "a%20b\n", 0, ""},
    {"output_empty_joined", {"encode", "--output="}, {}, "", "", 2, "option '--output=' needs a file name"},
    {"output_twice", {"encode", "-o", "x", "--output=y"}, {}, "a\n", "", 2,
     "quillbeck: -o/--output may be given only once\nTry 'quillbeck --help'.\n"},
    {"output_twice_joined", {"encode", "-ox", "-o", "x"}, {}, "a\n", "", 2, "-o/--output may be given only once"},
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
    // A last line without an end keeps its final CR, which is then bare.
    {"bare_cr_ends_the_input", {"encode"}, {}, "ok\nab\r", "ok\n", 0, "-:2:3: a CR inside a line must be written \\r\n"},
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
    // Lines longer than a chunk, converted piece by piece: the same places,
    // and nothing of a line that turns out to be no literal body at its end.
    {"long_line_invalid_utf8", {"encode"}, {}, "ok\n" + Repeat("a", 200'000) + "\xFF" "b\n", "ok\n", 1,
     "quillbeck: -:2: invalid UTF-8 at byte 200000\n"},
    {"long_line_quote_at_end", {"encode"}, {}, Repeat("\xE4\xB8\xAD", 100'000) + "\"\nok\n", "\nok\n", 0,
     "gave an empty line: -:1\n-:1:100001: \" must be escaped as \\\"\n"},
    // Escapes that read more characters than they give (\u{1F600}, an
    // escaped U+2028, an escaped 中, a line continuation at a CR), before
    // the fault: sixteen characters each time, in a short line and in a
    // line long enough to be read in place, piece by piece.
    {"column_after_escapes", {"encode"}, {}, "ok\n\\u{1F600}\\\xE2\x80\xA8\\\xE4\xB8\xAD\\\rx\\x4G\n", "ok\n\n", 0,
     "-:2:17: \\x must be followed by two hex digits\n"},
    {"long_line_column_after_escapes", {"encode"}, {},
     Repeat("\\u{1F600}\\\xE2\x80\xA8\\\xE4\xB8\xAD\\\rx", 20'000) + "\\x4G\nok\n", "\nok\n", 0,
     "-:1:320001: \\x must be followed by two hex digits\n"},
    {"long_line_lone_surrogate", {"decode"}, {}, "x\n" + Repeat("%41", 100'000) + "%uD800\nz\n", "x\n", 1,
     "quillbeck: -:2: decoding gives the lone surrogate U+D800, which UTF-8 cannot hold\n"},
    {"long_line_crlf_then_short", {"encode"}, {}, Repeat("\xE4\xB8\xAD", 100'000) + "\r\nb c", 
     Repeat("%u4E2D", 100'000) + "\r\nb%20c", 0, ""},
    {"long_line_escapes", {"decode"}, {}, Repeat("\\x41%42", 50'000) + "\n", Repeat("AB", 50'000) + "\n", 0, ""},
    // The edges of the surrogate ranges, and pairs that are not pairs.
    {"decode_around_surrogates", {"decode"}, {}, "%uD7FF%uE000\n%uDBFF%uDFFF\n%uD800%uDC00\n",
     "\xED\x9F\xBF\xEE\x80\x80\n\xF4\x8F\xBF\xBF\n\xF0\x90\x80\x80\n", 0, ""},
    {"decoded_lone_last_high", {"decode"}, {}, "%uDBFF\n", "", 1, "lone surrogate U+DBFF,"},
    {"decoded_lone_last_low", {"decode"}, {}, "x%uDFFF\n", "", 1, "lone surrogate U+DFFF,"},
    {"decoded_high_before_letter", {"decode"}, {}, "%uD800A\n", "", 1, "lone surrogate U+D800,"},
    {"decoded_high_before_private_use", {"decode"}, {}, "%uDBFF%uE000\n", "", 1, "lone surrogate U+DBFF,"},
    {"decoded_high_at_end_after_pair", {"decode"}, {}, "%uD83D%uDE00%uD83D\n", "", 1, "lone surrogate U+D83D,"},
    {"decoded_two_lows", {"decode"}, {}, "ok\n%uD800%uDC00%uDC00\n", "ok\n", 1, "-:2: decoding gives the lone surrogate U+DC00,"},
    // A CR stays in its line unless an LF follows it.
    {"cr_before_crlf", {"encode"}, {}, "a\r\r\nb\n", "\r\nb\n", 0, "-:1"},
    {"cr_at_the_very_end", {"encode"}, {}, "b\na\r", "b\n", 0, "-:2"},
    {"decoded_cr_before_crlf", {"decode"}, {}, "%0D\r\n", "\r\r\n", 0, ""},
    // A failure in the first chunk stops the run: chunks already read
    // after it are not written.
    {"failure_before_many_chunks", {"encode", "--threads", "2", "big"}, {{"big", "ok\n\xFF\n" + Repeat("line of text\n", 60000)}},
     "", "ok\n", 1, "quillbeck: big:2: invalid UTF-8 at byte 0\n"},
    // Wrong usage and unreadable inputs: status 2.
    {"unknown_option", {"encode", "--frobnicate"}, {}, "", "", 2,
     "quillbeck: unknown option '--frobnicate' for encode\nTry 'quillbeck --help'.\n"},
    {"backslash_is_for_encode", {"decode", "--backslash"}, {}, "", "", 2, "unknown option '--backslash' for decode"},
    {"threads_zero", {"encode", "--threads", "0"}, {}, "", "", 2, "--threads needs a number"},
    {"threads_missing", {"encode", "--threads"}, {}, "", "", 2, "--threads needs a number"},
    {"output_missing", {"encode", "-o"}, {}, "", "", 2, "needs a file name"},
    {"missing_file", {"encode", "a.txt", "missing.txt"}, {{"a.txt", "a\n"}}, "", "", 2,
     "quillbeck: missing.txt: No such file or directory\n"},
    {"directory_as_file", {"encode", "."}, {}, "", "", 2, "quillbeck: .: Is a directory\n"},
    // Every FILE is checked before anything is written.
    {"directory_among_files", {"encode", "a.txt", ".", "a.txt"}, {{"a.txt", "a b\n"}}, "", "", 2,
     "quillbeck: .: Is a directory\n"},
    // The column counts code points (😀 is one) and points at the backslash
    // that starts a bad escape.
    {"column_at_the_backslash", {"encode"}, {}, "\xF0\x9F\x98\x80\\u12\n", "\n", 0,
     "-:1:2: \\u must be followed by four hex digits or {hex digits}\n"},
    // What encode --backslash gives below U+0100 reads back as an octal
    // escape, as in JavaScript: only \uXXXX groups come back.
    {"backslash_below_u0100_is_octal", {"decode"}, {}, "\\20\\u4E2D\n", "\x10\xE4\xB8\xAD\n", 0, ""},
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

// Invalid lines in two chunks (a chunk holds 64 KiB of lines): five in the
// first and twelve in the second, of which the first five make the ten.
TEST_F(CommandLineTest, InvalidLinesNamedAcrossChunks) {
    std::string input;
    std::string expected;
    std::string places;
    std::size_t line = 0;
    int named = 0;
    const auto addInvalid = [&](int count) {
        for (int k = 0; k < count; ++k) {
            input += "a\"\n";
            const std::string place = "-:" + std::to_string(++line);
            if (named++ < 10) {
                places += (places.empty() ? "" : ", ") + place;
                expected += place + ":2: \" must be escaped as \\\"\n";
            }
        }
    };
    addInvalid(5);
    for (int k = 0; k < 10'000; ++k, ++line) input += "plain line\n";
    addInvalid(12);
    const ProgramRun run = Run({"encode", "--threads", "2"}, input);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.err, "quillbeck: warning: 17 lines are no valid string literal body and gave an empty line: " +
                           places + ", ...\n" + expected);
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

// Every signal that ends the program removes the temporary file of -o.
class EndingSignalTest : public CommandLineTest, public ::testing::WithParamInterface<int> {};

TEST_P(EndingSignalTest, LeavesOutputAsItWas) {
    const int signal = GetParam();
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer keeps its own handler for a crash, and reports instead.
    if (signal == SIGSEGV) GTEST_SKIP() << "AddressSanitizer handles SIGSEGV";
#endif
    if (kEmulated && signal == SIGRTMAX) GTEST_SKIP() << "qemu-user cannot deliver the highest real-time signal";
    WriteFile(folder_ / "out.txt", "before");
    int input = -1;
    const pid_t child = StartWaitingForInput({"encode", "-o", "out.txt"}, "a b\n", input);
    ::kill(child, signal);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(input);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_EQ(FilesInFolder(), (std::vector<std::string>{"out.txt"}));
    EXPECT_EQ(ReadFile(folder_ / "out.txt"), "before");
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignalTest,
                         ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGXFSZ,
                                           SIGXCPU, SIGPIPE, SIGVTALRM, SIGPROF, SIGABRT, SIGSEGV, SIGRTMIN,
                                           SIGRTMAX),
                         [](const auto& info) { return "signal" + std::to_string(info.param); });

TEST_F(CommandLineTest, FileSizeLimitLeavesOutputAsItWas) {
    WriteFile(folder_ / "out.txt", "before");
    ProgramSetup setup;
    setup.stdinBytes = Repeat("a b c d e f\n", 20000);
    setup.workingDirectory = folder_;
    setup.limits = {{RLIMIT_FSIZE, 4096}};
    const ProgramRun run = RunProgram(kProgram, {"encode", "-o", "out.txt"}, setup);
    EXPECT_EQ(run.signal, SIGXFSZ);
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
    EXPECT_EQ(run.exitStatus, 2);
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

// QUILLBECK_KERNEL picks the UTF-8 kernel, which --version names; a
// request that cannot be followed stops a conversion before it reads
// anything, rather than running another kernel unasked.
struct KernelRequestRow {
    const char* name;
    const char* request;
    std::vector<std::string> args;
    int exitStatus;
    std::string outPart;  // found in standard output
    std::string errPart;  // found in standard error
};

void PrintTo(const KernelRequestRow& row, std::ostream* os) { *os << row.name; }

class KernelRequestTest : public ::testing::TestWithParam<KernelRequestRow> {};

TEST_P(KernelRequestTest, FollowedOrRefused) {
    const KernelRequestRow& row = GetParam();
    ProgramSetup setup;
    setup.set = {{"QUILLBECK_KERNEL", row.request}};
    setup.stdinBytes = "a b\n";
    const ProgramRun run = RunProgram(kProgram, row.args, setup);
    EXPECT_EQ(run.exitStatus, row.exitStatus) << run.err;
    EXPECT_NE(run.out.find(row.outPart), std::string::npos) << run.out;
    EXPECT_NE(run.err.find(row.errPart), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, KernelRequestTest,
    ::testing::Values(
        KernelRequestRow{"plain_named", "plain", {"--version"}, 0, "\nUTF-8 kernel: plain (this processor runs: plain", ""},
        KernelRequestRow{"plain_converts", "plain", {"encode"}, 0, "a%20b\n", ""},
        KernelRequestRow{"unknown_refused", "avx3", {"encode"}, 2, "",
                         "quillbeck: QUILLBECK_KERNEL=avx3: no such kernel; the kernels are plain, avx2, avx512\n"},
        KernelRequestRow{"unknown_named_by_version", "avx3", {"--version"}, 0, "refused QUILLBECK_KERNEL=avx3", ""},
        KernelRequestRow{"empty_is_no_request", "", {"--version"}, 0, "UTF-8 kernel: ", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// -o and where the output ends up: through links, beside long names, with
// the file's owner and mode. Each run converts "a b\n" from standard input
// in the test's folder.
struct OutputRow {
    const char* name;
    std::function<void(const fs::path&)> prepare;
    std::vector<std::string> args;
    int exitStatus;
    std::string errContains;  // empty: nothing on standard error
    std::function<void(const fs::path&)> check;
    std::string out = "";
    std::optional<mode_t> umask = std::nullopt;
};

void PrintTo(const OutputRow& row, std::ostream* os) { *os << row.name; }

void Link(const fs::path& folder, const std::string& name, const std::string& target) {
    fs::create_symlink(target, folder / name);
}

mode_t Mode(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

const std::string kConverted = "a%20b\n";
const std::string kLongName(255, 'n');
// 85 three-byte characters: 255 bytes, which a cut in the middle would split.
std::string LongUtf8Name() { return Repeat("\xE4\xB8\xAD", 85); }

const OutputRow kOutputRows[] = {
    {"link_target_replaced_link_kept",
     [](const fs::path& f) { WriteFile(f / "target.txt", "old"); Link(f, "link.txt", "target.txt"); },
     {"encode", "-o", "link.txt"}, 0, "",
     [](const fs::path& f) {
         EXPECT_TRUE(fs::is_symlink(f / "link.txt"));
         EXPECT_EQ(fs::read_symlink(f / "link.txt"), "target.txt");
         EXPECT_EQ(ReadFile(f / "target.txt"), kConverted);
         EXPECT_EQ(Names(f), (std::vector<std::string>{"link.txt", "target.txt"}));
     }},
    {"dangling_link_creates_target", [](const fs::path& f) { Link(f, "link.txt", "new.txt"); },
     {"encode", "-o", "link.txt"}, 0, "",
     [](const fs::path& f) {
         EXPECT_TRUE(fs::is_symlink(f / "link.txt"));
         EXPECT_EQ(ReadFile(f / "new.txt"), kConverted);
     }},
    {"chain_of_links",
     [](const fs::path& f) { WriteFile(f / "c.txt", "old"); Link(f, "b", "c.txt"); Link(f, "a", "b"); },
     {"encode", "--output=a"}, 0, "",
     [](const fs::path& f) {
         EXPECT_TRUE(fs::is_symlink(f / "a") && fs::is_symlink(f / "b"));
         EXPECT_EQ(ReadFile(f / "c.txt"), kConverted);
         EXPECT_EQ(Names(f), (std::vector<std::string>{"a", "b", "c.txt"}));
     }},
    {"relative_link_from_subfolder",
     [](const fs::path& f) { fs::create_directory(f / "sub"); Link(f, "sub/link", "../t.txt"); },
     {"encode", "-o", "sub/link"}, 0, "",
     [](const fs::path& f) {
         EXPECT_TRUE(fs::is_symlink(f / "sub/link"));
         EXPECT_EQ(ReadFile(f / "t.txt"), kConverted);
         EXPECT_EQ(Names(f), (std::vector<std::string>{"sub", "t.txt"}));
     }},
    {"absolute_link", [](const fs::path& f) { Link(f, "link", (f / "abs.txt").string()); },
     {"encode", "-olink"}, 0, "", [](const fs::path& f) { EXPECT_EQ(ReadFile(f / "abs.txt"), kConverted); }},
    {"link_loop_is_an_error", [](const fs::path& f) { Link(f, "x", "y"); Link(f, "y", "x"); },
     {"encode", "-o", "x"}, 2, "quillbeck: x: Too many levels of symbolic links\n",
     [](const fs::path& f) { EXPECT_EQ(Names(f), (std::vector<std::string>{"x", "y"})); }},
    {"dev_stdout_is_standard_output", [](const fs::path&) {}, {"encode", "-o", "/dev/stdout"}, 0, "",
     [](const fs::path&) { EXPECT_TRUE(fs::is_symlink("/dev/stdout")); }, kConverted},
    {"dev_null_written_directly", [](const fs::path&) {}, {"encode", "-o", "/dev/null"}, 0, "",
     [](const fs::path&) { EXPECT_TRUE(fs::is_character_file("/dev/null")); }},
    {"mode_kept",
     [](const fs::path& f) { WriteFile(f / "out.txt", "old"); fs::permissions(f / "out.txt", fs::perms(0604)); },
     {"encode", "-o", "out.txt"}, 0, "", [](const fs::path& f) { EXPECT_EQ(Mode(f / "out.txt"), 0604u); }},
    {"new_file_follows_umask", [](const fs::path&) {}, {"encode", "-o", "out.txt"}, 0, "",
     [](const fs::path& f) {
         EXPECT_EQ(Mode(f / "out.txt"), 0640u);
         EXPECT_EQ(ReadFile(f / "out.txt"), kConverted);
     },
     "", 027},
    {"longest_name", [](const fs::path&) {}, {"encode", "-o", kLongName}, 0, "",
     [](const fs::path& f) {
         EXPECT_EQ(ReadFile(f / kLongName), kConverted);
         EXPECT_EQ(Names(f), (std::vector<std::string>{kLongName}));
     }},
    {"longest_utf8_name", [](const fs::path&) {}, {"encode", "-o", LongUtf8Name()}, 0, "",
     [](const fs::path& f) { EXPECT_EQ(Names(f), (std::vector<std::string>{LongUtf8Name()})); }},
    // A name of bytes that are no UTF-8 at all: cut back to nothing.
    {"longest_name_of_stray_bytes", [](const fs::path&) {}, {"encode", "-o", std::string(255, '\x80')}, 0, "",
     [](const fs::path& f) { EXPECT_EQ(ReadFile(f / std::string(255, '\x80')), kConverted); }},
    {"name_past_the_limit", [](const fs::path&) {}, {"encode", "-o", kLongName + "n"}, 2, "File name too long",
     [](const fs::path& f) { EXPECT_EQ(Names(f), (std::vector<std::string>{})); }},
    // A hard link's other name keeps the old file: OUT is a new file, put
    // in place in one step.
    {"hard_link_replaced_not_written_through",
     [](const fs::path& f) { WriteFile(f / "out.txt", "old"); fs::create_hard_link(f / "out.txt", f / "other.txt"); },
     {"encode", "-o", "out.txt"}, 0, "",
     [](const fs::path& f) {
         EXPECT_EQ(ReadFile(f / "out.txt"), kConverted);
         EXPECT_EQ(ReadFile(f / "other.txt"), "old");
     }},
};

class OutputFileTest : public CommandLineTest, public ::testing::WithParamInterface<OutputRow> {};

TEST_P(OutputFileTest, WritesWhereOutPoints) {
    const OutputRow& row = GetParam();
    row.prepare(folder_);
    ProgramSetup setup;
    setup.stdinBytes = "a b\n";
    setup.workingDirectory = folder_;
    setup.umask = row.umask;
    const ProgramRun run = RunProgram(kProgram, row.args, setup);
    EXPECT_EQ(run.exitStatus, row.exitStatus) << run.err;
    EXPECT_EQ(run.out, row.out);
    if (row.errContains.empty()) {
        EXPECT_EQ(run.err, "");
    } else {
        EXPECT_NE(run.err.find(row.errContains), std::string::npos) << run.err;
    }
    row.check(folder_);
}

INSTANTIATE_TEST_SUITE_P(Rows, OutputFileTest, ::testing::ValuesIn(kOutputRows),
                         [](const auto& info) { return std::string(info.param.name); });

// `quillbeck encode -o res.txt in >> res.txt`: the shell has opened the
// file already, so the output goes through that descriptor (here after
// what the file held) into the same file, not into a new one.
TEST_F(CommandLineTest, OutputFileThatIsStandardOutput) {
    WriteFile(folder_ / "in.txt", "a b\n");
    WriteFile(folder_ / "res.txt", "old\n");
    struct stat before {}, after {};
    ASSERT_EQ(::stat((folder_ / "res.txt").c_str(), &before), 0);
    ProgramSetup setup;
    setup.workingDirectory = folder_;
    const ProgramRun run =
        RunProgram("/bin/sh", {"-c", "\"$0\" encode -o res.txt in.txt >> res.txt", kProgram}, setup);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(ReadFile(folder_ / "res.txt"), "old\n" + kConverted);
    ASSERT_EQ(::stat((folder_ / "res.txt").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(FilesInFolder(), (std::vector<std::string>{"in.txt", "res.txt"}));
}

// The temporary name of a long OUT is cut to the name limit at a
// character's start, as it shows while the run waits for input.
TEST_F(CommandLineTest, TemporaryNameCutAtACharacter) {
    const std::string name = "n" + Repeat("\xE4\xB8\xAD", 84);  // 253 bytes
    int input = -1;
    const pid_t child = StartWaitingForInput({"encode", "-o", name}, "a b\n", input);
    const std::vector<std::string> names = FilesInFolder();
    ASSERT_EQ(names.size(), 1u);
    // 255 bytes at most: a dot, the name's first 235 bytes (a character
    // would be cut at 237), ".quillbeck-" and six random characters.
    EXPECT_EQ(names[0].size(), 1 + 235 + 17u);
    EXPECT_EQ(names[0].substr(0, 1 + 235 + 11), "." + name.substr(0, 235) + ".quillbeck-");
    ::close(input);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(FilesInFolder(), (std::vector<std::string>{name}));
    EXPECT_EQ(ReadFile(folder_ / name), kConverted);
}

// OUT replaced by a folder while the run goes on: the rename at the end
// fails, which is said, and the temporary file goes.
TEST_F(CommandLineTest, FailedRenameIsAnError) {
    WriteFile(folder_ / "out.txt", "before");
    int input = -1;
    ProgramRun run;
    {
        // The program's messages go to a file in the folder above.
        const fs::path err = folder_.string() + ".err";
        const int saved = ::dup(2);
        const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(errFd, 2);
        const pid_t child = StartWaitingForInput({"encode", "-o", "out.txt"}, "a b\n", input);
        ::dup2(saved, 2);
        ::close(saved);
        ::close(errFd);
        fs::remove(folder_ / "out.txt");
        fs::create_directory(folder_ / "out.txt");
        ::close(input);
        int status = 0;
        ::waitpid(child, &status, 0);
        run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.err = ReadFile(err);
        fs::remove(err);
    }
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, "quillbeck: out.txt: Is a directory\n");
    EXPECT_EQ(FilesInFolder(), (std::vector<std::string>{"out.txt"}));
    EXPECT_TRUE(fs::is_directory(folder_ / "out.txt"));
}

TEST_F(CommandLineTest, OwnerAndGroupKeptForRoot) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
    const fs::path out = folder_ / "out.txt";
    WriteFile(out, "old");
    ASSERT_EQ(::chown(out.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(out.c_str(), 0640), 0);
    const ProgramRun run = Run({"encode", "-o", "out.txt"}, "a b\n");
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    struct stat status {};
    ASSERT_EQ(::stat(out.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 65534u);
    EXPECT_EQ(status.st_gid, 65534u);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadFile(out), kConverted);
}

// Cron jobs and daemons may start the program with descriptors 0-2 closed.
struct ClosedDescriptorsRow {
    const char* name;
    std::vector<int> closed;
    std::vector<std::string> args;  // in a folder with in.txt
    int exitStatus;
    std::string err;  // when standard error is open
    std::string outFile;  // out.txt afterwards; empty: not there
};

void PrintTo(const ClosedDescriptorsRow& row, std::ostream* os) { *os << row.name; }

const ClosedDescriptorsRow kClosedDescriptorsRows[] = {
    {"output_closed_file_written", {1}, {"encode", "-o", "out.txt", "in.txt"}, 0, "", kConverted},
    {"input_closed_file_written", {0}, {"encode", "-o", "out.txt", "in.txt"}, 0, "", kConverted},
    {"all_closed_file_written", {0, 1, 2}, {"encode", "-o", "out.txt", "in.txt"}, 0, "", kConverted},
    {"output_closed_is_a_write_error", {1}, {"encode", "in.txt"}, 1,
     "quillbeck: write error on standard output: Bad file descriptor\n", ""},
    {"input_closed_is_a_read_error", {0}, {"encode", "-o", "out.txt"}, 2,
     "quillbeck: standard input: read error: Bad file descriptor\n", ""},
};

class ClosedDescriptorsTest : public CommandLineTest, public ::testing::WithParamInterface<ClosedDescriptorsRow> {};

TEST_P(ClosedDescriptorsTest, OutputNeverLost) {
    if (kEmulated) GTEST_SKIP() << "under qemu-user the program file takes the lowest closed descriptor (binfmt_misc open-binary flag)";
    const ClosedDescriptorsRow& row = GetParam();
    WriteFile(folder_ / "in.txt", "a b\n");
    ProgramSetup setup;
    setup.workingDirectory = folder_;
    setup.closed = row.closed;
    const ProgramRun run = RunProgram(kProgram, row.args, setup);
    EXPECT_EQ(run.exitStatus, row.exitStatus) << run.err;
    if (std::find(row.closed.begin(), row.closed.end(), 2) == row.closed.end()) EXPECT_EQ(run.err, row.err);
    if (row.outFile.empty()) {
        EXPECT_FALSE(fs::exists(folder_ / "out.txt"));
    } else {
        EXPECT_EQ(ReadFile(folder_ / "out.txt"), row.outFile);
    }
    EXPECT_EQ(FilesInFolder().size(), row.outFile.empty() ? 1u : 2u);
}

INSTANTIATE_TEST_SUITE_P(Rows, ClosedDescriptorsTest, ::testing::ValuesIn(kClosedDescriptorsRows),
                         [](const auto& info) { return std::string(info.param.name); });

// A first word that is no command is a usage error, even where a window
// could be made: with a platform that does not exist, trying would abort.
struct UsageRow {
    const char* name;
    std::vector<std::string> args;
    std::string firstLine;
};

void PrintTo(const UsageRow& row, std::ostream* os) { *os << row.name; }

const UsageRow kUsageRows[] = {
    {"command_case", {"Encode", "in.txt"}, "quillbeck: unknown command 'Encode'; did you mean 'encode'?"},
    {"help_without_dashes", {"help"}, "quillbeck: unknown command 'help'; did you mean '--help'?"},
    {"short_version", {"-V"}, "quillbeck: unknown option '-V'; did you mean '--version'?"},
    {"slip", {"decdoe"}, "quillbeck: unknown command 'decdoe'; did you mean 'decode'?"},
    {"start_of_command", {"enc"}, "quillbeck: unknown command 'enc'; did you mean 'encode'?"},
    {"file_name", {"notes.txt"}, "quillbeck: unknown command 'notes.txt'"},
    {"dash_alone", {"-"}, "quillbeck: unknown command '-'"},
    // Suggested up to two slips away, from four letters on.
    {"two_slips", {"vresion"}, "quillbeck: unknown command 'vresion'; did you mean '--version'?"},
    {"two_letters_more", {"encodexy"}, "quillbeck: unknown command 'encodexy'; did you mean 'encode'?"},
    {"three_letters_more", {"encodexyz"}, "quillbeck: unknown command 'encodexyz'"},
    {"two_letters_less_of_four", {"ncod"}, "quillbeck: unknown command 'ncod'; did you mean 'encode'?"},
    {"short_slip_not_guessed", {"hlp"}, "quillbeck: unknown command 'hlp'"},
    {"last_letter_wrong", {"decodx"}, "quillbeck: unknown command 'decodx'; did you mean 'decode'?"},
    {"unknown_option", {"-x"}, "quillbeck: unknown option '-x'"},
    {"option_before_command", {"--quiet", "encode"},
     "quillbeck: option '--quiet' goes after the command, as in 'quillbeck encode --quiet ...'"},
    {"output_before_command", {"-o", "x", "encode"},
     "quillbeck: option '-o' goes after the command, as in 'quillbeck encode -o ...'"},
    {"word_after_window_option", {"-reverse", "encode"}, "quillbeck: unknown option '-reverse'"},
    {"value_joined_where_qt_takes_none", {"-platform=offscreen"}, "quillbeck: unknown option '-platform=offscreen'"},
    // Advice to move an option only for one that is an option of encode or
    // decode as written: after the command "-oops" would write to "ops".
    {"joined_output_not_advised", {"-oops"}, "quillbeck: unknown option '-oops'"},
    {"one_dash_quiet", {"-quiet"}, "quillbeck: unknown option '-quiet'"},
    {"one_dash_help", {"-help"}, "quillbeck: unknown option '-help'; did you mean '--help'?"},
    {"help_with_more", {"--helpme"}, "quillbeck: unknown option '--helpme'; did you mean '--help'?"},
    {"switch_with_value", {"--quiet=yes", "encode"}, "quillbeck: unknown option '--quiet=yes'"},
    {"value_option_joined_before_command", {"--threads=2", "encode"},
     "quillbeck: option '--threads=2' goes after the command, as in 'quillbeck encode --threads=2 ...'"},
    // A window option without the value it takes.
    {"platform_without_value", {"-platform"}, "quillbeck: option '-platform' needs a value"},
    {"last_option_without_value", {"-reverse", "--style", "fusion", "-title"},
     "quillbeck: option '-title' needs a value"},
};

class UsageErrorTest : public ::testing::TestWithParam<UsageRow> {};

TEST_P(UsageErrorTest, SaysWhatAndShowsUsage) {
    ProgramSetup setup;
    setup.unset = {"DISPLAY", "WAYLAND_DISPLAY"};
    setup.set = {{"QT_QPA_PLATFORM", "no-such-platform"}};
    const ProgramRun run = RunProgram(kProgram, GetParam().args, setup);
    EXPECT_EQ(run.exitStatus, 2) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), GetParam().firstLine);
    EXPECT_NE(run.err.find("\nUsage: quillbeck "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("quillbeck encode [--backslash] [-o OUT] [--threads N] [--quiet] [FILE...]\n"),
              std::string::npos);
    EXPECT_TRUE(run.err.ends_with("Try 'quillbeck --help'.\n")) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Rows, UsageErrorTest, ::testing::ValuesIn(kUsageRows),
                         [](const auto& info) { return std::string(info.param.name); });

// Without any display the window cannot open: a message, not an abort.
class NoDisplayForWindowTest : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(NoDisplayForWindowTest, SaysSoAndPointsToHelp) {
    ProgramSetup setup;
    setup.unset = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    const ProgramRun run = RunProgram(kProgram, GetParam(), setup);
    EXPECT_EQ(run.exitStatus, 2) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.starts_with("quillbeck: no display to open the window on")) << run.err;
    EXPECT_NE(run.err.find("'quillbeck --help'"), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Rows, NoDisplayForWindowTest,
                         ::testing::Values(std::vector<std::string>{}, std::vector<std::string>{"-style", "fusion"},
                                           std::vector<std::string>{"--reverse"},
                                           std::vector<std::string>{"-style=fusion", "-name", "q"}));

// Qt's own window options still reach Qt: a platform named by an option or
// by QT_QPA_PLATFORM is tried, and one that does not exist is said, where
// Qt would abort.
struct WindowRow {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> set;
};

void PrintTo(const WindowRow& row, std::ostream* os) { *os << row.name; }

class WindowOptionsTest : public ::testing::TestWithParam<WindowRow> {};

TEST_P(WindowOptionsTest, ReachTheToolkit) {
    if (!QUILLBECK_PROGRAM_HAS_WINDOW) GTEST_SKIP() << "the program is built without its window";
    ProgramSetup setup;
    setup.unset = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    setup.set = GetParam().set;
    const ProgramRun run = RunProgram(kProgram, GetParam().args, setup);
    EXPECT_EQ(run.signal, 0) << run.err;
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.err.find("\"no-such-platform\""), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("quillbeck: cannot open the window: the window system 'no-such-platform' could not be started\n"),
              std::string::npos)
        << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, WindowOptionsTest,
    ::testing::Values(WindowRow{"platform_option", {"-platform", "no-such-platform"}, {}},
                      WindowRow{"platform_option_two_dashes", {"--platform", "no-such-platform", "-reverse"}, {}},
                      WindowRow{"platform_variable", {"-style", "fusion"}, {{"QT_QPA_PLATFORM", "no-such-platform"}}},
                      WindowRow{"no_arguments", {}, {{"QT_QPA_PLATFORM", "no-such-platform"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A display that is named but not there: said before Qt starts, with
// status 1, where Qt would abort.
struct MissingDisplayRow {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> set;
    std::string reason;
};

void PrintTo(const MissingDisplayRow& row, std::ostream* os) { *os << row.name; }

class MissingDisplayTest : public ::testing::TestWithParam<MissingDisplayRow> {};

TEST_P(MissingDisplayTest, SaysSoWithoutAborting) {
    if (!QUILLBECK_PROGRAM_HAS_WINDOW) GTEST_SKIP() << "the program is built without its window";
    ProgramSetup setup;
    setup.unset = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"};
    setup.set = GetParam().set;
    const ProgramRun run = RunProgram(kProgram, GetParam().args, setup);
    EXPECT_EQ(run.signal, 0) << run.err;
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.out, "");
    // After Qt's own messages, where Qt was started.
    EXPECT_TRUE(run.err.ends_with("quillbeck: cannot open the window: " + GetParam().reason +
                                  "\nThe command line needs none: see 'quillbeck --help'.\n"))
        << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, MissingDisplayTest,
    ::testing::Values(
        MissingDisplayRow{"display_name_malformed", {}, {{"DISPLAY", ":nonexistent"}}, "no display at :nonexistent (cannot connect to it)"},
        MissingDisplayRow{"no_server_at_display", {"-style", "fusion"}, {{"DISPLAY", ":9876"}},
                          "no display at :9876 (cannot connect to it)"},
        MissingDisplayRow{"display_option", {"-display", ":nonexistent"}, {{"DISPLAY", ":9876"}},
                          "no display at :nonexistent (cannot connect to it)"},
        MissingDisplayRow{"xcb_named_without_display", {"-platform", "xcb"}, {}, "no display (DISPLAY is not set)"},
        MissingDisplayRow{"xcb_variable_without_display", {}, {{"QT_QPA_PLATFORM", "xcb"}},
                          "no display (DISPLAY is not set)"},
        MissingDisplayRow{"xcb_with_options_in_a_list", {}, {{"QT_QPA_PLATFORM", "xcb:foo=1;offscreen"}, {"DISPLAY", ":9876"}},
                          "no display at :9876 (cannot connect to it)"},
        // A Wayland session prefers Wayland: Qt is left to try it, and then
        // X, and says why neither works.
        MissingDisplayRow{"wayland_session_left_to_qt", {}, {{"DISPLAY", ":9876"}, {"XDG_SESSION_TYPE", "wayland"}},
                          "no window system could be started"},
        MissingDisplayRow{"wayland_display_left_to_qt", {"-style", "fusion"},
                          {{"DISPLAY", ":9876"}, {"WAYLAND_DISPLAY", "wayland-9876"}},
                          "no window system could be started"},
        // ... unless X is named.
        MissingDisplayRow{"xcb_named_beside_wayland", {"-platform", "xcb"},
                          {{"DISPLAY", ":9876"}, {"WAYLAND_DISPLAY", "wayland-9876"}},
                          "no display at :9876 (cannot connect to it)"}),
    [](const auto& info) { return std::string(info.param.name); });

// The window is loaded from beside the program's own file: a link to the
// program opens it as the program does, and a copy of the program alone
// says on standard error why there is no window, with a failure status.
TEST(WindowModuleTest, FoundBesideTheProgramItselfOrNamedWhenMissing) {
    if (!QUILLBECK_PROGRAM_HAS_WINDOW) GTEST_SKIP() << "the program is built without its window";
    char folderName[] = "/tmp/quillbeck-module-XXXXXX";
    const fs::path folder = ::mkdtemp(folderName);
    ProgramSetup setup;
    setup.unset = {"WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    setup.set = {{"DISPLAY", ":0"}};

    fs::create_symlink(fs::absolute(kProgram), folder / "link");
    const ProgramRun linked = RunProgram((folder / "link").string(), {"-platform", "no-such-platform"}, setup);
    EXPECT_EQ(linked.exitStatus, 1) << linked.err;
    EXPECT_NE(linked.err.find("'no-such-platform' could not be started"), std::string::npos) << linked.err;

    fs::copy_file(kProgram, folder / "quillbeck");
    const ProgramRun alone = RunProgram((folder / "quillbeck").string(), {}, setup);
    EXPECT_EQ(alone.exitStatus, 1);
    EXPECT_EQ(alone.err.rfind("quillbeck: cannot open the window: " + (folder / "quillbeck").parent_path().string(), 0),
              0u)
        << alone.err;
    EXPECT_NE(alone.err.find("quillbeck-window.so"), std::string::npos) << alone.err;
    fs::remove_all(folder);
}

// Help and version that cannot be written are an error too.
class PrintWriteErrorTest : public ::testing::TestWithParam<std::string> {};

TEST_P(PrintWriteErrorTest, FullDiskIsAnError) {
    const ProgramRun run = RunProgram("/bin/sh", {"-c", "\"$0\" " + GetParam() + " > /dev/full", kProgram});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, "quillbeck: write error on standard output: No space left on device\n");
}

INSTANTIATE_TEST_SUITE_P(Rows, PrintWriteErrorTest,
                         ::testing::Values("--help", "-h", "--version", "'encode' --help", "'decode' -h"));

// A pipe that delivers its input in pieces: each read gives what has
// arrived, cut anywhere, in a UTF-8 sequence or a CR LF. The next piece goes
// in only once the program has read the one before (the pipe is empty), so
// that every piece is a read of its own however busy the machine is.
struct PausedInputRow {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> pieces;
    std::string out;
};

void PrintTo(const PausedInputRow& row, std::ostream* os) { *os << row.name; }

class PausedInputTest : public ::testing::TestWithParam<PausedInputRow> {};

TEST_P(PausedInputTest, SameAsInOneGo) {
    const PausedInputRow& row = GetParam();
    char folderName[] = "/tmp/quillbeck-paused-XXXXXX";
    const fs::path folder = ::mkdtemp(folderName);
    int input[2];
    ASSERT_EQ(::pipe(input), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        const int out = ::open((folder / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(input[0], 0);
        ::dup2(out, 1);
        ::close(input[1]);
        std::vector<char*> argv{const_cast<char*>(kProgram.c_str())};
        for (const std::string& arg : row.args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(kProgram.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(input[0]);
    for (const std::string& piece : row.pieces) {
        ASSERT_EQ(::write(input[1], piece.data(), piece.size()), static_cast<ssize_t>(piece.size()));
        int unread = 0;
        while (::ioctl(input[1], FIONREAD, &unread) == 0 && unread > 0 && !HasEnded(child)) ::usleep(1000);
    }
    ::close(input[1]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(ReadFile(folder / "out"), row.out);
    fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PausedInputTest,
    ::testing::Values(
        PausedInputRow{"cut_in_sequence_and_crlf", {"encode"}, {"a \xE4", "\xB8\xAD\r", "\nb", "c\n", "d"},
                       "a%20%u4E2D\r\nbc\nd"},
        PausedInputRow{"cut_in_byte_order_mark", {"encode"}, {"\xEF", "\xBB", "\xBF" "x y\n"}, "x%20y\n"},
        PausedInputRow{"cut_in_escape", {"decode"}, {"%u4E", "2D%2", "0\r", "\n"}, "\xE4\xB8\xAD \r\n"},
        PausedInputRow{"line_over_several_pieces", {"encode", "--threads", "2"}, {"aa", "aa", "aa\nb", "\n"},
                       "aaaaaa\nb\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Any exception, from any thread, is a message and status 1 with OUT as it
// was. A preloaded allocator makes the conversion of a long line throw.
struct ExceptionRow {
    const char* kind;  // what the preloaded allocator throws
    std::string err;
};

void PrintTo(const ExceptionRow& row, std::ostream* os) { *os << row.kind; }

class ExceptionTest : public CommandLineTest, public ::testing::WithParamInterface<ExceptionRow> {};

TEST_P(ExceptionTest, MessageAndOutputAsItWas) {
    if (kSanitized) GTEST_SKIP() << "a preloaded allocator does not mix with AddressSanitizer's";
    WriteFile(folder_ / "out.txt", "before");
    ProgramSetup setup;
    setup.stdinBytes = "short\n" + std::string(3 << 20, 'a') + "\n";
    setup.workingDirectory = folder_;
    setup.set = {{"LD_PRELOAD", QUILLBECK_THROWING_NEW}, {"QUILLBECK_TEST_THROW", GetParam().kind}};
    const ProgramRun run = RunProgram(kProgram, {"encode", "-o", "out.txt"}, setup);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, GetParam().err);
    EXPECT_EQ(FilesInFolder(), (std::vector<std::string>{"out.txt"}));
    EXPECT_EQ(ReadFile(folder_ / "out.txt"), "before");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ExceptionTest,
    ::testing::Values(ExceptionRow{"length_error", "quillbeck: internal error: test length_error\n"},
                      ExceptionRow{"bad_alloc", "quillbeck: out of memory\n"}),
    [](const auto& info) { return std::string(info.param.kind); });

// Under a low limit on address space (ulimit -v) the program either runs,
// or says it is out of memory, or cannot start at all; it never aborts or
// writes anything else. A 16 MB line needs more than the lower limits give,
// also to the program built without its window, which maps far less.
TEST(AddressSpaceLimitTest, OutOfMemoryIsAMessage) {
    if (kSanitized) GTEST_SKIP() << "AddressSanitizer reserves more address space than any of these limits";
    if (kEmulated) GTEST_SKIP() << "qemu-user itself needs more address space than these limits (its code buffer alone 128 MiB)";
    ProgramSetup setup;
    setup.stdinBytes = std::string(16 << 20, 'x') + "\n";
    bool outOfMemorySeen = false;
    for (const rlim_t megabytes : {8, 16, 24, 32, 48, 64, 80, 96, 112, 128, 160, 192, 256, 384, 512}) {
        setup.limits = {{RLIMIT_AS, megabytes << 20}};
        const ProgramRun run = RunProgram(kProgram, {"encode"}, setup);
        SCOPED_TRACE(std::to_string(megabytes) + " MiB: " + run.err.substr(0, 300));
        EXPECT_EQ(run.signal, 0);
        if (run.exitStatus == 127) {
            // The loader could not map the libraries: the program never started.
            EXPECT_NE(run.err.find("error while loading shared libraries"), std::string::npos);
        } else if (run.exitStatus == 1) {
            EXPECT_TRUE(run.err.starts_with("quillbeck: out of memory")) << run.err;
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);
            outOfMemorySeen = true;
        } else {
            EXPECT_EQ(run.exitStatus, 0);
            EXPECT_EQ(run.err, "");
            EXPECT_EQ(run.out.size(), setup.stdinBytes.size());
        }
    }
    // The limits reach down to where the conversion itself runs out.
    EXPECT_TRUE(outOfMemorySeen);
}

}  // namespace
