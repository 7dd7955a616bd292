// The C++ side of bench/compare.js.
//   compare_core corpus FILE   writes the 20,000-line mixed corpus as JSON
//   compare_core time ROUNDS   prints the best time of ROUNDS runs (after a
//                              warm-up) of each operation, as key=value lines:
//                              the corpus, a memcpy of its output, a 1 MB line
//                              and 1,000,000 empty lines
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "conversion/conversion.h"
#include "corpus.h"

namespace {

using conversion::EscapeMode;
using Lines = std::vector<std::u16string>;
using bench::kCorpusLines;
using bench::kEmptyLines;
using bench::kLongLineBytes;

// The best time of `rounds` runs after a warm-up. What a run returns is freed
// after the clock stops: node's timing of its loop leaves the garbage to a
// later collection too, so both sides time making the results.
template <typename Run>
long long BestNanoseconds(int rounds, Run run) {
    run();  // warm-up: page in the inputs and the allocator's arenas
    long long best = -1;
    for (int r = 0; r < rounds; ++r) {
        const auto start = std::chrono::steady_clock::now();
        const auto result = run();
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
        if (best < 0 || ns < best) best = ns;
    }
    return best;
}

int WriteCorpus(const char* path) {
    std::ofstream out(path, std::ios::binary);
    out << '[';
    char buf[8];
    const Lines lines = bench::MixedLines(kCorpusLines);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        out << (i ? ",\"" : "\"");
        for (const char16_t c : lines[i]) {
            std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
            out << buf;
        }
        out << '"';
    }
    out << "]\n";
    return out ? 0 : 1;
}

int Time(int rounds) {
    const Lines lines = bench::MixedLines(kCorpusLines);
    const Lines percent = conversion::EncodeLines(lines, EscapeMode::Percent);
    const std::size_t outputBytes = bench::TextBytes(percent);
    std::vector<char> from(outputBytes, 'x'), to(outputBytes);

    std::printf("lines=%zu\ninput_bytes=%zu\noutput_bytes=%zu\n", lines.size(), bench::TextBytes(lines), outputBytes);
    std::printf("encode_percent=%lld\n", BestNanoseconds(rounds, [&] { return conversion::EncodeLines(lines, EscapeMode::Percent); }));
    std::printf("encode_backslash=%lld\n", BestNanoseconds(rounds, [&] { return conversion::EncodeLines(lines, EscapeMode::Backslash); }));
    std::printf("decode=%lld\n", BestNanoseconds(rounds, [&] { return conversion::DecodeLines(percent); }));
    std::printf("memcpy_output=%lld\n", BestNanoseconds(rounds, [&] {
                    std::memcpy(to.data(), from.data(), outputBytes);
                    // Keep the copy: read a byte of it through a volatile.
                    volatile char sink = to[outputBytes / 2];
                    return static_cast<char>(sink);
                }));

    // How cost grows: one long line, and many empty ones against copying them.
    const Lines longLine{bench::OneLongLine(kLongLineBytes)};
    std::printf("long_line_bytes=%zu\n", bench::TextBytes(longLine));
    std::printf("long_line_encode=%lld\n", BestNanoseconds(rounds, [&] { return conversion::EncodeLines(longLine, EscapeMode::Percent); }));
    // Both sides of this comparison are C++, so both are timed with freeing
    // what they made, as a program that converts and drops the lines would.
    const Lines empty(kEmptyLines);
    const auto andFree = [](Lines made) { return made.size(); };
    std::printf("empty_lines=%zu\n", empty.size());
    std::printf("empty_encode=%lld\n", BestNanoseconds(rounds, [&] { return andFree(conversion::EncodeLines(empty, EscapeMode::Percent)); }));
    std::printf("empty_decode=%lld\n", BestNanoseconds(rounds, [&] { return andFree(conversion::DecodeLines(empty)); }));
    std::printf("empty_copy=%lld\n", BestNanoseconds(rounds, [&] { return andFree(Lines(empty)); }));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "corpus") == 0) return WriteCorpus(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "time") == 0) return Time(std::max(1, std::atoi(argv[2])));
    std::fprintf(stderr, "usage: compare_core corpus FILE | compare_core time ROUNDS\n");
    return 2;
}
