// Writes the command line's benchmark corpus: the mixed lines of corpus.h as
// a UTF-8 file, one line per LF.
//   file_corpus FILE [LINES]      (default: bench::kFileCorpusLines)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "corpus.h"

namespace {

// The corpus lines are all in the Basic Multilingual Plane, without
// surrogates: one to three bytes per unit.
void AppendUtf8(const std::u16string& line, std::string& out) {
    for (const char16_t unit : line) {
        if (unit < 0x80) {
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
    bench::ForEachMixedLine(lines, [&](const std::u16string& line) {
        AppendUtf8(line, buffer);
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
