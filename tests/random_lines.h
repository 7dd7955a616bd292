// Seeded random lines built from the units and groups where reading a
// string literal, escape and unescape have their hard cases.
#pragma once

#include <random>
#include <string>
#include <string_view>

namespace test_text {

// Weighted pieces, the same lines for the same seed.
class RandomLines {
public:
    // The seed fixes the whole sequence of draws, so adding, removing or reordering a Below call
    // changes the lines that follow for the same seed.
    explicit RandomLines(unsigned seed) : rng_(seed) {}

    // Joins 0 to 13 pieces, so an empty line is possible. Neighbouring pieces can combine: a lone
    // backslash escapes whatever unit the next piece starts with.
    std::u16string Next() {
        std::u16string line;
        const unsigned pieces = Below(14);
        for (unsigned k = 0; k < pieces; ++k) AppendPiece(line);
        return line;
    }

private:
    // Gives 0 to n - 1; n must not be 0, since it is the divisor.
    unsigned Below(unsigned n) { return static_cast<unsigned>(rng_() % n); }
    // 22 is ten digits plus six letters in each case, which keeps the index off the terminating
    // NUL.
    char16_t HexDigit() { return u"0123456789abcdefABCDEF"[Below(22)]; }
    void AppendHex(std::u16string& line, unsigned digits) {
        for (unsigned k = 0; k < digits; ++k) line.push_back(HexDigit());
    }

    void AppendPiece(std::u16string& line) {
        // All 32 values are about equally likely, so the number of case labels is a piece's
        // weight: a single backslash comes up 5 times in 32.
        switch (Below(32)) {
            case 0: case 1: case 2: case 3: case 4: line.push_back(u'\\'); break;
            case 5: case 6: case 7: line.push_back(static_cast<char16_t>(u'0' + Below(10))); break;
            case 8: line.push_back(Below(2) ? u'x' : u'u'); break;
            case 9: line.push_back(Below(2) ? u'{' : u'}'); break;
            case 10: line.push_back(Below(3) ? u'"' : u'\''); break;
            case 11: case 12: line.push_back(u'%'); break;
            // Start 0 with length 2 gives CR LF, start 1 with length 2 gives LF CR, and length 1
            // gives a bare CR or LF.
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
            // Zero to five digits: fewer than four may leave the group cut short, and a fifth is
            // plain text after a complete group.
            case 25: line.append(u"%u"); AppendHex(line, Below(6)); break;
            case 26: line.push_back(u'%'); AppendHex(line, Below(4)); break;
            case 27: line.append(u"\\u"); AppendHex(line, Below(6)); break;
            case 28: line.append(u"\\x"); AppendHex(line, Below(4)); break;
            // Zero to seven digits cover empty braces, leading zeros and values above 10FFFF; one
            // time in four the closing brace is left out.
            case 29: line.append(u"\\u{"); AppendHex(line, Below(8)); if (Below(4)) line.push_back(u'}'); break;
            case 30: line.push_back(u'\\'); line.push_back(static_cast<char16_t>(u'0' + Below(10))); break;
            // An escaped backslash adds two units, so it leaves unchanged whether the next piece
            // is escaped.
            default: line.append(u"\\\\"); break;
        }
    }

    std::mt19937 rng_;
};

}  // namespace test_text
