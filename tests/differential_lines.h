// The lines that the differential tests convert, and how they compare the
// core's results with another implementation's: V8 through node, or the
// plain reference in tests/reference/.
#pragma once

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "conversion/conversion.h"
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
    };
}

// Weighted pieces: the units and groups where literal reading, escape and
// unescape have their hard cases.
class RandomLines {
public:
    explicit RandomLines(unsigned seed) : rng_(seed) {}

    std::u16string Next() {
        std::u16string line;
        const unsigned pieces = Below(14);
        for (unsigned k = 0; k < pieces; ++k) AppendPiece(line);
        return line;
    }

private:
    unsigned Below(unsigned n) { return static_cast<unsigned>(rng_() % n); }
    char16_t HexDigit() { return u"0123456789abcdefABCDEF"[Below(22)]; }
    void AppendHex(std::u16string& line, unsigned digits) {
        for (unsigned k = 0; k < digits; ++k) line.push_back(HexDigit());
    }

    void AppendPiece(std::u16string& line) {
        switch (Below(32)) {
            case 0: case 1: case 2: case 3: case 4: line.push_back(u'\\'); break;
            case 5: case 6: case 7: line.push_back(static_cast<char16_t>(u'0' + Below(10))); break;
            case 8: line.push_back(Below(2) ? u'x' : u'u'); break;
            case 9: line.push_back(Below(2) ? u'{' : u'}'); break;
            case 10: line.push_back(Below(3) ? u'"' : u'\''); break;
            case 11: case 12: line.push_back(u'%'); break;
            case 13: line.append(std::u16string_view(u"\r\n\r\n", 4).substr(Below(3), 1 + Below(2))); break;
            case 14: line.push_back(Below(2) ? u'\u2028' : u'\u2029'); break;
            case 15: line.push_back(static_cast<char16_t>(0xD800 + Below(0x800))); break;  // lone surrogate
            case 16: line.push_back(static_cast<char16_t>(0xD800 + Below(0x400)));          // pair
                     line.push_back(static_cast<char16_t>(0xDC00 + Below(0x400))); break;
            case 17: case 18: line.push_back(static_cast<char16_t>(0x4E00 + Below(0x5200))); break;  // CJK
            case 19: line.push_back(HexDigit()); break;
            case 20: line.push_back(u"btnvfrUq"[Below(8)]); break;
            case 21: case 22: line.push_back(static_cast<char16_t>(0x20 + Below(0x5F))); break;  // printable ASCII
            case 23: line.push_back(static_cast<char16_t>(Below(0x100))); break;               // Latin-1, controls
            case 24: line.push_back(u"\u200E\uFEFF\u00AD\u0000\u3000"[Below(5)]); break;
            case 25: line.append(u"%u"); AppendHex(line, Below(6)); break;
            case 26: line.push_back(u'%'); AppendHex(line, Below(4)); break;
            case 27: line.append(u"\\u"); AppendHex(line, Below(6)); break;
            case 28: line.append(u"\\x"); AppendHex(line, Below(4)); break;
            case 29: line.append(u"\\u{"); AppendHex(line, Below(8)); if (Below(4)) line.push_back(u'}'); break;
            case 30: line.push_back(u'\\'); line.push_back(static_cast<char16_t>(u'0' + Below(10))); break;
            default: line.append(u"\\\\"); break;
        }
    }

    std::mt19937 rng_;
};

// The random lines are made in this many chunks, each from its own seed.
inline constexpr int kRandomChunks = 4;

// Chunk `chunk` of `totalLines` seeded random lines: the same lines on every
// machine and in every test that asks for them.
inline std::vector<std::u16string> RandomChunk(int chunk, int totalLines) {
    const int perChunk = (totalLines + kRandomChunks - 1) / kRandomChunks;
    RandomLines random(0x5eed0000u + static_cast<unsigned>(chunk));
    std::vector<std::u16string> lines;
    lines.reserve(static_cast<std::size_t>(perChunk));
    for (int i = 0; i < perChunk; ++i) lines.push_back(random.Next());
    return lines;
}

}  // namespace differential
