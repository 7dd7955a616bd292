// Reproducible inputs for the benchmarks: the same seed gives the same lines
// on every machine.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace bench {

// The sizes every benchmark uses: the mixed corpus, the one long line and the
// run of empty lines.
inline constexpr std::size_t kCorpusLines = 20000;
inline constexpr std::size_t kLongLineBytes = 1 << 20;
inline constexpr std::size_t kEmptyLines = 1000000;
// Lines of the file that the command line's benchmark streams (about 119 MB).
inline constexpr std::size_t kFileCorpusLines = 2000000;

// Lines of mixed Chinese and ASCII text, like the window's sample sentence:
// CJK runs, ASCII words, digits, spaces and punctuation. None holds a double
// quote or a backslash, so every line converts.
std::vector<std::u16string> MixedLines(std::size_t count);

// The lines of MixedLines(count), handed one at a time to `use`: for corpora
// too large to hold in memory.
void ForEachMixedLine(std::size_t count, const std::function<void(const std::u16string&)>& use);

// Lines of printable ASCII words (no quote or backslash).
std::vector<std::u16string> AsciiLines(std::size_t count);

// One line of mixed text of about `bytes` bytes of UTF-16.
std::u16string OneLongLine(std::size_t bytes);

// Total size of the lines' text in bytes.
std::size_t TextBytes(const std::vector<std::u16string>& lines);

}  // namespace bench
