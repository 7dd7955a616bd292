#include "conversion/escape.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace conversion::detail {
namespace {

constexpr char16_t kHexDigits[] = u"0123456789ABCDEF";

constexpr bool LeftAlone(unsigned c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '@' || c == '*' ||
           c == '_' || c == '+' || c == '-' || c == '.' || c == '/';
}

// What escape() writes for each unit below 256, padded to four units so that
// it is stored in one go: the unit itself for the 69 units escape() leaves
// alone, "%XX" for the rest. The last entry stands for every unit from 256
// up, written as "%uXXXX"; its text is built per unit.
struct UnitEscape {
    std::array<char16_t, 4> text;
    std::size_t width;
};

constexpr std::size_t kWideEntry = 256;

constexpr std::array<UnitEscape, kWideEntry + 1> kUnitEscapes = [] {
    std::array<UnitEscape, kWideEntry + 1> table{};
    for (unsigned c = 0; c < kWideEntry; ++c) {
        if (LeftAlone(c))
            table[c] = {{static_cast<char16_t>(c), 0, 0, 0}, 1};
        else
            table[c] = {{u'%', kHexDigits[c >> 4], kHexDigits[c & 0xF], 0}, 3};
    }
    table[kWideEntry] = {{u'%', u'u', 0, 0}, 6};
    return table;
}();

// Index into kUnitEscapes; a select rather than a branch, since Chinese and
// ASCII alternate too often for a branch to predict.
constexpr std::size_t EntryOf(char16_t c) { return c < kWideEntry ? c : kWideEntry; }

// The two uppercase hex digits of every byte value.
constexpr std::array<std::array<char16_t, 2>, 256> kHexPairs = [] {
    std::array<std::array<char16_t, 2>, 256> table{};
    for (unsigned b = 0; b < 256; ++b) table[b] = {kHexDigits[b >> 4], kHexDigits[b & 0xF]};
    return table;
}();

// Every unit is stored as six; a narrower one lets the store run this far
// past its end.
constexpr std::size_t kStoreSlack = 5;

// Value of every hex digit; -1 for anything else (units from 128 up too).
constexpr std::array<std::int8_t, 128> kHexValues = [] {
    std::array<std::int8_t, 128> table{};
    for (auto& v : table) v = -1;
    for (int d = 0; d < 10; ++d) table['0' + d] = static_cast<std::int8_t>(d);
    for (int d = 0; d < 6; ++d) table['a' + d] = table['A' + d] = static_cast<std::int8_t>(10 + d);
    return table;
}();

int HexValue(char16_t c) { return c < 128 ? kHexValues[c] : -1; }

}  // namespace

std::u16string Escape(std::u16string_view text) {
    std::size_t length = 0;
    for (const char16_t c : text) length += kUnitEscapes[EntryOf(c)].width;
    if (length == text.size()) return std::u16string(text);

    std::u16string out(length + kStoreSlack, u'\0');
    char16_t* o = out.data();
    for (const char16_t c : text) {
        const UnitEscape& e = kUnitEscapes[EntryOf(c)];
        // Units 0-3: the table text; for a wide unit its "%u" and the high
        // byte's digits. Units 4-5: the low byte's digits, which a narrow
        // unit's next store overwrites.
        std::array<char16_t, 4> head = e.text;
        const auto& high = kHexPairs[c >> 8];
        const bool wide = c >= kWideEntry;
        head[2] = wide ? high[0] : head[2];
        head[3] = wide ? high[1] : head[3];
        std::memcpy(o, head.data(), sizeof head);
        std::memcpy(o + 4, kHexPairs[c & 0xFF].data(), 2 * sizeof(char16_t));
        o += e.width;
    }
    out.resize(length);
    return out;
}

std::u16string Unescape(std::u16string_view text) {
    const std::size_t firstPercent = text.find(u'%');
    if (firstPercent == std::u16string_view::npos) return std::u16string(text);

    // The result is never longer than the input.
    std::u16string out(text.size(), u'\0');
    std::memcpy(out.data(), text.data(), firstPercent * sizeof(char16_t));
    char16_t* o = out.data() + firstPercent;
    const char16_t* p = text.data() + firstPercent;
    const char16_t* const end = text.data() + text.size();
    while (p < end) {
        if (*p == u'%') {
            const std::size_t left = static_cast<std::size_t>(end - p);
            if (left >= 6 && p[1] == u'u') {
                const int a = HexValue(p[2]), b = HexValue(p[3]), c = HexValue(p[4]), d = HexValue(p[5]);
                if ((a | b | c | d) >= 0) {
                    *o++ = static_cast<char16_t>(a << 12 | b << 8 | c << 4 | d);
                    p += 6;
                    continue;
                }
            }
            if (left >= 3) {
                const int a = HexValue(p[1]), b = HexValue(p[2]);
                if ((a | b) >= 0) {
                    *o++ = static_cast<char16_t>(a << 4 | b);
                    p += 3;
                    continue;
                }
            }
        }
        *o++ = *p++;
    }
    out.resize(static_cast<std::size_t>(o - out.data()));
    return out;
}

}  // namespace conversion::detail
