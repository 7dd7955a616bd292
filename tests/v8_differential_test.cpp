// Compares EncodeLines (both modes) and DecodeLines with V8: tests/v8_oracle.js
// runs the same scripts in node, one fresh vm context per script.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "differential_lines.h"

#ifndef QUILLBECK_NODE
#define QUILLBECK_NODE ""
#endif
#ifndef QUILLBECK_V8_ORACLE
#error "QUILLBECK_V8_ORACLE must name tests/v8_oracle.js"
#endif
#ifndef QUILLBECK_DIFFERENTIAL_LINES
#define QUILLBECK_DIFFERENTIAL_LINES 100000
#endif

namespace {

constexpr int kSkipExitCode = 77;

std::string ShellQuote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

bool NodeWorks() {
    const std::string node = QUILLBECK_NODE;
    if (node.empty()) return false;
    return std::system((ShellQuote(node) + " -e 0 >/dev/null 2>&1").c_str()) == 0;
}

// Every unit as \uXXXX, so lone surrogates reach node intact.
std::string ToJson(const std::vector<std::u16string>& lines) {
    std::string json = "[";
    char buf[8];
    for (std::size_t i = 0; i < lines.size(); ++i) {
        json += i ? ",\"" : "\"";
        for (const char16_t c : lines[i]) {
            std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
            json += buf;
        }
        json += '"';
    }
    return json + "]";
}

std::u16string FromHex(const std::string& field) {
    std::u16string text;
    for (std::size_t i = 0; i + 4 <= field.size(); i += 4)
        text.push_back(static_cast<char16_t>(std::stoul(field.substr(i, 4), nullptr, 16)));
    return text;
}

differential::Results RunV8(const std::vector<std::u16string>& lines) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path();
    // The process id keeps apart the files of the normal and the portable
    // test, which ctest -j runs at the same time under the same test names.
    const std::string stem = "quillbeck-v8-" + std::to_string(::getpid()) + "-" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::string safeStem;
    for (char c : stem) safeStem += std::isalnum(static_cast<unsigned char>(c)) ? c : '-';
    const fs::path in = dir / (safeStem + ".json");
    const fs::path out = dir / (safeStem + ".out");
    std::ofstream(in, std::ios::binary) << ToJson(lines);

    const std::string command = ShellQuote(QUILLBECK_NODE) + " " + ShellQuote(QUILLBECK_V8_ORACLE) + " < " +
                                ShellQuote(in.string()) + " > " + ShellQuote(out.string());
    const int status = std::system(command.c_str());
    differential::Results results;
    std::ifstream output(out, std::ios::binary);
    std::string row;
    while (status == 0 && std::getline(output, row)) {
        std::stringstream fields(row);
        std::string percent, backslash, decode;
        std::getline(fields, percent, ',');
        std::getline(fields, backslash, ',');
        std::getline(fields, decode, ',');
        results.percent.push_back(FromHex(percent));
        results.backslash.push_back(FromHex(backslash));
        results.decode.push_back(FromHex(decode));
    }
    fs::remove(in);
    fs::remove(out);
    EXPECT_EQ(status, 0) << "node failed: " << command;
    return results;
}

void ExpectSameAsV8(const std::vector<std::u16string>& lines) {
    differential::ExpectCoreMatches(lines, RunV8(lines), "v8");
}

TEST(V8DifferentialTest, TrickyLines) { ExpectSameAsV8(differential::TrickyLines()); }

class V8RandomLinesTest : public ::testing::TestWithParam<int> {};

TEST_P(V8RandomLinesTest, SeededRandomLines) {
    ExpectSameAsV8(differential::RandomChunk(GetParam(), QUILLBECK_DIFFERENTIAL_LINES));
}

INSTANTIATE_TEST_SUITE_P(Chunks, V8RandomLinesTest, ::testing::Range(0, differential::kRandomChunks));

}  // namespace

// Without node there is nothing to compare with: report the test as skipped
// (exit code 77) rather than passed.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!GTEST_FLAG_GET(list_tests) && !NodeWorks()) {
        std::fprintf(stderr, "node not found: skipping the V8 differential test\n");
        return kSkipExitCode;
    }
    return RUN_ALL_TESTS();
}
