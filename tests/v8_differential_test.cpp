// Compares EncodeLines (both modes) and DecodeLines with V8: tests/v8_oracle.js
// runs the same scripts in node, one fresh vm context per script.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "conversion/conversion.h"
#include "random_lines.h"
#include "utf16_text.h"

#ifndef QUILLBECK_NODE
#define QUILLBECK_NODE ""
#endif
#ifndef QUILLBECK_V8_ORACLE
#error "QUILLBECK_V8_ORACLE must name tests/v8_oracle.js"
#endif
#ifndef QUILLBECK_DIFFERENTIAL_LINES
#define QUILLBECK_DIFFERENTIAL_LINES 100000
#endif

using namespace std::string_literals;

namespace {

constexpr int kSkipExitCode = 77;
constexpr int kRandomChunks = 4;

struct Results {
    std::vector<std::u16string> percent, backslash, decode;
};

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

Results RunV8(const std::vector<std::u16string>& lines) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path();
    const std::string stem = "quillbeck-v8-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::string safeStem;
    for (char c : stem) safeStem += std::isalnum(static_cast<unsigned char>(c)) ? c : '-';
    const fs::path in = dir / (safeStem + ".json");
    const fs::path out = dir / (safeStem + ".out");
    std::ofstream(in, std::ios::binary) << ToJson(lines);

    const std::string command = ShellQuote(QUILLBECK_NODE) + " " + ShellQuote(QUILLBECK_V8_ORACLE) + " < " +
                                ShellQuote(in.string()) + " > " + ShellQuote(out.string());
    const int status = std::system(command.c_str());
    Results results;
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
    const Results v8 = RunV8(lines);
    ASSERT_EQ(v8.percent.size(), lines.size());
    const Results ours{conversion::EncodeLines(lines, conversion::EscapeMode::Percent),
                       conversion::EncodeLines(lines, conversion::EscapeMode::Backslash),
                       conversion::DecodeLines(lines)};
    ASSERT_EQ(ours.percent.size(), lines.size());
    ASSERT_EQ(ours.backslash.size(), lines.size());
    ASSERT_EQ(ours.decode.size(), lines.size());

    int mismatches = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const bool same = ours.percent[i] == v8.percent[i] && ours.backslash[i] == v8.backslash[i] &&
                          ours.decode[i] == v8.decode[i];
        if (same) continue;
        if (++mismatches <= 10) {
            using test_text::Hex;
            ADD_FAILURE() << "line " << i << " " << Hex(lines[i]) << "\n  percent   ours " << Hex(ours.percent[i])
                          << " v8 " << Hex(v8.percent[i]) << "\n  backslash ours " << Hex(ours.backslash[i]) << " v8 "
                          << Hex(v8.backslash[i]) << "\n  decode    ours " << Hex(ours.decode[i]) << " v8 "
                          << Hex(v8.decode[i]);
        }
    }
    EXPECT_EQ(mismatches, 0) << "of " << lines.size() << " lines";
}

TEST(V8DifferentialTest, TrickyLines) {
    const std::vector<std::u16string> lines = {
        u"中文", u"钓鱼岛是中国固有领土，又称作钓鱼山、钓屿、钓台或者是钓鱼台岛。", u"AZaz09@*_+-./", u" %(", u"",
        u"\\t", u"\\b\\n\\v\\f\\r\\'\\\\", u"\\\\\\\"", u"\\\\\"", u"a\"b", u"\\", u"\\\\\\", u"a\\\\",
        u"a\rb", u"a\nb", u"\r", u"\n", u"\r\n", u"\\\r\n", u"\\\r", u"\\\n", u"\\\n\r", u"\\\u2028", u"\\\u2029",
        u"\u2028", u"\u2029", u"\u200E\uFEFF\u00AD", u"\\x41", u"\\x4", u"\\x4G", u"\\xG1", u"\\x", u"\\u4E2D",
        u"\\u4e2d", u"\\u12", u"\\u", u"\\u{", u"\\u{}", u"\\u{41}", u"\\u{1F600}", u"\\u{10FFFF}", u"\\u{110000}",
        u"\\u{00000000000041}", u"\\u{D800}", u"\\u{DC00}\\u{D800}", u"\\u{41", u"\\u{4 1}", u"\\U0041",
        u"\\0", u"\\00", u"\\000", u"\\0000", u"\\08", u"\\09", u"\\1", u"\\18", u"\\28", u"\\38", u"\\48",
        u"\\78", u"\\8", u"\\9", u"\\88", u"\\20", u"\\201", u"\\2C", u"\\A0", u"\\377", u"\\400", u"\\777",
        u"\\3777", u"\\41", u"%41", u"%u4E2D", u"%u4e2d", u"%U4E2D", u"%ZZ", u"%", u"abc%", u"%4", u"%u12",
        u"%u123", u"%uD800", u"%uDC00%uD800", u"%0D%0A", u"%00", u"%%41", u"%u%41", u"\\x25\\x34\\x31",
        u"\\u0025u4E2D", u"\xD800", u"\xDC00", u"\xD83D\xDE00", u"\\\xD800", u"\\\xD83D\xDE00", u"\\\xDC00",
        std::u16string(1, u'\0'), u"\\\0"s, u"\\q\\a\\z\\%\\{", u"\\'\\\"", u"'", u"{}", u"\u3000\u00A0\t\v\f",
    };
    ExpectSameAsV8(lines);
}

class V8RandomLinesTest : public ::testing::TestWithParam<int> {};

TEST_P(V8RandomLinesTest, SeededRandomLines) {
    const int chunk = GetParam();
    const int perChunk = (QUILLBECK_DIFFERENTIAL_LINES + kRandomChunks - 1) / kRandomChunks;
    test_text::RandomLines random(0x5eed0000u + static_cast<unsigned>(chunk));
    std::vector<std::u16string> lines;
    lines.reserve(static_cast<std::size_t>(perChunk));
    for (int i = 0; i < perChunk; ++i) lines.push_back(random.Next());
    ExpectSameAsV8(lines);
}

INSTANTIATE_TEST_SUITE_P(Chunks, V8RandomLinesTest, ::testing::Range(0, kRandomChunks));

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
