// The command line's output equals EncodeLines/DecodeLines line for line on
// seeded random lines, on one and two threads, with chunks cut anywhere: in
// a CR LF, in a UTF-8 sequence, in lines longer than a chunk; with every
// UTF-8 kernel the processor has, the others reported skipped.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "conversion/conversion.h"
#include "conversion/kernels/kernel.h"
#include "kernel_under_test.h"
#include "random_lines.h"
#include "run_program.h"
#include "stream_conversion.h"
#include "utf8_text.h"

#ifndef QUILLBECK_PROGRAM
#error "QUILLBECK_PROGRAM must name the program to run"
#endif

namespace {

namespace fs = std::filesystem;
using conversion::Operation;

struct Conversion {
    const char* name;
    Operation operation;
    std::vector<std::string> args;
};

const Conversion kConversions[] = {
    {"encode", Operation::EncodePercent, {"encode", "--quiet"}},
    {"encode_backslash", Operation::EncodeBackslash, {"encode", "--backslash", "--quiet"}},
    {"decode", Operation::Decode, {"decode", "--quiet"}},
};

void PrintTo(const Conversion& conversion, std::ostream* os) { *os << conversion.name; }

std::vector<std::u16string> Convert(const Conversion& conversion, const std::vector<std::u16string>& lines) {
    return conversion.operation == Operation::Decode
               ? conversion::DecodeLines(lines)
               : conversion::EncodeLines(lines, conversion::EscapeModeOf(conversion.operation));
}

bool HasLineBreak(std::u16string_view line) { return line.find_first_of(u"\r\n") != std::u16string_view::npos; }

// UTF-8 cannot hold a lone surrogate.
bool HasLoneSurrogate(std::u16string_view text) { return test_text::ToUtf8(text).firstLoneSurrogateAt.has_value(); }

// Random lines that UTF-8 holds and that hold no line break, ended by LF or
// CR LF at random, the last one now and then by nothing; a few lines are
// long. `input` and `expected` are the file and the output it must give.
void MakeCase(const Conversion& conversion, unsigned seed, std::size_t count, std::string& input,
              std::string& expected) {
    test_text::RandomLines random(seed);
    std::mt19937 choose(seed);
    std::vector<std::u16string> lines;
    while (lines.size() < count) {
        std::u16string line = random.Next();
        if (choose() % 50 == 0) {
            for (int k = 0; k < 40; ++k) line += random.Next();
        }
        if (HasLineBreak(line) || HasLoneSurrogate(line)) continue;
        lines.push_back(std::move(line));
    }
    std::vector<std::u16string> results = Convert(conversion, lines);
    // A decoded lone surrogate is an error, tested on its own; keep the rest.
    for (std::size_t i = results.size(); i-- > 0;) {
        if (HasLoneSurrogate(results[i])) {
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
            results.erase(results.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    input.clear();
    expected.clear();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const bool last = i + 1 == lines.size();
        const char* end = last && seed % 2 == 0 ? "" : (choose() % 3 == 0 ? "\r\n" : "\n");
        input += test_text::ToUtf8(lines[i]).bytes + end;
        expected += test_text::ToUtf8(results[i]).bytes + end;
    }
}

class TempFolder {
public:
    TempFolder() {
        char name[] = "/tmp/quillbeck-stream-XXXXXX";
        path_ = ::mkdtemp(name);
    }
    ~TempFolder() { fs::remove_all(path_); }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

struct ChunkCase {
    std::size_t chunkBytes;
    int threads;
};

void PrintTo(const ChunkCase& chunks, std::ostream* os) {
    *os << chunks.chunkBytes << "-byte chunks on " << chunks.threads << " threads";
}

std::string ChunkCaseName(const ::testing::TestParamInfo<std::tuple<std::string_view, Conversion, ChunkCase>>& info) {
    const auto& [kernel, conversion, chunks] = info.param;
    return std::string(kernel) + "_" + conversion.name + "_chunk" + std::to_string(chunks.chunkBytes) + "_threads" +
           std::to_string(chunks.threads);
}

std::string ThreadsCaseName(const ::testing::TestParamInfo<std::tuple<std::string_view, Conversion, int>>& info) {
    const auto& [kernel, conversion, threads] = info.param;
    return std::string(kernel) + "_" + conversion.name + "_threads" + std::to_string(threads);
}

class StreamChunksTest : public ::testing::TestWithParam<std::tuple<std::string_view, Conversion, ChunkCase>> {};

// Small chunks, so that every kind of cut comes up many times.
TEST_P(StreamChunksTest, SameAsTheCoreLineForLine) {
    const auto& [kernelName, conversion, chunks] = GetParam();
    if (const std::string why = kernel_under_test::WhyNotRun(kernelName); !why.empty()) GTEST_SKIP() << why;
    const conversion::kernels::Utf8Kernel* const kernel = conversion::kernels::FindKernel(kernelName);
    TempFolder folder;
    for (unsigned seed = 1; seed <= 4; ++seed) {
        std::string input, expected;
        MakeCase(conversion, 0xC11u * seed + static_cast<unsigned>(chunks.chunkBytes), 1500, input, expected);
        test_cli::WriteFile(folder.Path() / "in.txt", input);
        const int out = ::open((folder.Path() / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(out, 0);
        cli::StreamSettings settings;
        settings.operation = conversion.operation;
        settings.threads = chunks.threads;
        settings.chunkBytes = chunks.chunkBytes;
        settings.kernel = kernel;
        const cli::StreamOutcome outcome =
            cli::ConvertStreams({(folder.Path() / "in.txt").string()}, out, "out.txt", settings);
        ::close(out);
        EXPECT_EQ(outcome.exitStatus, 0) << outcome.error;
        const std::string output = test_cli::ReadFile(folder.Path() / "out.txt");
        ASSERT_EQ(output.size(), expected.size()) << "seed " << seed;
        EXPECT_TRUE(output == expected) << "seed " << seed << ": first difference at byte "
                                        << std::mismatch(output.begin(), output.end(), expected.begin()).first -
                                               output.begin();
    }
}

INSTANTIATE_TEST_SUITE_P(Cuts, StreamChunksTest,
                         ::testing::Combine(::testing::ValuesIn(conversion::kernels::KernelNames()),
                                            ::testing::ValuesIn(kConversions),
                                            ::testing::Values(ChunkCase{1, 1}, ChunkCase{1, 2}, ChunkCase{7, 2},
                                                              ChunkCase{64, 1}, ChunkCase{64, 2},
                                                              ChunkCase{4096, 2})),
                         ChunkCaseName);

// The program itself, on enough lines for several chunks of its own size,
// told which kernel to use as a user would tell it.
class ProgramPropertyTest : public ::testing::TestWithParam<std::tuple<std::string_view, Conversion, int>> {};

TEST_P(ProgramPropertyTest, SameAsTheCoreLineForLine) {
    const auto& [kernelName, conversion, threads] = GetParam();
    if (const std::string why = kernel_under_test::WhyNotRun(kernelName); !why.empty()) GTEST_SKIP() << why;
    std::string input, expected;
    MakeCase(conversion, 0xF11E, 60000, input, expected);
    ASSERT_GT(input.size(), 2 * cli::kDefaultChunkBytes);
    test_cli::ProgramSetup setup;
    setup.stdinBytes = input;
    setup.set = {{"QUILLBECK_KERNEL", std::string(kernelName)}};
    std::vector<std::string> args = conversion.args;
    args.insert(args.end(), {"--threads", std::to_string(threads)});
    const test_cli::ProgramRun run = test_cli::RunProgram(QUILLBECK_PROGRAM, args, setup);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    ASSERT_EQ(run.out.size(), expected.size());
    EXPECT_TRUE(run.out == expected);
}

INSTANTIATE_TEST_SUITE_P(Threads, ProgramPropertyTest,
                         ::testing::Combine(::testing::ValuesIn(conversion::kernels::KernelNames()),
                                            ::testing::ValuesIn(kConversions), ::testing::Values(1, 2)),
                         ThreadsCaseName);

}  // namespace
