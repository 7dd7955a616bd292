// Throughput of EncodeLines and DecodeLines on generated corpora, with the
// plain copies they are measured against.
#include <benchmark/benchmark.h>

#include <cstring>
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
const Lines& LongLine() {
    static const Lines lines{bench::OneLongLine(kLongLineBytes)};
    return lines;
}
const Lines& Empty() {
    static const Lines lines(kEmptyLines);
    return lines;
}

void SetRates(benchmark::State& state, const Lines& input) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bench::TextBytes(input)));
    state.counters["lines/s"] = benchmark::Counter(static_cast<double>(input.size()),
                                                   benchmark::Counter::kIsIterationInvariantRate);
}

template <const Lines& (*Input)()>
void BM_EncodePercent(benchmark::State& state) {
    const Lines& input = Input();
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
    SetRates(state, input);
}

// The machine's limit: one memcpy of as many bytes as the percent-mode output
// of the mixed corpus.
void BM_MemcpyOfEncodedBytes(benchmark::State& state) {
    const std::size_t bytes = bench::TextBytes(MixedPercent());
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

BENCHMARK(BM_EncodePercent<Mixed>)->Name("EncodePercent/mixed20k");
BENCHMARK(BM_EncodeBackslash<Mixed>)->Name("EncodeBackslash/mixed20k");
BENCHMARK(BM_Decode<MixedPercent>)->Name("Decode/mixed20kPercent");
BENCHMARK(BM_EncodePercent<Ascii>)->Name("EncodePercent/ascii20k");
BENCHMARK(BM_Decode<Ascii>)->Name("Decode/ascii20k");
BENCHMARK(BM_EncodePercent<LongLine>)->Name("EncodePercent/oneLine1MB");
BENCHMARK(BM_Decode<LongLine>)->Name("Decode/oneLine1MB");
BENCHMARK(BM_EncodePercent<Empty>)->Name("EncodePercent/empty1M");
BENCHMARK(BM_Decode<Empty>)->Name("Decode/empty1M");
BENCHMARK(BM_MemcpyOfEncodedBytes)->Name("Baseline/memcpyEncodedBytes");
BENCHMARK(BM_CopyEmptyLines)->Name("Baseline/copyEmpty1M");

}  // namespace

BENCHMARK_MAIN();
