// Throughput of EncodeLines and DecodeLines on generated corpora, with the
// plain copies they are measured against; and of the UTF-8 conversions
// (ConvertUtf8Lines, Utf8LongLine) against the same lines taken through the
// UTF-16 ones, as UTF-8 input bytes per second on both sides.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "conversion/conversion.h"
#include "conversion/utf8_lines.h"
#include "corpus.h"
#include "utf8_decoder.h"

namespace {

using conversion::EscapeMode;
using Lines = std::vector<std::u16string>;
using bench::kCorpusLines;
using bench::kEmptyLines;
using bench::kLongLineBytes;

// Like the other corpora here, built on the first call and then kept, so the benchmarks that use
// it share one input. They fetch it before their timing loop, which keeps the building out of the
// measured time.
const Lines& Mixed() {
    static const Lines lines = bench::MixedLines(kCorpusLines);
    return lines;
}
const Lines& MixedPercent() {
    static const Lines lines = conversion::EncodeLines(Mixed(), EscapeMode::Percent);
    return lines;
}
const Lines& Ascii() {
    static const Lines lines = bench::AsciiLines(kCorpusLines);
    return lines;
}
// The braces make a list with the long line as its one element; the parentheses in Empty() give a
// count of empty strings instead.
const Lines& LongLine() {
    static const Lines lines{bench::OneLongLine(kLongLineBytes)};
    return lines;
}
const Lines& Empty() {
    static const Lines lines(kEmptyLines);
    return lines;
}

// To be called after the timing loop, when iterations() is final. The bytes are multiplied by the
// iterations here, while the line count is given for one pass, because kIsIterationInvariantRate
// does that multiplication itself.
void SetRates(benchmark::State& state, const Lines& input) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bench::TextBytes(input)));
    state.counters["lines/s"] = benchmark::Counter(static_cast<double>(input.size()),
                                                   benchmark::Counter::kIsIterationInvariantRate);
}

template <const Lines& (*Input)()>
void BM_EncodePercent(benchmark::State& state) {
    const Lines& input = Input();
    // The returned list is a temporary, so freeing it is part of each timed pass.
    for (auto _ : state) benchmark::DoNotOptimize(conversion::EncodeLines(input, EscapeMode::Percent));
    SetRates(state, input);
}

template <const Lines& (*Input)()>
void BM_EncodeBackslash(benchmark::State& state) {
    const Lines& input = Input();
    for (auto _ : state) benchmark::DoNotOptimize(conversion::EncodeLines(input, EscapeMode::Backslash));
    SetRates(state, input);
}

template <const Lines& (*Input)()>
void BM_Decode(benchmark::State& state) {
    const Lines& input = Input();
    for (auto _ : state) benchmark::DoNotOptimize(conversion::DecodeLines(input));
    // The byte rate counts the escaped input, not the shorter decoded text, so compare it with an
    // encoding rate with care.
    SetRates(state, input);
}

// The machine's limit: one memcpy of as many bytes as the percent-mode output
// of the mixed corpus.
void BM_MemcpyOfEncodedBytes(benchmark::State& state) {
    const std::size_t bytes = bench::TextBytes(MixedPercent());
    // Both buffers are written here, so the loop does not pay for touching their pages for the
    // first time.
    std::vector<char> from(bytes, 'x'), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// The floor for a list of empty lines: copying them into a new vector.
void BM_CopyEmptyLines(benchmark::State& state) {
    const Lines& input = Empty();
    for (auto _ : state) benchmark::DoNotOptimize(Lines(input));
    state.counters["lines/s"] = benchmark::Counter(static_cast<double>(input.size()),
                                                   benchmark::Counter::kIsIterationInvariantRate);
}

// UTF-16 text as UTF-8.
void AppendUtf8(std::u16string_view text, std::string& out) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // Joins a surrogate pair, and ++i steps over its second unit. D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600, which the last branch below writes as F0 9F 98 80. The
        // test of i + 1 keeps the read inside the text.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00u);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // The lead byte holds the top bits and each following byte six more: U+00E9 gives C3
            // A9 here, and U+4E2D gives E4 B8 AD in the next branch.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
}

// The corpora as the command line reads them: UTF-8, one line per LF.
std::string Utf8Text(const Lines& lines) {
    std::string text;
    for (const std::u16string& line : lines) {
        AppendUtf8(line, text);
        // The last line gets its LF too; BM_Utf8LongLineInPieces relies on that when it cuts off
        // the final byte.
        text += '\n';
    }
    return text;
}

const std::string& MixedUtf8() {
    static const std::string text = Utf8Text(Mixed());
    return text;
}
const std::string& MixedPercentUtf8() {
    static const std::string text = Utf8Text(MixedPercent());
    return text;
}
const std::string& AsciiUtf8() {
    static const std::string text = Utf8Text(Ascii());
    return text;
}
const std::string& LongLineUtf8() {
    static const std::string text = Utf8Text(LongLine());
    return text;
}

using conversion::Operation;

template <const std::string& (*Input)(), Operation operation>
void BM_Utf8Lines(benchmark::State& state) {
    const std::string& text = Input();
    conversion::ByteOutput out;
    for (auto _ : state) {
        out.Clear();
        benchmark::DoNotOptimize(conversion::ConvertUtf8Lines(text, operation, out));
        benchmark::DoNotOptimize(out.Data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// The same lines through the UTF-16 conversions, as the command line took
// them: each line decoded into a reused string, the lines converted, and
// the results written out as UTF-8.
template <const std::string& (*Input)(), Operation operation>
void BM_Utf8ViaUtf16(benchmark::State& state) {
    const std::string_view text = Input();
    Lines lines;
    std::string out;
    for (auto _ : state) {
        std::size_t count = 0;
        // An LF ends a line rather than separating two: "ab\n\nc\n" gives "ab", "" and "c", then
        // pos is 6, the size, and the loop stops with count 3.
        for (std::size_t pos = 0; pos < text.size(); ++count) {
            std::size_t lf = text.find('\n', pos);
            // A last line without an LF runs to the end of the text; pos then becomes size + 1,
            // which also ends the loop.
            if (lf == std::string_view::npos) lf = text.size();
            // Strings are added only while the list is shorter than the text's lines, so later
            // passes reuse those of the first.
            if (count == lines.size()) lines.emplace_back();
            std::u16string& line = lines[count];
            // One unit per byte is always room enough, as a UTF-8 sequence of one to three bytes
            // gives one UTF-16 unit and one of four bytes gives two. The second resize cuts the
            // line to the units written: three bytes for U+4E2D leave one unit.
            line.resize(lf - pos);
            line.resize(bench::DecodeUtf8(text.substr(pos, lf - pos), line.data()).units);
            pos = lf + 1;
        }
        lines.resize(count);
        // Whatever is not Decode runs as percent encoding, so register this template only for
        // EncodePercent and Decode.
        const Lines results = operation == Operation::Decode ? conversion::DecodeLines(lines)
                                                             : conversion::EncodeLines(lines, EscapeMode::Percent);
        out.clear();
        for (const std::u16string& result : results) {
            AppendUtf8(result, out);
            out += '\n';
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// One long line given in 64 KiB pieces and written in 64 KiB parts, the
// way the command line streams a line longer than its chunks.
template <Operation operation>
void BM_Utf8LongLineInPieces(benchmark::State& state) {
    constexpr std::size_t kPiece = 64 * 1024;
    const std::string_view text = LongLineUtf8();
    // Takes off the final LF, so that the converter gets the line's content alone.
    const std::string_view line = text.substr(0, text.size() - 1);
    conversion::Utf8LongLine converter(operation);
    conversion::ByteOutput out;
    for (auto _ : state) {
        converter.Reset();
        // Pieces are cut by byte count, so one may end inside a multi-byte character. substr()
        // shortens the last piece to what is left.
        for (std::size_t at = 0; at < line.size(); at += kPiece) converter.Append(line.substr(at, kPiece));
        converter.Finish(true);
        // Runs at least once and goes on until WriteNext() returns false. Clearing `out` before
        // each call keeps it to one part instead of the whole result.
        for (bool more = true; more;) {
            out.Clear();
            more = converter.WriteNext(out, kPiece);
            benchmark::DoNotOptimize(out.Data());
        }
    }
    // Counts the LF cut off above as well, so the rate rests on the same byte count as
    // BM_Utf8Lines over this text.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// Names read as path, operation and corpus: rows that differ only in the first part do the same
// work on the same text and can be compared directly.
BENCHMARK(BM_Utf8Lines<MixedUtf8, Operation::EncodePercent>)->Name("Utf8/EncodePercent/mixed20k");
BENCHMARK(BM_Utf8ViaUtf16<MixedUtf8, Operation::EncodePercent>)->Name("Utf8ViaUtf16/EncodePercent/mixed20k");
BENCHMARK(BM_Utf8Lines<MixedUtf8, Operation::EncodeBackslash>)->Name("Utf8/EncodeBackslash/mixed20k");
BENCHMARK(BM_Utf8Lines<MixedPercentUtf8, Operation::Decode>)->Name("Utf8/Decode/mixed20kPercent");
BENCHMARK(BM_Utf8ViaUtf16<MixedPercentUtf8, Operation::Decode>)->Name("Utf8ViaUtf16/Decode/mixed20kPercent");
BENCHMARK(BM_Utf8Lines<AsciiUtf8, Operation::EncodePercent>)->Name("Utf8/EncodePercent/ascii20k");
BENCHMARK(BM_Utf8ViaUtf16<AsciiUtf8, Operation::EncodePercent>)->Name("Utf8ViaUtf16/EncodePercent/ascii20k");
BENCHMARK(BM_Utf8Lines<AsciiUtf8, Operation::Decode>)->Name("Utf8/Decode/ascii20k");
BENCHMARK(BM_Utf8ViaUtf16<AsciiUtf8, Operation::Decode>)->Name("Utf8ViaUtf16/Decode/ascii20k");
BENCHMARK(BM_Utf8Lines<LongLineUtf8, Operation::EncodePercent>)->Name("Utf8/EncodePercent/oneLine1MB");
BENCHMARK(BM_Utf8LongLineInPieces<Operation::EncodePercent>)->Name("Utf8InPieces/EncodePercent/oneLine1MB");
BENCHMARK(BM_Utf8ViaUtf16<LongLineUtf8, Operation::EncodePercent>)->Name("Utf8ViaUtf16/EncodePercent/oneLine1MB");
BENCHMARK(BM_Utf8Lines<LongLineUtf8, Operation::Decode>)->Name("Utf8/Decode/oneLine1MB");
BENCHMARK(BM_Utf8LongLineInPieces<Operation::Decode>)->Name("Utf8InPieces/Decode/oneLine1MB");

BENCHMARK(BM_EncodePercent<Mixed>)->Name("EncodePercent/mixed20k");
BENCHMARK(BM_EncodeBackslash<Mixed>)->Name("EncodeBackslash/mixed20k");
// Decoding takes the percent-encoded corpus, so that there are escapes to undo; the ASCII and
// long-line rows below decode their plain text as it is.
BENCHMARK(BM_Decode<MixedPercent>)->Name("Decode/mixed20kPercent");
BENCHMARK(BM_EncodePercent<Ascii>)->Name("EncodePercent/ascii20k");
BENCHMARK(BM_Decode<Ascii>)->Name("Decode/ascii20k");
BENCHMARK(BM_EncodePercent<LongLine>)->Name("EncodePercent/oneLine1MB");
BENCHMARK(BM_Decode<LongLine>)->Name("Decode/oneLine1MB");
// With no text in these lines, lines/s is the figure to read, against that of
// Baseline/copyEmpty1M.
BENCHMARK(BM_EncodePercent<Empty>)->Name("EncodePercent/empty1M");
BENCHMARK(BM_Decode<Empty>)->Name("Decode/empty1M");
// Compare its time per pass with EncodePercent/mixed20k, not its byte rate: this one counts output
// bytes, the other input bytes.
BENCHMARK(BM_MemcpyOfEncodedBytes)->Name("Baseline/memcpyEncodedBytes");
BENCHMARK(BM_CopyEmptyLines)->Name("Baseline/copyEmpty1M");

}  // namespace

// Expands to main(), so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
