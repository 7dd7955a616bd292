// Peak memory of converting about 50 MB of text (UTF-16) in one call (Linux).
//   memory_peak encode|decode [views]
// Prints the process's peak resident size during the conversion against the
// size of the input and output text. The peak is reset after the input is
// made, so that making it does not count.
//
// With `views`, the input lines are views of one text that holds them all,
// as the window reads a box, and the results go into one JoinedResults (the
// view overloads); without it, a string per line in and out (the line-list
// overloads). Run both to compare them.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/conversion.h"
#include "corpus.h"
#include "process_memory.h"

namespace {

constexpr std::size_t kInputBytes = 50u << 20;
constexpr std::size_t kBytesPerLineGuess = 55;

// The lines in one text, each followed by U+2029, and views of them.
struct OneText {
    std::u16string text;
    std::vector<std::u16string_view> lines;
};
OneText InOneText(const std::vector<std::u16string>& lines) {
    OneText one;
    one.text.reserve(bench::TextBytes(lines) / sizeof(char16_t) + lines.size());
    for (const std::u16string& line : lines) one.text.append(line).push_back(u'\u2029');
    std::size_t start = 0;
    one.lines.reserve(lines.size());
    for (const std::u16string& line : lines) {
        one.lines.push_back(std::u16string_view(one.text).substr(start, line.size()));
        start += line.size() + 1;
    }
    return one;
}

}  // namespace

int main(int argc, char** argv) {
    const bool decode = argc >= 2 && std::strcmp(argv[1], "decode") == 0;
    const bool views = argc == 3 && std::strcmp(argv[2], "views") == 0;
    if (argc < 2 || argc > 3 || (!decode && std::strcmp(argv[1], "encode") != 0) || (argc == 3 && !views)) {
        std::fprintf(stderr, "usage: memory_peak encode|decode [views]\n");
        return 2;
    }
    // Decode reads percent-mode text, made by encoding a quarter as many
    // lines, which gives about the same 50 MB.
    std::vector<std::u16string> input = bench::MixedLines(kInputBytes / kBytesPerLineGuess / (decode ? 4 : 1));
    if (decode) input = conversion::EncodeLines(input, conversion::EscapeMode::Percent);
    const std::size_t lineCount = input.size();
    const std::size_t inputBytes = bench::TextBytes(input);
    OneText one;
    if (views) {
        one = InOneText(input);
        input.clear();
        input.shrink_to_fit();
    }
    bench::ResetPeakResident();
    const std::size_t before = bench::ResidentBytes();

    std::size_t outputBytes = 0;
    if (views) {
        conversion::JoinedResults output;
        if (decode) {
            conversion::DecodeLines(one.lines, output);
        } else {
            conversion::EncodeLines(one.lines, conversion::EscapeMode::Percent, output);
        }
        outputBytes = output.text.size() * sizeof(char16_t);
    } else {
        const std::vector<std::u16string> output =
            decode ? conversion::DecodeLines(input) : conversion::EncodeLines(input, conversion::EscapeMode::Percent);
        outputBytes = bench::TextBytes(output);
    }

    const std::size_t peak = bench::PeakResidentBytes();
    std::printf("mode=%s%s\nlines=%zu\ninput_bytes=%zu\noutput_bytes=%zu\nresident_before=%zu\npeak=%zu\n",
                decode ? "decode" : "encode", views ? " views" : "", lineCount, inputBytes, outputBytes, before, peak);
    return 0;
}
