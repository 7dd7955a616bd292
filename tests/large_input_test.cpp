// Very long lines and very many lines: one result per line, and the exact
// text, with every expected result built from how the input was made.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "conversion/conversion.h"
#include "utf16_text.h"

using conversion::DecodeLines;
using conversion::EncodeLines;
using conversion::EscapeMode;
using namespace std::string_view_literals;

namespace {

std::u16string Repeat(std::u16string_view piece, std::size_t times) {
    std::u16string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) out.append(piece);
    return out;
}

// Compares long texts without printing them whole: sizes and the first
// difference with a little context.
::testing::AssertionResult SameText(std::u16string_view got, std::u16string_view expected) {
    if (got == expected) return ::testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < got.size() && at < expected.size() && got[at] == expected[at]) ++at;
    return ::testing::AssertionFailure() << "sizes " << got.size() << " and " << expected.size()
                                         << ", first difference at unit " << at << ": got "
                                         << test_text::Hex(got.substr(at, 12)) << ", expected "
                                         << test_text::Hex(expected.substr(at, 12));
}

std::u16string OnlyResult(const std::vector<std::u16string>& results) {
    EXPECT_EQ(results.size(), 1u);
    return results.empty() ? std::u16string() : results[0];
}

// A line made of `times` copies of `piece`; each copy encodes to `encoded`
// (percent mode) and decodes to `decoded`.
struct RepeatedLine {
    const char* name;
    std::u16string_view piece;
    std::size_t times;
    std::u16string_view encoded;
    std::u16string_view decoded;
};

constexpr std::size_t kTenMegabytes = 10 * 1024 * 1024;

const RepeatedLine kRepeatedLines[] = {
    // 10 MB of UTF-16 text in one line.
    {"10 MB of mixed text", u"中a %", kTenMegabytes / (4 * sizeof(char16_t)), u"%u4E2Da%20%25", u"中a %"},
    // 100,000 units of backslashes and digits.
    {"one-digit octal escapes", u"\\1", 50'000, u"%01", u"\x01"},
    {"two-digit octal escapes", u"\\41", 33'334, u"%21", u"!"},
    {"three-digit octal escapes", u"\\101", 25'000, u"A", u"A"},
    {"escaped backslashes", u"\\\\", 50'000, u"%5C", u"\\"},
    {"NUL before a digit", u"\\08", 33'334, u"%008", u"\0" u"8"sv},
    {"hex escapes that spell %41", u"\\x25\\x34\\x31", 8'334, u"%2541", u"A"},
    {"unicode escapes", u"\\u4E2D", 16'667, u"%u4E2D", u"中"},
};

TEST(LargeInputTest, LongLinesGiveExactText) {
    for (const auto& c : kRepeatedLines) {
        SCOPED_TRACE(c.name);
        const std::u16string line = Repeat(c.piece, c.times);
        const std::u16string percent = OnlyResult(EncodeLines({line}, EscapeMode::Percent));
        EXPECT_TRUE(SameText(percent, Repeat(c.encoded, c.times)));

        std::u16string backslashPiece(c.encoded);
        for (char16_t& u : backslashPiece)
            if (u == u'%') u = u'\\';
        EXPECT_TRUE(SameText(OnlyResult(EncodeLines({line}, EscapeMode::Backslash)), Repeat(backslashPiece, c.times)));

        EXPECT_TRUE(SameText(OnlyResult(DecodeLines({line})), Repeat(c.decoded, c.times)));
    }
}

TEST(LargeInputTest, LongLineRoundTripsThroughPercentMode) {
    const std::u16string line = Repeat(u"\u00e9\U0001F600 x/", kTenMegabytes / (6 * sizeof(char16_t)));
    const auto back = DecodeLines(EncodeLines({line}, EscapeMode::Percent));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_TRUE(SameText(back[0], line));
}

// One unit at the very end decides whether the whole line is a literal.
TEST(LargeInputTest, LongLinesThatFailTheLiteralAtTheEnd) {
    const std::u16string oddBackslashes(100'001, u'\\');
    const std::u16string quoteAtEnd = Repeat(u"ab", kTenMegabytes / 4) + u"\"";
    const std::u16string lineFeedAtEnd = Repeat(u"ab", kTenMegabytes / 4) + u"\n";
    for (const std::u16string* line : {&oddBackslashes, &quoteAtEnd, &lineFeedAtEnd}) {
        SCOPED_TRACE(line->size());
        EXPECT_EQ(OnlyResult(EncodeLines({*line}, EscapeMode::Percent)), u"");
        EXPECT_EQ(OnlyResult(DecodeLines({*line})), u"");
    }
}

// A million lines: every thousandth holds a bare quote and gives the empty
// text, every thousandth (offset by 500) is empty; the rest convert.
TEST(LargeInputTest, MillionLinesOneResultEach) {
    constexpr std::size_t kLines = 1'000'000;
    std::vector<std::u16string> lines(kLines), percent(kLines), backslash(kLines), plain(kLines);
    for (std::size_t i = 0; i < kLines; ++i) {
        std::u16string number;
        for (const char c : std::to_string(i)) number.push_back(static_cast<char16_t>(c));
        if (i % 1000 == 0) {
            lines[i] = number + u"\"";
        } else if (i % 1000 != 500) {
            lines[i] = u"L" + number + u" 中";
            percent[i] = u"L" + number + u"%20%u4E2D";
            backslash[i] = u"L" + number + u"\\20\\u4E2D";
            plain[i] = lines[i];
        }
    }

    const auto encoded = EncodeLines(lines, EscapeMode::Percent);
    ASSERT_EQ(encoded.size(), kLines);
    const auto encodedBackslash = EncodeLines(lines, EscapeMode::Backslash);
    ASSERT_EQ(encodedBackslash.size(), kLines);
    const auto decoded = DecodeLines(encoded);
    ASSERT_EQ(decoded.size(), kLines);
    for (std::size_t i = 0; i < kLines; ++i) {
        ASSERT_EQ(encoded[i], percent[i]) << "line " << i;
        ASSERT_EQ(encodedBackslash[i], backslash[i]) << "line " << i;
        ASSERT_EQ(decoded[i], plain[i]) << "line " << i;
    }
}

}  // namespace
