// -o with a name of a descriptor (/dev/stderr, /dev/fd/N) writes through the
// descriptor the shell opened, where it stands (after what `>>` keeps),
// instead of replacing the file behind it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "run_program.h"

namespace {

namespace fs = std::filesystem;
using test_cli::ProgramRun;
using test_cli::ProgramSetup;
using test_cli::ReadFile;
using test_cli::RunProgram;
using test_cli::WriteFile;

const std::string kProgram = QUILLBECK_PROGRAM;
const std::string kConverted = "a%20b\n";

struct DescriptorRow {
    const char* name;
    std::string out;          // the -o name
    std::string redirection;  // the shell's, of f.txt, which holds "pre\n" first
    int exitStatus;
    std::string fileAfter;    // f.txt afterwards
    std::string errContains;  // empty: nothing on standard error (unless written there)
};

void PrintTo(const DescriptorRow& row, std::ostream* os) { *os << row.name; }

const DescriptorRow kRows[] = {
    {"stderr_appended", "/dev/stderr", "2>>f.txt", 0, "pre\n" + kConverted, ""},
    {"fd_2_appended", "/dev/fd/2", "2>>f.txt", 0, "pre\n" + kConverted, ""},
    {"fd_3_appended", "/dev/fd/3", "3>>f.txt", 0, "pre\n" + kConverted, ""},
    {"fd_9_appended", "/dev/fd/9", "9>>f.txt", 0, "pre\n" + kConverted, ""},
    {"fd_10_truncated_by_the_shell", "/dev/fd/10", "10>f.txt", 0, kConverted, ""},
    {"stdout_appended", "/dev/stdout", ">>f.txt", 0, "pre\n" + kConverted, ""},
    {"fd_closed", "/dev/fd/7", "7>&-", 2, "pre\n", "quillbeck: /dev/fd/7: Bad file descriptor\n"},
    {"fd_read_only", "/dev/fd/3", "3<f.txt", 2, "pre\n", "quillbeck: /dev/fd/3: Bad file descriptor\n"},
    // Closed at start: /dev/null holds its place, which must not swallow
    // the output.
    {"stdout_closed", "/dev/stdout", ">&-", 2, "pre\n", "quillbeck: /dev/stdout: Bad file descriptor\n"},
    // Not a descriptor's name: the folder, or a file of that name.
    {"fd_folder", "/dev/fd/", "", 2, "pre\n", "quillbeck: /dev/fd/: Is a directory\n"},
    // Not a descriptor's name: a file of that name in the folder.
    {"fd_name_with_more", "/dev/fd/3x", "3>>f.txt", 2, "pre\n", "/dev/fd/3x"},
};

class DescriptorOutputTest : public ::testing::TestWithParam<DescriptorRow> {};

TEST_P(DescriptorOutputTest, WritesThroughTheDescriptor) {
    const DescriptorRow& row = GetParam();
    char name[] = "/tmp/quillbeck-fd-XXXXXX";
    const fs::path folder = ::mkdtemp(name);
    WriteFile(folder / "f.txt", "pre\n");
    ProgramSetup setup;
    setup.workingDirectory = folder;
    setup.stdinBytes = "a b\n";
    // The shell opens the descriptor; the program's own standard error
    // goes to the runner's file unless the row redirects it.
    const ProgramRun run = RunProgram(
        "/bin/bash", {"-c", "exec \"$0\" encode -o " + row.out + " " + row.redirection, kProgram}, setup);
    EXPECT_EQ(run.exitStatus, row.exitStatus) << run.err;
    EXPECT_EQ(ReadFile(folder / "f.txt"), row.fileAfter);
    EXPECT_EQ(run.out, "");
    if (row.errContains.empty()) {
        EXPECT_EQ(run.err, "");
    } else {
        EXPECT_NE(run.err.find(row.errContains), std::string::npos) << run.err;
    }
    // Nothing else made in the folder: no temporary file, no file named
    // after the descriptor.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Rows, DescriptorOutputTest, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
