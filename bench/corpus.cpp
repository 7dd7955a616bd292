/*
 * Builds pseudo-random UTF-16 lines from a Chinese sentence and a short word list. ForEachLine
 * seeds a generator, joins pieces from the given append function into a line and hands it to a
 * callback; MakeLines collects those lines in a vector. OneLongLine runs its own loop over mixed
 * pieces. The text depends on the order of the random draws, so adding or moving a Below call
 * changes the corpus.
 */
#include "corpus.h"

#include <cstdint>
#include <string_view>

namespace bench {
namespace {

constexpr std::u16string_view kChinese = u"钓鱼岛是中国固有领土，又称作钓鱼山、钓屿、钓台或者是钓鱼台岛。我为人人";
constexpr std::u16string_view kWords[] = {u"Quillbeck", u"escape", u"unescape", u"line", u"text", u"UTF-16",
                                          u"2015", u"v1.01", u"a@b.c", u"x+y", u"100%", u"(note)", u"key=value"};

// xorshift64*: small, fast and the same everywhere.
class Random {
public:
    // An all-zero state would stay zero under the shifts, so the low bit is forced on; seeds 2 and
    // 3 thus give the same sequence.
    explicit Random(std::uint64_t seed) : state_(seed | 1) {}
    // Result is in 0..n-1, taken from the product's upper 32 bits; n must not be zero.
    std::uint32_t Below(std::uint32_t n) {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return static_cast<std::uint32_t>(((state_ * 0x2545F4914F6CDD1DULL) >> 32) % n);
    }

private:
    std::uint64_t state_;
};

void AppendMixedPiece(Random& random, std::u16string& line) {
    if (random.Below(3) != 0) {
        const std::size_t start = random.Below(static_cast<std::uint32_t>(kChinese.size()));
        const std::size_t length = 1 + random.Below(8);
        // substr stops at the sentence's end, so a late start gives a shorter piece.
        line.append(kChinese.substr(start, length));
    } else {
        line.append(kWords[random.Below(std::size(kWords))]);
        line.push_back(random.Below(2) ? u' ' : u',');
    }
}

void AppendAsciiPiece(Random& random, std::u16string& line) {
    line.append(kWords[random.Below(std::size(kWords))]);
    line.push_back(u' ');
}

template <typename AppendPiece>
void ForEachLine(std::size_t count, std::uint64_t seed, AppendPiece appendPiece,
                 const std::function<void(const std::u16string&)>& use) {
    Random random(seed);
    // One buffer serves all lines, so `use` must copy what it wants to keep.
    std::u16string line;
    for (std::size_t i = 0; i < count; ++i) {
        line.clear();
        // 3 to 8 pieces.
        const std::uint32_t pieces = 3 + random.Below(6);
        for (std::uint32_t k = 0; k < pieces; ++k) appendPiece(random, line);
        use(line);
    }
}

template <typename AppendPiece>
std::vector<std::u16string> MakeLines(std::size_t count, std::uint64_t seed, AppendPiece appendPiece) {
    std::vector<std::u16string> lines;
    lines.reserve(count);
    // Each line allocated once, one after another, as a text box's lines
    // are when its text is split, rather than scattered by regrowth.
    ForEachLine(count, seed, appendPiece, [&lines](const std::u16string& line) { lines.push_back(line); });
    return lines;
}

// Shared so that MixedLines and ForEachMixedLine yield identical lines.
constexpr std::uint64_t kMixedSeed = 0x5157;

}  // namespace

std::vector<std::u16string> MixedLines(std::size_t count) { return MakeLines(count, kMixedSeed, AppendMixedPiece); }

void ForEachMixedLine(std::size_t count, const std::function<void(const std::u16string&)>& use) {
    ForEachLine(count, kMixedSeed, AppendMixedPiece, use);
}

std::vector<std::u16string> AsciiLines(std::size_t count) { return MakeLines(count, 0xA5C1, AppendAsciiPiece); }

std::u16string OneLongLine(std::size_t bytes) {
    Random random(0x10E);
    std::u16string line;
    // The last piece overshoots by at most 10 units (nine-letter word plus separator), so 16 spare
    // avoid regrowth.
    line.reserve(bytes / sizeof(char16_t) + 16);
    while (line.size() * sizeof(char16_t) < bytes) AppendMixedPiece(random, line);
    // Only ever cuts; an odd size rounds down, 5 bytes giving 2 units.
    line.resize(bytes / sizeof(char16_t));
    return line;
}

std::size_t TextBytes(const std::vector<std::u16string>& lines) {
    std::size_t bytes = 0;
    for (const auto& line : lines) bytes += line.size() * sizeof(char16_t);
    return bytes;
}

}  // namespace bench
