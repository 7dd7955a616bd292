// How the conversion core reads UTF-8, against two well-kept decoders:
// glibc's iconv says where the input stops being valid, Qt's decoder what
// valid input holds, which the UTF-16 conversion then takes. Random inputs
// are built from the forms where decoders go wrong.
#include <gtest/gtest.h>

#include <iconv.h>

#include <QByteArrayView>
#include <QString>
#include <QStringConverter>
#include <QStringDecoder>

#include <array>
#include <cerrno>
#include <optional>
#include <random>
#include <string>

#include "utf16_text.h"
#include "conversion/conversion.h"
#include "conversion/utf8_lines.h"

namespace {

// Where iconv stops: an invalid sequence (EILSEQ) or one cut short (EINVAL).
std::optional<std::size_t> IconvInvalidAt(const std::string& bytes) {
    const iconv_t converter = ::iconv_open("UTF-16LE", "UTF-8");
    std::array<char, 4096> scratch;
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    std::optional<std::size_t> invalidAt;
    while (inLeft > 0) {
        char* out = scratch.data();
        std::size_t outLeft = scratch.size();
        if (::iconv(converter, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1)) break;
        if (errno == E2BIG) continue;
        invalidAt = static_cast<std::size_t>(in - bytes.data());
        break;
    }
    ::iconv_close(converter);
    return invalidAt;
}

std::u16string QtDecoded(const std::string& bytes) {
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    const QString text = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return text.toStdU16String();
}

void AppendCodePoint(std::string& bytes, std::uint32_t c, int length) {
    // `length` may be longer than needed: an overlong form.
    if (length == 1) {
        bytes += static_cast<char>(c);
        return;
    }
    const unsigned char leads[] = {0, 0, 0xC0, 0xE0, 0xF0};
    bytes += static_cast<char>(leads[length] | (c >> (6 * (length - 1))));
    for (int k = length - 2; k >= 0; --k) bytes += static_cast<char>(0x80 | ((c >> (6 * k)) & 0x3F));
}

std::string RandomBytes(std::mt19937& random) {
    std::string bytes;
    const int pieces = static_cast<int>(random() % 12);
    for (int i = 0; i < pieces; ++i) {
        switch (random() % 10) {
            case 0: bytes += static_cast<char>(random() % 0x80); break;
            case 1: AppendCodePoint(bytes, 0x80 + random() % 0x780, 2); break;
            case 2: AppendCodePoint(bytes, 0x800 + random() % 0xF800, 3); break;  // surrogates included
            case 3: AppendCodePoint(bytes, 0xD7F0 + random() % 0x830, 3); break;  // around the surrogates
            case 4: AppendCodePoint(bytes, 0x10000 + random() % 0x100100, 4); break;  // past U+10FFFF too
            case 5: AppendCodePoint(bytes, random() % 0x10000, 2 + static_cast<int>(random() % 3)); break;
            case 6: bytes += static_cast<char>(0x80 + random() % 0x80); break;  // stray high byte
            case 7: bytes += "abcdefghij"; break;                                // an ASCII run
            case 8: bytes += "\xE4\xB8\xAD\xE6\x96\x87"; break;
            default:
                if (!bytes.empty()) bytes.pop_back();  // cut the last sequence short
                break;
        }
    }
    return bytes;
}

// The percent encoding of one line, as the UTF-16 conversion gives it.
std::string EncodedByUtf16Path(const std::u16string& line) {
    const std::u16string encoded = conversion::EncodeLines({line}, conversion::EscapeMode::Percent)[0];
    return std::string(encoded.begin(), encoded.end());  // escape() gives ASCII
}

TEST(Utf8InputTest, AgreesWithIconvAndQt) {
    std::mt19937 random(0x0F8);
    int invalid = 0;
    for (int trial = 0; trial < 200000; ++trial) {
        std::string bytes = RandomBytes(random);
        for (char& b : bytes)
            if (b == '\n') b = ' ';  // one line
        const auto shown = [&bytes] { return test_text::Hex(std::u16string(bytes.begin(), bytes.end())); };
        conversion::ByteOutput out;
        const conversion::Utf8LinesOutcome outcome =
            conversion::ConvertUtf8Lines(bytes, conversion::Operation::EncodePercent, out);
        const std::optional<std::size_t> expected = IconvInvalidAt(bytes);
        std::optional<std::size_t> invalidAt;
        if (outcome.failure && outcome.failure->kind == conversion::Utf8Failure::Kind::InvalidUtf8)
            invalidAt = outcome.failure->byte;
        ASSERT_EQ(invalidAt, expected) << shown();
        if (expected) {
            ++invalid;
            continue;
        }
        ASSERT_EQ(out.View(), EncodedByUtf16Path(QtDecoded(bytes))) << shown();
    }
    // Both kinds of input came up often.
    EXPECT_GT(invalid, 20000);
    EXPECT_LT(invalid, 180000);
}

}  // namespace
