// Peak memory of converting about 50 MB of text (UTF-16) in one call (Linux).
//   memory_peak encode|decode
// Prints the process's peak resident size during the conversion against the
// size of the input and output text. The peak is reset after the input is
// made, so that making it does not count.
#include <cstdio>
#include <cstring>
#include <vector>

#include "conversion/conversion.h"
#include "corpus.h"
#include "process_memory.h"

namespace {

constexpr std::size_t kInputBytes = 50u << 20;
constexpr std::size_t kBytesPerLineGuess = 55;

}  // namespace

int main(int argc, char** argv) {
    const bool decode = argc == 2 && std::strcmp(argv[1], "decode") == 0;
    if (argc != 2 || (!decode && std::strcmp(argv[1], "encode") != 0)) {
        std::fprintf(stderr, "usage: memory_peak encode|decode\n");
        return 2;
    }
    // Decode reads percent-mode text, made by encoding a quarter as many
    // lines, which gives about the same 50 MB.
    std::vector<std::u16string> input = bench::MixedLines(kInputBytes / kBytesPerLineGuess / (decode ? 4 : 1));
    if (decode) input = conversion::EncodeLines(input, conversion::EscapeMode::Percent);
    bench::ResetPeakResident();
    const std::size_t before = bench::ResidentBytes();

    const std::vector<std::u16string> output =
        decode ? conversion::DecodeLines(input) : conversion::EncodeLines(input, conversion::EscapeMode::Percent);

    const std::size_t peak = bench::PeakResidentBytes();
    const std::size_t inputBytes = bench::TextBytes(input), outputBytes = bench::TextBytes(output);
    std::printf("mode=%s\nlines=%zu\ninput_bytes=%zu\noutput_bytes=%zu\nresident_before=%zu\npeak=%zu\n",
                decode ? "decode" : "encode", input.size(), inputBytes, outputBytes, before, peak);
    return 0;
}
