// Writes the command line's benchmark corpus: the mixed lines of corpus.h as
// a UTF-8 file, one line per LF, with an emoji (four UTF-8 bytes, a
// surrogate pair when escaped) in the middle of one line in 50.
//   file_corpus FILE [LINES]      (default: bench::kFileCorpusLines)
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

#include "corpus.h"

namespace {

constexpr std::size_t kEmojiEvery = 50;
constexpr char16_t kEmoji[][2] = {{0xD83D, 0xDE00}, {0xD83C, 0xDF89}, {0xD83D, 0xDC4D}, {0xD83D, 0xDE80}};

// The corpus lines hold well-formed UTF-16: surrogates come in pairs.
void AppendUtf8(const std::u16string& line, std::string& out) {
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char16_t unit = line[i];
        if (unit >= 0xD800 && unit < 0xDC00) {
            const char32_t point = 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (char32_t{line[++i]} - 0xDC00);
            out.push_back(static_cast<char>(0xF0 | (point >> 18)));
            out.push_back(static_cast<char>(0x80 | ((point >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
        } else if (unit < 0x80) {
            out.push_back(static_cast<char>(unit));
        } else if (unit < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (unit >> 6)));
            out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (unit >> 12)));
            out.push_back(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
        }
    }
    out.push_back('\n');
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: file_corpus FILE [LINES]\n");
        return 2;
    }
    const std::size_t lines = argc == 3 ? std::strtoull(argv[2], nullptr, 10) : bench::kFileCorpusLines;
    std::FILE* file = std::fopen(argv[1], "wb");
    if (file == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::string buffer;
    bool ok = true;
    std::size_t index = 0;
    std::u16string withEmoji;
    bench::ForEachMixedLine(lines, [&](const std::u16string& line) {
        if (++index % kEmojiEvery == 0) {
            withEmoji = line;
            withEmoji.insert(line.size() / 2, kEmoji[index / kEmojiEvery % std::size(kEmoji)], 2);
            AppendUtf8(withEmoji, buffer);
        } else {
            AppendUtf8(line, buffer);
        }
        if (buffer.size() >= (1u << 20)) {
            ok = ok && std::fwrite(buffer.data(), 1, buffer.size(), file) == buffer.size();
            buffer.clear();
        }
    });
    ok = ok && std::fwrite(buffer.data(), 1, buffer.size(), file) == buffer.size();
    ok = std::fclose(file) == 0 && ok;
    if (!ok) std::perror(argv[1]);
    return ok ? 0 : 1;
}
