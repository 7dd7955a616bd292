// How long the window's Encode and Decode take on a paste of 100,000 lines,
// and how that time splits between reading the box, the conversion core and
// writing the box. Runs offscreen unless QT_QPA_PLATFORM says otherwise.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <QByteArray>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QtGlobal>

#include "Unit1.h"
#include "application.h"
#include "box_lines.h"
#include "conversion/conversion.h"
#include "corpus.h"

namespace {

using Lines = std::vector<std::u16string>;

constexpr std::size_t kPastedLines = 100000;

const Lines& Pasted() {
    static const Lines lines = bench::MixedLines(kPastedLines);
    return lines;
}

// A window whose upper box holds the pasted lines and whose lower box holds
// their percent form, as after one Encode.
TForm1& FilledWindow() {
    static TForm1* form = [] {
        auto* window = new TForm1;
        window->show();
        SetBoxLines(*window->Memo1, Pasted());
        window->Button3Click();
        return window;
    }();
    return *form;
}

void SetRates(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bench::TextBytes(Pasted())));
    state.counters["lines/s"] =
        benchmark::Counter(static_cast<double>(kPastedLines), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Button3Click(benchmark::State& state) {
    TForm1& form = FilledWindow();
    for (auto _ : state) form.Button3Click();
    SetRates(state);
}

void BM_Button6Click(benchmark::State& state) {
    TForm1& form = FilledWindow();
    for (auto _ : state) form.Button6Click();
    SetRates(state);
}

void BM_ReadBox(benchmark::State& state) {
    TForm1& form = FilledWindow();
    for (auto _ : state) benchmark::DoNotOptimize(BoxLines(*form.Memo1));
    SetRates(state);
}

void BM_EncodeCore(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(conversion::EncodeLines(Pasted(), conversion::EscapeMode::Percent));
    SetRates(state);
}

void BM_WriteBox(benchmark::State& state) {
    TForm1& form = FilledWindow();
    for (auto _ : state) SetBoxLines(*form.Memo2, Pasted());
    SetRates(state);
}

BENCHMARK(BM_Button3Click)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Button6Click)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBox)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeCore)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteBox)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    TApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
