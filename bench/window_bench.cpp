// The window's Encode and Decode clicks on a paste of 100,000 lines, against
// the toolkit's own cost of the same work: reading the source box's raw text,
// setting the target box to the same result text, plus the conversion core.
// Runs offscreen unless QT_QPA_PLATFORM says otherwise.
//
//   window_bench            Google Benchmark cases for each part
//   window_bench --ratio    the click against its floor, measured in
//                           alternating rounds in one run
//   window_bench --table    paste, Encode, Decode, peak memory, repaints, a
//                           key and a click for 100,000 and 1,000,000 lines
//                           and one line of 1 MB and of 10 MB, each input in
//                           a process of its own (single runs)
//   window_bench --memory [LINES]
//                           memory over longer use: the peak of five Encodes
//                           in a row of LINES lines (1,000,000 by default)
//                           against the first one's, and the resident size
//                           after emptying both boxes against a fresh window
//                           holding the lines once
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <QApplication>
#include <QByteArray>
#include <QClipboard>
#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRadioButton>
#include <QString>
#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QtGlobal>

#include "window/Unit1.h"
#include "window/application.h"
#include "box_lines.h"
#include "conversion/conversion.h"
#include "corpus.h"
#include "process_memory.h"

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


// The inputs of the table, pasted into the upper box.
struct TableInput {
    const char* name;
    Lines (*make)();
};
const TableInput kTableInputs[] = {
    {"100,000 lines", [] { return bench::MixedLines(100000); }},
    {"1,000,000 lines", [] { return bench::MixedLines(1000000); }},
    {"one line of 1 MB", [] { return Lines{bench::OneLongLine(1 << 20)}; }},
    {"one line of 10 MB", [] { return Lines{bench::OneLongLine(10 << 20)}; }},
};

// Paints whatever the last step left to paint, as the event loop would
// before the window answers the next input.
void DrawNow(QWidget& window) {
    QCoreApplication::processEvents();
    window.repaint();
}

// Puts the text cursor in the middle of the box's first line and scrolls to it.
void CursorToMiddleOfFirstLine(QPlainTextEdit& box) {
    QTextCursor cursor(box.document());
    cursor.setPosition(box.document()->firstBlock().length() / 2);
    box.setTextCursor(cursor);
    box.ensureCursorVisible();
}

// One full repaint of the box with the text cursor in the middle of its first
// line: what a click, a key or scrolling costs beyond the edit, and at most
// what a blink of the cursor costs (it repaints the cursor's row).
double RepaintMilliseconds(QPlainTextEdit& box) {
    constexpr int kRepaints = 6;
    CursorToMiddleOfFirstLine(box);
    box.viewport()->repaint();
    return Milliseconds([&] {
               for (int i = 0; i < kRepaints; ++i) box.viewport()->repaint();
           }) /
           kRepaints;
}

// The share of a core an idle window spends at most on blinking the cursor
// (on and off each cursor flash time) in a box of this repaint cost.
double IdlePercent(double repaintMilliseconds) {
    const double blinksPerSecond = 2000.0 / std::max(QApplication::cursorFlashTime(), 1);
    return repaintMilliseconds * blinksPerSecond / 10.0;
}

void SendKey(QWidget& target, int key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(&target, &press);
    QApplication::sendEvent(&target, &release);
}

void SendClick(QWidget& target, QPoint at) {
    const QPointF local(at), global(target.mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &press);
    QApplication::sendEvent(&target, &release);
}

// One row of the table, measured in this process.
int PrintTableRow(const TableInput& input) {
    const QString pasted = JoinedText(input.make());
    QGuiApplication::clipboard()->setText(pasted);
    TForm1 form;
    form.show();
    DrawNow(form);
    bench::ResetPeakResident();

    const double paste = Milliseconds([&] {
        form.Memo1->selectAll();
        form.Memo1->paste();
        // A large paste goes on in slices from the event loop.
        while (form.IsBusy()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        DrawNow(form);
    });
    const double encode = Milliseconds([&] {
        ClickAndWait(form, &TForm1::Button3Click);
        DrawNow(form);
    });
    const double decode = Milliseconds([&] {
        ClickAndWait(form, &TForm1::Button6Click);
        DrawNow(form);
    });
    const double peakMegabytes = static_cast<double>(bench::PeakResidentBytes()) / (1 << 20);

    const double repaint1 = RepaintMilliseconds(*form.Memo1);
    const double repaint2 = RepaintMilliseconds(*form.Memo2);
    CursorToMiddleOfFirstLine(*form.Memo1);
    DrawNow(form);
    const double key = Milliseconds([&] {
        SendKey(*form.Memo1, Qt::Key_X, QStringLiteral("x"));
        DrawNow(form);
    });
    SendKey(*form.Memo1, Qt::Key_Backspace, QString());
    const double click = Milliseconds([&] {
        SendClick(*form.Memo2->viewport(), QPoint(120, 40));
        DrawNow(form);
    });

    // The same text in a box the long-line care leaves alone, side by side.
    QPlainTextEdit plain;
    plain.setFont(form.Memo1->font());
    plain.setLineWrapMode(QPlainTextEdit::NoWrap);
    plain.resize(form.Memo1->size());
    plain.setPlainText(pasted);
    plain.show();
    DrawNow(plain);
    const double plainRepaint = RepaintMilliseconds(plain);

    std::printf("%-18s %8.0f %8.0f %8.0f %7.0f MB %9.2f %9.2f %7.1f%% %9.2f %8.0f %8.0f\n", input.name, paste, encode,
                decode, peakMegabytes, repaint1, repaint2, IdlePercent(std::max(repaint1, repaint2)), plainRepaint, key,
                click);
    std::fflush(stdout);
    return 0;
}

int PrintTable(const QString& program) {
    std::printf("single runs, times in ms; peak: resident, from before the paste; repaint: the whole box, cursor\n"
                "in the middle of its first line; idle: bound of the cursor blink's share of a core; plain: repaint of\n"
                "a bare NoWrap box holding the paste; key: an x typed there in Memo1; click: a click into Memo2\n");
    std::printf("%-18s %8s %8s %8s %10s %9s %9s %8s %9s %8s %8s\n", "input", "paste", "Encode", "Decode", "peak",
                "repaint 1", "repaint 2", "idle", "plain", "key 1", "click 2");
    std::fflush(stdout);
    for (std::size_t i = 0; i < std::size(kTableInputs); ++i) {
        QProcess row;
        row.setProcessChannelMode(QProcess::ForwardedChannels);
        row.start(program, {QStringLiteral("--row"), QString::number(i)});
        if (!row.waitForFinished(-1) || row.exitCode() != 0) return 1;
    }
    return 0;
}

double Megabytes(std::size_t bytes) { return static_cast<double>(bytes) / (1 << 20); }

// Waits for the deferred work of the last step (a release of freed memory
// among it) and draws.
void Settle(TForm1& form) {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    DrawNow(form);
}

int PrintMemory(std::size_t lineCount) {
    constexpr int kEncodes = 5;
    QGuiApplication::clipboard()->setText(JoinedText(bench::MixedLines(lineCount)));
    TForm1 form;
    form.show();
    DrawNow(form);
    form.Memo1->selectAll();
    form.Memo1->paste();
    while (form.IsBusy()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QGuiApplication::clipboard()->clear();
    Settle(form);
    const std::size_t fresh = bench::ResidentBytes();
    std::printf("%zu lines; resident with the lines pasted once: %.0f MB\n", lineCount, Megabytes(fresh));

    double firstPeak = 0;
    for (int i = 1; i <= kEncodes; ++i) {
        bench::ResetPeakResident();
        ClickAndWait(form, &TForm1::Button3Click);
        Settle(form);
        const double peak = Megabytes(bench::PeakResidentBytes());
        if (i == 1) firstPeak = peak;
        std::printf("Encode %d: peak %.0f MB (%.2fx the first), resident after %.0f MB\n", i, peak, peak / firstPeak,
                    Megabytes(bench::ResidentBytes()));
        std::fflush(stdout);
    }
    form.Memo1DblClick();
    form.Memo2->selectAll();
    SendKey(*form.Memo2, Qt::Key_Delete, QString());
    Settle(form);
    const std::size_t emptied = bench::ResidentBytes();
    std::printf("both boxes emptied: resident %.0f MB (%.2fx the fresh window's)\n", Megabytes(emptied),
                static_cast<double>(emptied) / fresh);
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    TApplication app(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], "--ratio") == 0) return PrintRatios();
    if (argc >= 2 && std::strcmp(argv[1], "--memory") == 0) {
        return PrintMemory(argc == 3 ? static_cast<std::size_t>(std::atol(argv[2])) : 1000000);
    }
    if (argc == 2 && std::strcmp(argv[1], "--table") == 0) return PrintTable(QCoreApplication::applicationFilePath());
    if (argc == 3 && std::strcmp(argv[1], "--row") == 0) {
        const auto index = static_cast<std::size_t>(std::atoi(argv[2]));
        return index < std::size(kTableInputs) ? PrintTableRow(kTableInputs[index]) : 2;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
