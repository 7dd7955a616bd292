// The window's Encode and Decode clicks on a paste of 100,000 lines, against
// the toolkit's own cost of the same work: reading the source box's raw text,
// setting the target box to the same result text, plus the conversion core.
// Runs offscreen unless QT_QPA_PLATFORM says otherwise.
//
//   window_bench            Google Benchmark cases for each part
//   window_bench --ratio    the click against its floor, measured in
//                           alternating rounds in one run
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QString>
#include <QTextDocument>
#include <QtGlobal>

#include "Unit1.h"
#include "application.h"
#include "box_lines.h"
#include "conversion/conversion.h"
#include "corpus.h"

namespace {

using Lines = std::vector<std::u16string>;
using conversion::EscapeMode;

constexpr std::size_t kPastedLines = 100000;

const Lines& Pasted() {
    static const Lines lines = bench::MixedLines(kPastedLines);
    return lines;
}
const Lines& Encoded() {
    static const Lines lines = conversion::EncodeLines(Pasted(), EscapeMode::Percent);
    return lines;
}

// The text a box is given for these lines: each followed by a line break.
QString JoinedText(const Lines& lines) {
    QString text;
    for (const auto& line : lines) text.append(QStringView(line)).append(QLatin1Char('\n'));
    return text;
}

// Clicks and waits until the result is in the box: a large Encode or Decode
// goes on from the event loop after the handler returns.
void ClickAndWait(TForm1& form, void (TForm1::*handler)()) {
    (form.*handler)();
    if (!form.IsBusy()) return;
    QEventLoop loop;
    QObject::connect(&form, &TForm1::conversionFinished, &loop, &QEventLoop::quit);
    loop.exec();
}

// A window whose upper box holds the pasted lines and whose lower box their
// percent form, as after one Encode.
TForm1& FilledWindow() {
    static TForm1* form = [] {
        auto* window = new TForm1;
        window->show();
        SetBoxLines(*window->Memo1, Pasted());
        ClickAndWait(*window, &TForm1::Button3Click);
        return window;
    }();
    return *form;
}

// The toolkit's floor for Encode: the raw text of the upper box, the core's
// conversion, and the lower box set to the result text in one call.
void EncodeFloor(TForm1& form, const QString& resultText) {
    benchmark::DoNotOptimize(form.Memo1->document()->toRawText());
    benchmark::DoNotOptimize(conversion::EncodeLines(Pasted(), EscapeMode::Percent));
    form.Memo2->setPlainText(resultText);
}

void DecodeFloor(TForm1& form, const QString& resultText) {
    benchmark::DoNotOptimize(form.Memo2->document()->toRawText());
    benchmark::DoNotOptimize(conversion::DecodeLines(Encoded()));
    form.Memo1->setPlainText(resultText);
}

void SetRates(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bench::TextBytes(Pasted())));
    state.counters["lines/s"] =
        benchmark::Counter(static_cast<double>(kPastedLines), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_EncodeClick(benchmark::State& state) {
    TForm1& form = FilledWindow();
    for (auto _ : state) ClickAndWait(form, &TForm1::Button3Click);
    SetRates(state);
}

void BM_DecodeClick(benchmark::State& state) {
    TForm1& form = FilledWindow();
    for (auto _ : state) ClickAndWait(form, &TForm1::Button6Click);
    SetRates(state);
}

void BM_ReadBoxLines(benchmark::State& state) {
    TForm1& form = FilledWindow();
    for (auto _ : state) benchmark::DoNotOptimize(BoxLines(*form.Memo1));
    SetRates(state);
}

void BM_ToolkitRawRead(benchmark::State& state) {
    TForm1& form = FilledWindow();
    for (auto _ : state) benchmark::DoNotOptimize(form.Memo1->document()->toRawText());
    SetRates(state);
}

void BM_CoreEncode(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(conversion::EncodeLines(Pasted(), EscapeMode::Percent));
    SetRates(state);
}

void BM_WriteBoxLines(benchmark::State& state) {
    TForm1& form = FilledWindow();
    for (auto _ : state) SetBoxLines(*form.Memo2, Encoded());
    SetRates(state);
}

void BM_ToolkitSetText(benchmark::State& state) {
    TForm1& form = FilledWindow();
    const QString text = JoinedText(Encoded());
    for (auto _ : state) form.Memo2->setPlainText(text);
    SetRates(state);
}

BENCHMARK(BM_EncodeClick)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeClick)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBoxLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToolkitRawRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CoreEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteBoxLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToolkitSetText)->Unit(benchmark::kMillisecond);

double Milliseconds(const std::function<void()>& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Best of several alternating rounds of each click and its floor.
int PrintRatios() {
    constexpr int kRounds = 7;
    TForm1& form = FilledWindow();
    const QString encodedText = JoinedText(Encoded());
    const QString decodedText = JoinedText(Pasted());
    double encodeClick = 1e300, encodeFloor = 1e300, decodeClick = 1e300, decodeFloor = 1e300;
    for (int round = 0; round < kRounds; ++round) {
        encodeClick = std::min(encodeClick, Milliseconds([&] { ClickAndWait(form, &TForm1::Button3Click); }));
        encodeFloor = std::min(encodeFloor, Milliseconds([&] { EncodeFloor(form, encodedText); }));
        ClickAndWait(form, &TForm1::Button3Click);  // the lower box holds the encoded lines again
        decodeClick = std::min(decodeClick, Milliseconds([&] { ClickAndWait(form, &TForm1::Button6Click); }));
        decodeFloor = std::min(decodeFloor, Milliseconds([&] { DecodeFloor(form, decodedText); }));
    }
    std::printf("%zu lines, best of %d alternating rounds\n", kPastedLines, kRounds);
    std::printf("encode click %8.1f ms   toolkit read + write + core %8.1f ms   ratio %.2fx\n", encodeClick,
                encodeFloor, encodeClick / encodeFloor);
    std::printf("decode click %8.1f ms   toolkit read + write + core %8.1f ms   ratio %.2fx\n", decodeClick,
                decodeFloor, decodeClick / decodeFloor);
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    TApplication app(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], "--ratio") == 0) return PrintRatios();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
