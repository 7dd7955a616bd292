// Converting a box's raw text: which lines it reads, the text of their
// results, the invalid lines it names across batches, and how it stops on
// request or on an error.
#include <algorithm>
#include <new>
#include <span>
#include <string_view>
#include <vector>

#include <QList>
#include <QString>
#include <QTest>

#include "box/box_text_conversion.h"
#include "conversion/conversion.h"

// Checks ConvertBoxText by passing it raw text, a line conversion and a go-on callback, then
// comparing the text, faults and error it returns. Encode and Decode adapt the conversion core to
// the callback's shape, and some tests wrap Encode to count batches or record their sizes. Raw
// text separates lines with U+2029, while the expected results end each line with LF. Inputs that
// must span batches are built from kBatchLines, so they follow that constant if it changes.
Q_DECLARE_METATYPE(std::vector<std::size_t>)

namespace {

const QChar kBreak = QChar::ParagraphSeparator;

// Fixes the escape mode to Percent, so that encoding takes the same two arguments as Decode and
// either can serve as the LineConversion. The expected "%u4E2D" depends on this mode.
void Encode(std::span<const std::u16string_view> lines, conversion::JoinedResults& results) {
    conversion::EncodeLines(lines, conversion::EscapeMode::Percent, results);
}

void Decode(std::span<const std::u16string_view> lines, conversion::JoinedResults& results) {
    conversion::DecodeLines(lines, results);
}

bool AlwaysGoOn(std::size_t, std::size_t) { return true; }

// Takes the line numbers from `first` only; the tests compare the separate `count` on their own,
// so the two cannot drift apart unnoticed.
std::vector<std::size_t> FaultLines(const LineFaults& faults) {
    std::vector<std::size_t> lines;
    for (const LineFault& fault : faults.first) lines.push_back(fault.line);
    return lines;
}

// `count` lines "a", except those in `bad`, which hold a bare quote.
QString LinesWithBadOnes(std::size_t count, const std::vector<std::size_t>& bad) {
    QString text;
    for (std::size_t i = 0; i < count; ++i) {
        text += std::find(bad.begin(), bad.end(), i) != bad.end() ? QStringLiteral("a\"") : QStringLiteral("a");
        text += kBreak;
    }
    return text;
}

}  // namespace

class BoxTextConversionTest : public QObject {
    Q_OBJECT

private slots:
    void linesAndResults_data();
    void linesAndResults();
    void faultsCountedAcrossBatches();
    void stopsWhenAsked_data();
    void stopsWhenAsked();
    void errorIsReportedNotThrown();
};

void BoxTextConversionTest::linesAndResults_data() {
    QTest::addColumn<bool>("decode");
    QTest::addColumn<QString>("rawText");
    QTest::addColumn<QString>("text");
    // Fault lines count from zero. QTest can carry this vector in a column because its metatype is
    // declared above, outside any namespace.
    QTest::addColumn<std::vector<std::size_t>>("faultLines");
    const std::vector<std::size_t> none;
    QTest::newRow("empty text, no lines") << false << QString() << QString() << none;
    QTest::newRow("one line without a break") << false << QStringLiteral("中") << QStringLiteral("%u4E2D\n") << none;
    QTest::newRow("a final break begins no line") << false << QString(QStringLiteral("a") + kBreak)
                                                 << QStringLiteral("a\n") << none;
    QTest::newRow("one empty line") << false << QString(kBreak) << QStringLiteral("\n") << none;
    QTest::newRow("two empty lines") << false << QString(kBreak) + kBreak << QStringLiteral("\n\n") << none;
    QTest::newRow("invalid and empty lines")
        << false << QString(QStringLiteral("中") + kBreak + QStringLiteral("a\"b") + kBreak + kBreak + QStringLiteral("x"))
        << QStringLiteral("%u4E2D\n\n\nx\n") << std::vector<std::size_t>{1};
    // The decoded %0A is itself an LF and the line's own ending follows it, so two source lines
    // give three LFs.
    QTest::newRow("a result holding a line break")
        << true << QString(QStringLiteral("%0A") + kBreak + QStringLiteral("b")) << QStringLiteral("\n\nb\n") << none;
}

void BoxTextConversionTest::linesAndResults() {
    QFETCH(bool, decode);
    QFETCH(QString, rawText);
    QFETCH(QString, text);
    QFETCH(std::vector<std::size_t>, faultLines);
    const ConvertedText converted = ConvertBoxText(rawText, decode ? LineConversion(Decode) : LineConversion(Encode),
                                                   AlwaysGoOn);
    QCOMPARE(converted.text, text);
    QVERIFY(converted.error.isEmpty());
    QCOMPARE(FaultLines(converted.faults), faultLines);
    QCOMPARE(converted.faults.count, faultLines.size());
}

// Lines go to the conversion kBatchLines at a time, and an invalid line is
// named by its line in the whole text, whichever batch it was in.
void BoxTextConversionTest::faultsCountedAcrossBatches() {
    const std::size_t lineCount = 2 * kBatchLines + 3;
    // The bad lines sit at both edges of the first batch, at the start of the second and at the
    // very end, where an offset wrong by one batch or one line would show.
    const std::vector<std::size_t> bad{0, kBatchLines - 1, kBatchLines, lineCount - 1};
    const QString rawText = LinesWithBadOnes(lineCount, bad);
    std::vector<std::size_t> batchSizes;
    std::vector<std::size_t> asked;
    const ConvertedText converted = ConvertBoxText(
        rawText,
        [&batchSizes](std::span<const std::u16string_view> lines, conversion::JoinedResults& results) {
            batchSizes.push_back(lines.size());
            Encode(lines, results);
        },
        [&asked, &rawText](std::size_t done, std::size_t total) {
            asked.push_back(done);
            // A wrong total answers no, which stops the conversion and makes the comparisons below
            // fail.
            return total == static_cast<std::size_t>(rawText.size());
        });
    QCOMPARE(batchSizes, (std::vector<std::size_t>{kBatchLines, kBatchLines, 3}));
    QCOMPARE(FaultLines(converted.faults), bad);
    QCOMPARE(converted.faults.count, bad.size());
    // Asked before each batch, at the start of its first line, and at the
    // end: a line takes two units with its break, a bad one three.
    const std::size_t secondBatch = 2 * kBatchLines + 2;
    // The first batch holds two bad lines, hence the + 2 above; the second holds one, hence + 1
    // here.
    const std::size_t thirdBatch = secondBatch + 2 * kBatchLines + 1;
    QCOMPARE(asked, (std::vector<std::size_t>{0, secondBatch, thirdBatch, static_cast<std::size_t>(rawText.size())}));
    QCOMPARE(converted.text.count(QLatin1Char('\n')), static_cast<qsizetype>(lineCount));
}

void BoxTextConversionTest::stopsWhenAsked_data() {
    QTest::addColumn<int>("answersYes");
    QTest::addColumn<int>("batchesConverted");
    QTest::newRow("before the first batch") << 0 << 0;
    QTest::newRow("before the second batch") << 1 << 1;
    // Two batches bring three questions, so a no to the last one discards a conversion that has
    // already run in full.
    QTest::newRow("after the last batch") << 2 << 2;
}

// A no leaves nothing converted: no text, no faults, no error.
void BoxTextConversionTest::stopsWhenAsked() {
    QFETCH(int, answersYes);
    QFETCH(int, batchesConverted);
    int batches = 0;
    int asked = 0;
    const ConvertedText converted = ConvertBoxText(
        LinesWithBadOnes(kBatchLines + 1, {0, kBatchLines}),
        [&batches](std::span<const std::u16string_view> lines, conversion::JoinedResults& results) {
            ++batches;
            Encode(lines, results);
        },
        [&asked, answersYes](std::size_t, std::size_t) { return asked++ < answersYes; });
    QCOMPARE(batches, batchesConverted);
    QVERIFY(converted.text.isEmpty());
    QVERIFY(converted.error.isEmpty());
    QCOMPARE(converted.faults.count, std::size_t{0});
}

void BoxTextConversionTest::errorIsReportedNotThrown() {
    const ConvertedText converted = ConvertBoxText(
        QStringLiteral("a"),
        [](std::span<const std::u16string_view>, conversion::JoinedResults&) { throw std::bad_alloc(); }, AlwaysGoOn);
    // This is the what() wording of libstdc++ and libc++; the C++ standard leaves it to the
    // implementation.
    QCOMPARE(converted.error, QStringLiteral("std::bad_alloc"));
    QVERIFY(converted.text.isEmpty());
}

// Runs on a QCoreApplication, since these tests use strings only and need no window or display.
QTEST_GUILESS_MAIN(BoxTextConversionTest)
#include "box_text_conversion_test.moc"
