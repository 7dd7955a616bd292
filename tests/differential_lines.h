// The lines that the differential tests convert, and how they compare the
// core's results with another implementation's: V8 through node, or the
// plain reference in tests/reference/.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversion/conversion.h"
#include "random_lines.h"
#include "utf16_text.h"

namespace differential {

using namespace std::string_literals;

// The three results of every line: both encodings and the decoding.
struct Results {
    std::vector<std::u16string> percent, backslash, decode;
};

inline Results CoreResults(const std::vector<std::u16string>& lines) {
    return {conversion::EncodeLines(lines, conversion::EscapeMode::Percent),
            conversion::EncodeLines(lines, conversion::EscapeMode::Backslash), conversion::DecodeLines(lines)};
}

// Compares the core with `other` (named `otherName` in failures) line by
// line, reporting the first ten lines that differ.
inline void ExpectCoreMatches(const std::vector<std::u16string>& lines, const Results& other, const char* otherName) {
    ASSERT_EQ(other.percent.size(), lines.size());
    ASSERT_EQ(other.backslash.size(), lines.size());
    ASSERT_EQ(other.decode.size(), lines.size());
    const Results ours = CoreResults(lines);
    ASSERT_EQ(ours.percent.size(), lines.size());
    ASSERT_EQ(ours.backslash.size(), lines.size());
    ASSERT_EQ(ours.decode.size(), lines.size());

    int mismatches = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const bool same = ours.percent[i] == other.percent[i] && ours.backslash[i] == other.backslash[i] &&
                          ours.decode[i] == other.decode[i];
        if (same) continue;
        if (++mismatches <= 10) {
            using test_text::Hex;
            ADD_FAILURE() << "line " << i << " " << Hex(lines[i]) << "\n  percent   ours " << Hex(ours.percent[i])
                          << " " << otherName << " " << Hex(other.percent[i]) << "\n  backslash ours "
                          << Hex(ours.backslash[i]) << " " << otherName << " " << Hex(other.backslash[i])
                          << "\n  decode    ours " << Hex(ours.decode[i]) << " " << otherName << " "
                          << Hex(other.decode[i]);
        }
    }
    EXPECT_EQ(mismatches, 0) << "of " << lines.size() << " lines";
}

// Lines at the edges of the literal grammar, escape() and unescape().
inline std::vector<std::u16string> TrickyLines() {
    return {
        u"中文", u"钓鱼岛是中国固有领土，又称作钓鱼山、钓屿、钓台或者是钓鱼台岛。", u"AZaz09@*_+-./", u" %(", u"",
        u"\\t", u"\\b\\n\\v\\f\\r\\'\\\\", u"\\\\\\\"", u"\\\\\"", u"a\"b", u"\\", u"\\\\\\", u"a\\\\",
        u"a\rb", u"a\nb", u"\r", u"\n", u"\r\n", u"\\\r\n", u"\\\r", u"\\\n", u"\\\n\r", u"\\\u2028", u"\\\u2029",
        u"\u2028", u"\u2029", u"\u200E\uFEFF\u00AD", u"\\x41", u"\\x4", u"\\x4G", u"\\xG1", u"\\x", u"\\u4E2D",
        u"\\u4e2d", u"\\u12", u"\\u", u"\\u{", u"\\u{}", u"\\u{41}", u"\\u{1F600}", u"\\u{10FFFF}", u"\\u{110000}",
        u"\\u{FFFF}", u"\\u{0FFFF}", u"\\u{10000}",
        u"\\u{00000000000041}", u"\\u{D800}", u"\\u{DC00}\\u{D800}", u"\\u{41", u"\\u{4 1}", u"\\U0041",
        u"\\0", u"\\00", u"\\000", u"\\0000", u"\\08", u"\\09", u"\\1", u"\\18", u"\\28", u"\\38", u"\\48",
        u"\\78", u"\\8", u"\\9", u"\\88", u"\\20", u"\\201", u"\\2C", u"\\A0", u"\\377", u"\\400", u"\\777",
        u"\\3777", u"\\41", u"%41", u"%u4E2D", u"%u4e2d", u"%U4E2D", u"%ZZ", u"%", u"abc%", u"%4", u"%u12",
        u"%u123", u"%uD800", u"%uDC00%uD800", u"%0D%0A", u"%00", u"%%41", u"%u%41", u"\\x25\\x34\\x31",
        u"\\u0025u4E2D", u"\xD800", u"\xDC00", u"\xD83D\xDE00", u"\\\xD800", u"\\\xD83D\xDE00", u"\\\xDC00",
        std::u16string(1, u'\0'), u"\\\0"s, u"\\q\\a\\z\\%\\{", u"\\'\\\"", u"'", u"{}", u"\u3000\u00A0\t\v\f",
        u"\\xaf\\xFA\\uaBcD\\u{aF}", u"\\x0g\\x`0", u"%af%Fa%uaBcD%u`0",
    };
}

// The random lines are made in this many chunks, each from its own seed.
inline constexpr int kRandomChunks = 4;

// Chunk `chunk` of `totalLines` seeded random lines: the same lines on every
// machine and in every test that asks for them.
inline std::vector<std::u16string> RandomChunk(int chunk, int totalLines) {
    const int perChunk = (totalLines + kRandomChunks - 1) / kRandomChunks;
    test_text::RandomLines random(0x5eed0000u + static_cast<unsigned>(chunk));
    std::vector<std::u16string> lines;
    lines.reserve(static_cast<std::size_t>(perChunk));
    for (int i = 0; i < perChunk; ++i) lines.push_back(random.Next());
    return lines;
}

}  // namespace differential
