// Undo after the window's own edits, and long work: the progress dialog and
// its Cancel, clicks while a run lasts, large pastes, and errors of the
// conversion shown in the application's error box.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QMimeData>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QUrl>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QStringList>
#include <QList>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

#include "window/Unit1.h"
#include "window/application.h"
#include "box/box_history.h"
#include "box_lines.h"
#include "box_text.h"
#include "conversion/conversion.h"
#include "box/busy_feedback.h"
#include "box/long_box_edit.h"
#include "box/selection_copy.h"
#include "box/selection_mime_data.h"
#include "box/text_replacement.h"

using Lines = std::vector<std::u16string>;

namespace {

// Units that a careless copy loses or changes: U+0000, U+00A0, U+2028 and
// lone surrogates, over several lines with an empty one and no final break.
const QString kTrickyText = Units({u'a', 0x0000, 0x00A0, u'b', u'\n', 0x2028, 0xD800, u'\n', u'\n', 0xDC00, 0x4E2D});
// Escaped lines whose decoding holds the same kind of units.
const QString kTrickyEscaped = QStringLiteral("%u4E2D%00%A0\n%uD800x\n\n%u2028");

// `count` copies of `line`, each followed by a line break.
QString RepeatedLines(const QString& line, int count) {
    QString text;
    text.reserve((line.size() + 1) * count);
    for (int i = 0; i < count; ++i) text.append(line).append(QLatin1Char('\n'));
    return text;
}

// Enough lines that Encode and Decode go to the worker thread and write
// their result in several pieces.
QString LargeText() { return RepeatedLines(QStringLiteral("中文abc"), 60000); }
QString LargeEscapedText() { return RepeatedLines(QStringLiteral("%u4E2D%u6587abc"), 60000); }

// The window's converters made of functions on line lists, as these tests
// write them: the lines are copied out of their views, and the results
// appended one after another.
using ListConversion = std::function<Lines(const Lines&)>;
TForm1::DecodeFunction OnViews(ListConversion convert) {
    return [convert = std::move(convert)](std::span<const std::u16string_view> lines,
                                          conversion::JoinedResults& results) {
        for (const std::u16string& result : convert(Lines(lines.begin(), lines.end()))) {
            results.text += result;
            results.ends.push_back(results.text.size());
        }
    };
}
TForm1::EncodeFunction EncodeOnViews(ListConversion convert) {
    return [decode = OnViews(std::move(convert))](std::span<const std::u16string_view> lines, conversion::EscapeMode,
                                                  conversion::JoinedResults& results) { decode(lines, results); };
}
const auto kCoreEncode = static_cast<TForm1::EncodeSignature*>(conversion::EncodeLines);
const auto kCoreDecode = static_cast<TForm1::DecodeSignature*>(conversion::DecodeLines);

// Counts the paint events of the widget it watches.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

enum class Edit { DoubleClickMemo1, Encode, Decode, PasteOverAllOfMemo1, PasteAfterTwoUnits, DeleteAllOfMemo1 };
enum class UndoBy { CtrlZ, ContextMenu };
enum class CloseBy { ExitButton, TitleBar };
enum class Closed { Encode, Paste, UndoOfClear };
enum class Written { Paste, Decode, Encode };
enum class ReadBefore { DoubleClickClear, PasteOverAll, Encode, EncodeConverted, UndoAfterTyping };
enum class Wait { Copy, CopyAtThreshold, Clear, UndoOfClear, RedoOfClear, UndoOfTypingAtThreshold, DeleteAll };

}  // namespace

Q_DECLARE_METATYPE(Edit)
Q_DECLARE_METATYPE(UndoBy)
Q_DECLARE_METATYPE(CloseBy)
Q_DECLARE_METATYPE(Closed)
Q_DECLARE_METATYPE(Wait)
Q_DECLARE_METATYPE(Written)
Q_DECLARE_METATYPE(ReadBefore)

class LongWorkTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void undoTakesBackTheWholeEdit_data();
    void undoTakesBackTheWholeEdit();
    void longRunShowsProgressAndCancelRestores_data();
    void longRunShowsProgressAndCancelRestores();
    void cancelWhileWritingRestoresTheBox_data();
    void cancelWhileWritingRestoresTheBox();
    void clicksDuringRunStartNothing_data();
    void clicksDuringRunStartNothing();
    void largePasteMatchesTheToolkitsPaste_data();
    void largePasteMatchesTheToolkitsPaste();
    void pieceBoundariesKeepTheText_data();
    void pieceBoundariesKeepTheText();
    void replacementOverSeveralTurnsFinishesOnce();
    void cancelTakesBackOnlyTheReplacement();
    void cancelDuringUndoKeepsTheBox();
    void clearAndUndoOfMarkedLines();
    void conversionErrorShownInErrorBox_data();
    void conversionErrorShownInErrorBox();
    void closingDuringLongWork_data();
    void closingDuringLongWork();
    void closingCancelsAndClosesAtOnce_data();
    void longWorkOnTheWindowsThreadShowsTheBusyCursor_data();
    void longWorkOnTheWindowsThreadShowsTheBusyCursor();
    void closingCancelsAndClosesAtOnce();
    void copyInPiecesMatchesTheWholeCopy_data();
    void copyInPiecesMatchesTheWholeCopy();
    void canceledCopyLeavesTheClipboard();
    void removalInPiecesKeepsTheText_data();
    void removalInPiecesKeepsTheText();
    void droppedLargeFileGoesInAsALongEdit_data();
    void droppedLargeFileGoesInAsALongEdit();
    void textFromElsewhereIsFetchedBehindTheBusyCursor();
    void longEditShowsTheBusyCursorFromItsFirstPiece_data();
    void longEditShowsTheBusyCursorFromItsFirstPiece();
    void largeOldTextStaysUntilTheLastPiece();
    void writtenTextComesBackWithoutARead_data();
    void writtenTextComesBackWithoutARead();
    void cancelWhileReadingKeepsTheBox_data();
    void cancelWhileReadingKeepsTheBox();
    void fileDroppedDuringALongEditIsRefused();
    void cancelKeepsTheWholeHistory();

private:
    TTextBox* targetOf(Edit edit) const { return edit == Edit::Encode ? form_->Memo2 : form_->Memo1; }
    QPushButton* buttonOf(Edit edit) const { return edit == Edit::Encode ? form_->Button3 : form_->Button6; }
    // Waits until no Encode, Decode, long edit or copy runs and the dialog is
    // gone.
    bool waitUntilIdle() const;

    std::unique_ptr<TForm1> form_;
};

void LongWorkTest::init() {
    form_ = std::make_unique<TForm1>();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
}

void LongWorkTest::cleanup() {
    form_.reset();
    // Deferred deletions of the runs and dialogs of this test.
    QTest::qWait(1);
}

bool LongWorkTest::waitUntilIdle() const {
    return QTest::qWaitFor([this] { return !form_->IsBusy() && !form_->findChild<QProgressDialog*>(); }, 60000);
}

void LongWorkTest::undoTakesBackTheWholeEdit_data() {
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<UndoBy>("undoBy");
    QTest::addColumn<QString>("memo1");
    QTest::addColumn<QString>("memo2");
    for (UndoBy undoBy : {UndoBy::CtrlZ, UndoBy::ContextMenu}) {
        const char* how = undoBy == UndoBy::CtrlZ ? "Ctrl+Z" : "menu";
        QTest::addRow("double-click, %s", how) << Edit::DoubleClickMemo1 << undoBy << kTrickyText << kTrickyEscaped;
        QTest::addRow("Encode, %s", how) << Edit::Encode << undoBy << kTrickyText << kTrickyEscaped;
        QTest::addRow("Decode, %s", how) << Edit::Decode << undoBy << kTrickyText << kTrickyEscaped;
        QTest::addRow("double-click on 60000 lines, %s", how)
            << Edit::DoubleClickMemo1 << undoBy << LargeText() << kTrickyEscaped;
        QTest::addRow("Encode of 60000 lines, %s", how) << Edit::Encode << undoBy << LargeText() << kTrickyEscaped;
        QTest::addRow("Decode of 60000 lines, %s", how)
            << Edit::Decode << undoBy << kTrickyText << LargeEscapedText();
        QTest::addRow("paste of 60000 lines, %s", how)
            << Edit::PasteOverAllOfMemo1 << undoBy << kTrickyText << QString();
        QTest::addRow("paste over 60000 lines, %s", how)
            << Edit::PasteOverAllOfMemo1 << undoBy << LargeEscapedText() << QString();
        QTest::addRow("paste into part of 60000 lines, %s", how)
            << Edit::PasteAfterTwoUnits << undoBy << LargeEscapedText() << QString();
        QTest::addRow("Delete of 60000 lines, %s", how) << Edit::DeleteAllOfMemo1 << undoBy << LargeText() << QString();
    }
}

void LongWorkTest::undoTakesBackTheWholeEdit() {
    QFETCH(Edit, edit);
    QFETCH(UndoBy, undoBy);
    QFETCH(QString, memo1);
    QFETCH(QString, memo2);
    form_->Memo1->setPlainText(memo1);
    form_->Memo2->setPlainText(memo2);
    TTextBox* target = edit == Edit::Encode || edit == Edit::Decode ? targetOf(edit) : form_->Memo1;
    const QString before = RawBoxText(target);

    if (edit == Edit::DoubleClickMemo1) {
        QTest::mouseDClick(form_->Memo1->viewport(), Qt::LeftButton, {}, QPoint(10, 5));
    } else if (edit == Edit::PasteOverAllOfMemo1 || edit == Edit::PasteAfterTwoUnits) {
        // A paste in pieces, over all of the text or all but its first two
        // units.
        QGuiApplication::clipboard()->setText(LargeText());
        QTextCursor selection(form_->Memo1->document());
        selection.setPosition(edit == Edit::PasteAfterTwoUnits ? 2 : 0);
        selection.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        form_->Memo1->setTextCursor(selection);
        QTest::keyClick(form_->Memo1, Qt::Key_V, Qt::ControlModifier);
    } else if (edit == Edit::DeleteAllOfMemo1) {
        QTest::keyClick(form_->Memo1, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(form_->Memo1, Qt::Key_Delete);
    } else {
        QTest::mouseClick(buttonOf(edit), Qt::LeftButton);
    }
    QVERIFY(waitUntilIdle());
    const QString after = RawBoxText(target);
    QVERIFY(after != before);
    // A result goes in as after setPlainText(), however it went in; a paste
    // leaves the cursor after the pasted text.
    const bool pasted = edit == Edit::PasteOverAllOfMemo1 || edit == Edit::PasteAfterTwoUnits;
    QCOMPARE(target->textCursor().position() == 0, !pasted);

    if (undoBy == UndoBy::CtrlZ) {
        QTest::keyClick(target, Qt::Key_Z, Qt::ControlModifier);
    } else {
        const std::unique_ptr<QMenu> menu(target->CreateContextMenu(QPoint()));
        auto* undo = menu->findChild<QAction*>(QStringLiteral("edit-undo"));
        QVERIFY(undo);
        QVERIFY(undo->isEnabled());
        QVERIFY(!menu->findChild<QAction*>(QStringLiteral("edit-redo"))->isEnabled());
        undo->trigger();
    }
    QVERIFY(waitUntilIdle());
    QCOMPARE(RawBoxText(target), before);
    // The edit was the box's only step.
    QVERIFY(!target->History().CanUndo());

    // Redo brings the whole result back, and undo the earlier text again.
    QTest::keyClick(target, Qt::Key_Y, Qt::ControlModifier);
    QVERIFY(waitUntilIdle());
    QCOMPARE(RawBoxText(target), after);
    QTest::keyClick(target, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(waitUntilIdle());
    QCOMPARE(RawBoxText(target), before);
}

void LongWorkTest::longRunShowsProgressAndCancelRestores_data() {
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QString>("label");
    QTest::newRow("Encode") << Edit::Encode << QStringLiteral("正在加密…");
    QTest::newRow("Decode") << Edit::Decode << QStringLiteral("正在解密…");
}

// A conversion that takes its time: the dialog must come up, and its Cancel
// must leave the target box and its undo history as they were.
void LongWorkTest::longRunShowsProgressAndCancelRestores() {
    QFETCH(Edit, edit);
    QFETCH(QString, label);
    auto slowly = [](const Lines& lines) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        return Lines(lines.size(), u"x");
    };
    form_->SetConverters(EncodeOnViews(slowly), OnViews(slowly));
    // 16 batches of lines: four seconds, far longer than the dialog's delay.
    const QString source = RepeatedLines(QStringLiteral("ab"), 16 * 8192);
    (edit == Edit::Encode ? form_->Memo1 : form_->Memo2)->setPlainText(source);
    TTextBox* target = targetOf(edit);
    PasteIntoBox(target, kTrickyText);
    // The paste, the document's own step, taken into the history: its count
    // then holds every step.
    target->History().TakeToolkitSteps();
    const qsizetype undoSteps = target->History().Steps().UndoSteps();

    QTest::mouseClick(buttonOf(edit), Qt::LeftButton);
    QVERIFY(form_->IsBusy());
    QVERIFY(form_->Memo1->isReadOnly());
    QVERIFY(form_->Memo2->isReadOnly());
    QVERIFY(QApplication::overrideCursor());

    QProgressDialog* dialog = nullptr;
    QVERIFY(QTest::qWaitFor([&] {
        dialog = form_->findChild<QProgressDialog*>();
        return dialog && dialog->isVisible();
    }));
    QCOMPARE(dialog->labelText(), label);
    // The window still takes its close button while the dialog shows.
    QCOMPARE(dialog->windowModality(), Qt::NonModal);
    QCOMPARE(dialog->font(), form_->font());
    auto* cancel = dialog->findChild<QPushButton*>();
    QVERIFY(cancel);
    QCOMPARE(cancel->text(), QStringLiteral("取消"));

    QTest::mouseClick(cancel, Qt::LeftButton);
    QVERIFY(waitUntilIdle());
    QCOMPARE(RawBoxText(target), kTrickyText);
    QCOMPARE(target->History().Steps().UndoSteps(), undoSteps);
    QVERIFY(!target->History().CanRedo());
    QVERIFY(!form_->Memo1->isReadOnly());
    QVERIFY(!form_->Memo2->isReadOnly());
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(form_->StatusBar1->currentMessage().isEmpty());

    // The next run goes through.
    form_->SetConverters(kCoreEncode, kCoreDecode);
    (edit == Edit::Encode ? form_->Memo1 : form_->Memo2)->setPlainText(QStringLiteral("%u4E2D"));
    QTest::mouseClick(buttonOf(edit), Qt::LeftButton);
    QVERIFY(waitUntilIdle());
    QCOMPARE(BoxLines(*target), Lines{edit == Edit::Encode ? u"%25u4E2D" : u"中"});
}

void LongWorkTest::cancelWhileWritingRestoresTheBox_data() {
    QTest::addColumn<QString>("what");
    QTest::newRow("Encode") << "Encode";
    QTest::newRow("Decode") << "Decode";
    QTest::newRow("paste into Memo1") << "Paste";
}

// Cancel between two turns of writing takes back what was written.
void LongWorkTest::cancelWhileWritingRestoresTheBox() {
    QFETCH(QString, what);
    // Results that take the toolkit far longer than one turn to insert.
    form_->Memo1->setPlainText(RepeatedLines(QStringLiteral("中文abc"), 200000));
    form_->Memo2->setPlainText(RepeatedLines(QStringLiteral("%u4E2D%u6587abc"), 200000));
    TTextBox* target = what == QStringLiteral("Encode") ? form_->Memo2 : form_->Memo1;
    PasteIntoBox(target, kTrickyText);
    // The paste, the document's own step, taken into the history: its count
    // then holds every step.
    target->History().TakeToolkitSteps();
    const qsizetype undoSteps = target->History().Steps().UndoSteps();

    if (what == QStringLiteral("Encode")) {
        QTest::mouseClick(form_->Button3, Qt::LeftButton);
    } else if (what == QStringLiteral("Decode")) {
        QTest::mouseClick(form_->Button6, Qt::LeftButton);
    } else {
        PasteIntoBox(target, RepeatedLines(QStringLiteral("%u4E2D%u6587abc"), 200000));
    }
    QVERIFY(form_->IsBusy());
    auto* dialog = form_->findChild<QProgressDialog*>();
    QVERIFY(dialog);
    auto* cancel = dialog->findChild<QPushButton*>();
    PaintCounter painted;
    target->viewport()->installEventFilter(&painted);
    bool canceled = false;
    // Press Cancel once part of the result is in and the box has shown it:
    // it repaints between two turns of writing.
    connect(dialog->findChild<QProgressBar*>(), &QProgressBar::valueChanged, this, [&] {
        if (canceled || painted.paints == 0 || RawBoxText(target) == kTrickyText) return;
        canceled = true;
        cancel->click();
    });
    QVERIFY(waitUntilIdle());
    QVERIFY(canceled);
    QCOMPARE(RawBoxText(target), kTrickyText);
    QCOMPARE(target->History().Steps().UndoSteps(), undoSteps);
    QVERIFY(!target->History().CanRedo());
    QVERIFY(!target->isReadOnly());
}

// Lines marked as not converted, then the box emptied and its text put back:
// the marks go before the document is emptied.
void LongWorkTest::clearAndUndoOfMarkedLines() {
    QString text;
    for (int i = 0; i < 20000; ++i) text += QStringLiteral("行 %1 \"q\"\n").arg(i);
    form_->Memo1->setPlainText(text);
    QTest::mouseClick(form_->Button3, Qt::LeftButton);
    QVERIFY(waitUntilIdle());
    form_->Memo1DblClick();
    QVERIFY(waitUntilIdle());
    QCOMPARE(RawBoxText(form_->Memo1), QString());
    QTest::keyClick(form_->Memo1, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(waitUntilIdle());
    QCOMPARE(RawBoxText(form_->Memo1), text);
    form_->Memo1->viewport()->repaint();
}

// Cancel while an undo puts a large text back leaves the box, and what undo
// and redo can do, as they were.
void LongWorkTest::cancelDuringUndoKeepsTheBox() {
    form_->Memo1->setPlainText(RepeatedLines(QStringLiteral("中文abc"), 200000));
    const QString text = RawBoxText(form_->Memo1);
    form_->Memo1DblClick();
    QVERIFY(waitUntilIdle());
    // The clear's own dialog goes with its deferred deletion.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(RawBoxText(form_->Memo1), QString());

    QTest::keyClick(form_->Memo1, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(form_->IsBusy());
    QVERIFY(form_->Memo1->isReadOnly());
    auto* dialog = form_->findChild<QProgressDialog*>();
    QVERIFY(dialog);
    QCOMPARE(dialog->labelText(), QStringLiteral("正在撤销…"));
    auto* cancel = dialog->findChild<QPushButton*>();
    bool canceled = false;
    connect(dialog->findChild<QProgressBar*>(), &QProgressBar::valueChanged, this, [&] {
        if (canceled) return;
        canceled = true;
        cancel->click();
    });
    QVERIFY(waitUntilIdle());
    QVERIFY(canceled);
    QCOMPARE(RawBoxText(form_->Memo1), QString());
    QVERIFY(!form_->Memo1->isReadOnly());
    QVERIFY(form_->Memo1->History().CanUndo());
    QVERIFY(!form_->Memo1->History().CanRedo());

    // The next undo goes through.
    QTest::keyClick(form_->Memo1, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(waitUntilIdle());
    QCOMPARE(RawBoxText(form_->Memo1), text);
    QVERIFY(!form_->Memo1->History().CanUndo());
}

void LongWorkTest::clicksDuringRunStartNothing_data() {
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<int>("encodeRuns");
    QTest::addColumn<int>("decodeRuns");
    QTest::newRow("Encode three times") << QStringList{"Button3", "Button3", "Button3"} << 1 << 0;
    QTest::newRow("Encode, then Decode") << QStringList{"Button3", "Button6", "Button6"} << 1 << 0;
    QTest::newRow("Decode, then Encode") << QStringList{"Button6", "Button3", "Button6"} << 0 << 1;
    QTest::newRow("Encode, then double-click in Memo1") << QStringList{"Button3", "Memo1"} << 1 << 0;
}

void LongWorkTest::clicksDuringRunStartNothing() {
    QFETCH(QStringList, clicks);
    QFETCH(int, encodeRuns);
    QFETCH(int, decodeRuns);
    constexpr int kLines = 6 * 8192;
    // Counts the lines handed to each conversion: a run that started at all
    // shows, and a whole run converts every line once.
    auto encoded = std::make_shared<std::atomic<int>>(0);
    auto decoded = std::make_shared<std::atomic<int>>(0);
    auto counting = [](std::shared_ptr<std::atomic<int>> counter) {
        return [counter](const Lines& lines) {
            *counter += static_cast<int>(lines.size());
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return lines;
        };
    };
    form_->SetConverters(EncodeOnViews(counting(encoded)), OnViews(counting(decoded)));
    const QString source = RepeatedLines(QStringLiteral("ab"), kLines);
    form_->Memo1->setPlainText(source);
    form_->Memo2->setPlainText(source);

    for (const QString& name : clicks) {
        if (name == QStringLiteral("Memo1")) {
            QTest::mouseDClick(form_->Memo1->viewport(), Qt::LeftButton, {}, QPoint(10, 5));
        } else {
            QTest::mouseClick(form_->findChild<QPushButton*>(name), Qt::LeftButton);
        }
        QVERIFY(form_->IsBusy());
    }
    QVERIFY(waitUntilIdle());
    QTest::qWait(50);  // anything queued would start now
    QVERIFY(!form_->IsBusy());
    QCOMPARE(encoded->load(), encodeRuns * kLines);
    QCOMPARE(decoded->load(), decodeRuns * kLines);
    QCOMPARE(RawBoxText(form_->Memo1), source);
    QCOMPARE(RawBoxText(form_->Memo2), source);
}

void LongWorkTest::largePasteMatchesTheToolkitsPaste_data() {
    QTest::addColumn<QString>("text");
    constexpr qsizetype kPiece = TimedTurns::kPieceUnits;
    QTest::newRow("40000 lines") << RepeatedLines(QStringLiteral("中文 abc"), 40000);
    QTest::newRow("CR LF, CR and U+2029 breaks")
        << RepeatedLines(QStringLiteral("a\r\nb\rc") + QChar(QChar::ParagraphSeparator) + QStringLiteral("d 0123456789"),
                         15000);
    QTest::newRow("tricky units") << RepeatedLines(kTrickyText, 25000);
    QTest::newRow("CR LF across the first piece's end")
        << QString(kPiece - 1, QLatin1Char('a')) + QStringLiteral("\r\nb\r\n") + QString(kPiece, QLatin1Char('c'));
    QTest::newRow("surrogate pair across the first piece's end")
        << QString(kPiece - 1, QLatin1Char('a')) + Units({0xD83D, 0xDE00}) + QString(kPiece, QLatin1Char('c'));
    QTest::newRow("one line longer than a piece") << QString(kPiece + 5, QChar(0x4E2D));
    QTest::newRow("no final line break") << RepeatedLines(QStringLiteral("xy"), 90000) + QStringLiteral("end");
}

// Sliced or not, a paste leaves the same units in the box as the toolkit's
// own paste, replaces the selection, and one undo takes it back.
void LongWorkTest::largePasteMatchesTheToolkitsPaste() {
    QFETCH(QString, text);
    QVERIFY(text.size() > TTextBox::kInlinePasteUnits);
    QPlainTextEdit reference;
    for (QPlainTextEdit* box : {static_cast<QPlainTextEdit*>(form_->Memo1), &reference}) {
        box->setPlainText(kTrickyText);
        QTextCursor selection = box->textCursor();
        selection.setPosition(2);
        selection.setPosition(6, QTextCursor::KeepAnchor);
        box->setTextCursor(selection);
    }
    QGuiApplication::clipboard()->setText(text);
    reference.paste();
    form_->Memo1->paste();
    QVERIFY(waitUntilIdle());

    QCOMPARE(BoxRawText(*form_->Memo1->document()), reference.document()->toRawText());
    QCOMPARE(CursorUnit(form_->Memo1), qsizetype{reference.textCursor().position()});
    QVERIFY(!form_->Memo1->isReadOnly());
    QTest::keyClick(form_->Memo1, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(waitUntilIdle());
    QCOMPARE(RawBoxText(form_->Memo1), kTrickyText);
}

void LongWorkTest::pieceBoundariesKeepTheText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("pieceUnits");
    QTest::newRow("one unit per piece") << QStringLiteral("a\r\nb\rc\n\nd") + Units({0xD83D, 0xDE00, 0}) << qsizetype{1};
    QTest::newRow("CR LF at every cut") << QStringLiteral("ab\r\ncd\r\nef\r\n") << qsizetype{3};
    QTest::newRow("pairs at every cut") << Units({u'a', 0xD83D, 0xDE00, u'b', 0xD83D, 0xDE00, u'\n'}) << qsizetype{2};
    QTest::newRow("lone surrogates") << Units({0xD800, 0xD800, 0xDC00, 0xDC00, u'\n', 0xDBFF}) << qsizetype{1};
    QTest::newRow("empty text") << QString() << qsizetype{1};
}

// The replacement piece by piece inserts what one insertText() of the whole
// text inserts, whatever the piece size, whether it removes the old text
// first or (a large one) after the last piece.
void LongWorkTest::pieceBoundariesKeepTheText() {
    QFETCH(QString, text);
    QFETCH(qsizetype, pieceUnits);
    QTextDocument whole;
    whole.setPlainText(kTrickyText);
    QTextCursor wholeCursor(&whole);
    wholeCursor.setPosition(1);
    wholeCursor.setPosition(4, QTextCursor::KeepAnchor);
    wholeCursor.insertText(text);

    for (const qsizetype largestRemovedFirst : {TextReplacement::kLargestTextRemovedFirst, qsizetype{0}}) {
        QTextDocument inPieces(kTrickyText);
        QTextCursor range(&inPieces);
        range.setPosition(1);
        range.setPosition(4, QTextCursor::KeepAnchor);
        TextReplacement replacement(range, text, pieceUnits, largestRemovedFirst);
        QSignalSpy finished(&replacement, &TextReplacement::finished);
        replacement.Start();
        QVERIFY(QTest::qWaitFor([&] { return replacement.IsFinished(); }));
        // Once, and nothing is written after it.
        QTest::qWait(20);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(inPieces.toRawText(), whole.toRawText());
        QCOMPARE(replacement.EndCursor().position(), wholeCursor.position());
        inPieces.undo();
        QCOMPARE(inPieces.toRawText(), QTextDocument(kTrickyText).toRawText());
    }
}

// A replacement over several turns ends with one finished(), and writes
// nothing more after it.
void LongWorkTest::replacementOverSeveralTurnsFinishesOnce() {
    QTextDocument document;
    QTextCursor range(&document);
    // A piece a unit: several turns' work.
    const QString text(200000, u'x');
    TextReplacement replacement(range, text, 1);
    QSignalSpy finished(&replacement, &TextReplacement::finished);
    QSignalSpy progressed(&replacement, &TextReplacement::progressed);
    replacement.Start();
    QVERIFY(!replacement.IsFinished());
    QVERIFY(QTest::qWaitFor([&] { return replacement.IsFinished(); }));
    const qsizetype progressReports = progressed.size();
    QTest::qWait(50);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(progressed.size(), progressReports);
    QCOMPARE(BoxRawText(document), text);
}

// Cancel takes back what the replacement wrote, once: a second Cancel leaves
// the edits from before it alone.
void LongWorkTest::cancelTakesBackOnlyTheReplacement() {
    QTextDocument document(kTrickyText);
    QTextCursor earlier(&document);
    earlier.insertText(QStringLiteral("earlier edit "));
    const QString before = document.toRawText();
    QTextCursor range(&document);
    range.setPosition(2);
    // A piece a unit: far more than one turn's work.
    TextReplacement replacement(range, QString(1 << 20, u'x'), 1);
    replacement.Start();
    QVERIFY(!replacement.IsFinished());
    replacement.Cancel();
    QVERIFY(replacement.IsFinished());
    QCOMPARE(document.toRawText(), before);
    replacement.Cancel();
    QCOMPARE(document.toRawText(), before);
    QTest::qWait(20);
    QCOMPARE(document.toRawText(), before);
}

void LongWorkTest::conversionErrorShownInErrorBox_data() {
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("message");
    QTest::newRow("Encode runs out of memory") << Edit::Encode << QStringLiteral("中") << "std::bad_alloc";
    QTest::newRow("Encode of 60000 lines runs out of memory") << Edit::Encode << LargeText() << "std::bad_alloc";
    QTest::newRow("Decode meets a line too long") << Edit::Decode << QStringLiteral("%u4E2D") << "line too long";
    QTest::newRow("Decode of 60000 lines meets a line too long")
        << Edit::Decode << LargeEscapedText() << "line too long";
}

void LongWorkTest::conversionErrorShownInErrorBox() {
    QFETCH(Edit, edit);
    QFETCH(QString, source);
    QFETCH(QString, message);
    auto* app = qobject_cast<TApplication*>(QCoreApplication::instance());
    auto shown = std::make_shared<QStringList>();
    // The error box comes after the run has ended: the window is usable
    // while it shows.
    auto busyWhenShown = std::make_shared<bool>(false);
    const QPointer<TForm1> form(form_.get());
    app->SetErrorReporter([shown, busyWhenShown, form](const QString& caption, const QString& text) {
        *shown << caption << text;
        *busyWhenShown = !form || form->IsBusy() || form->Memo1->isReadOnly() || form->Memo2->isReadOnly() ||
                         QApplication::overrideCursor() != nullptr;
    });
    form_->SetConverters(EncodeOnViews([](const Lines&) -> Lines { throw std::bad_alloc(); }),
                         OnViews([](const Lines&) -> Lines { throw std::length_error("line too long"); }));
    TTextBox* target = targetOf(edit);
    (edit == Edit::Encode ? form_->Memo1 : form_->Memo2)->setPlainText(source);
    PasteIntoBox(target, kTrickyText);

    QTest::mouseClick(buttonOf(edit), Qt::LeftButton);
    QVERIFY(waitUntilIdle());
    QCOMPARE(*shown, (QStringList{QStringLiteral("Ostrevin"), message}));
    QVERIFY(!*busyWhenShown);
    QCOMPARE(RawBoxText(target), kTrickyText);
    QVERIFY(form_->isVisible());
    QVERIFY(!target->isReadOnly());

    // The window goes on with the next click.
    form_->SetConverters(kCoreEncode, kCoreDecode);
    (edit == Edit::Encode ? form_->Memo1 : form_->Memo2)->setPlainText(QStringLiteral("%u4E2D"));
    QTest::mouseClick(buttonOf(edit), Qt::LeftButton);
    QVERIFY(waitUntilIdle());
    QCOMPARE(BoxLines(*target), Lines{edit == Edit::Encode ? u"%25u4E2D" : u"中"});
    QCOMPARE(shown->size(), 2);
}

void LongWorkTest::closingDuringLongWork_data() {
    QTest::addColumn<bool>("paste");
    QTest::newRow("Encode") << false;
    QTest::newRow("paste") << true;
}

// The window goes while the worker converts or the pieces go in: nothing is
// left running and the busy cursor goes too.
void LongWorkTest::closingDuringLongWork() {
    QFETCH(bool, paste);
    auto started = std::make_shared<std::atomic<bool>>(false);
    auto done = std::make_shared<std::atomic<bool>>(false);
    form_->SetConverters(EncodeOnViews([started, done](const Lines& lines) {
                             *started = true;
                             std::this_thread::sleep_for(std::chrono::milliseconds(300));
                             *done = true;
                             return lines;
                         }),
                         kCoreDecode);
    if (paste) {
        // Far more than one turn of writing.
        PasteIntoBox(form_->Memo1, RepeatedLines(QStringLiteral("中文abc"), 300000));
    } else {
        form_->Memo1->setPlainText(LargeText());
        QTest::mouseClick(form_->Button3, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return started->load(); }));
    }
    QVERIFY(form_->IsBusy());
    QVERIFY(QApplication::overrideCursor());

    form_.reset();
    // The window waited for the worker: nothing runs on after it.
    QCOMPARE(done->load(), !paste);
    QTest::qWait(1);
    QVERIFY(!QApplication::overrideCursor());
    const QWidgetList windows = QApplication::topLevelWidgets();
    QVERIFY(std::none_of(windows.cbegin(), windows.cend(), [](QWidget* widget) { return widget->isVisible(); }));
}

void LongWorkTest::closingCancelsAndClosesAtOnce_data() {
    QTest::addColumn<Closed>("closed");
    QTest::addColumn<CloseBy>("closeBy");
    QTest::newRow("Encode, 退出") << Closed::Encode << CloseBy::ExitButton;
    QTest::newRow("Encode, title bar") << Closed::Encode << CloseBy::TitleBar;
    QTest::newRow("paste, 退出") << Closed::Paste << CloseBy::ExitButton;
    QTest::newRow("paste, title bar") << Closed::Paste << CloseBy::TitleBar;
    QTest::newRow("undo of a clear, title bar") << Closed::UndoOfClear << CloseBy::TitleBar;
}

// With the progress dialog up, 退出 and the title bar's close button close
// the window at once; the run is canceled as by Cancel, the box keeping its
// text.
void LongWorkTest::closingCancelsAndClosesAtOnce() {
    QFETCH(Closed, closed);
    QFETCH(CloseBy, closeBy);
    auto slowly = [](const Lines& lines) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        return lines;
    };
    form_->SetConverters(EncodeOnViews(slowly), OnViews(slowly));
    TTextBox* target = closed == Closed::Encode ? form_->Memo2 : form_->Memo1;
    PasteIntoBox(target, kTrickyText);
    // Several seconds of writing, far longer than the dialog's delay.
    const QString large = RepeatedLines(QStringLiteral("中文abc"), 600000);
    QString kept = kTrickyText;
    if (closed == Closed::Paste) {
        PasteIntoBox(form_->Memo1, large);
    } else if (closed == Closed::UndoOfClear) {
        PasteIntoBox(form_->Memo1, large);
        QVERIFY(waitUntilIdle());
        form_->Memo1DblClick();
        QVERIFY(waitUntilIdle());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        kept.clear();
        QTest::keyClick(form_->Memo1, Qt::Key_Z, Qt::ControlModifier);
    } else {
        form_->Memo1->setPlainText(RepeatedLines(QStringLiteral("ab"), 16 * 8192));
        QTest::mouseClick(form_->Button3, Qt::LeftButton);
    }
    QVERIFY(form_->IsBusy());
    QVERIFY(QTest::qWaitFor([&] {
        auto* dialog = form_->findChild<QProgressDialog*>();
        return dialog && dialog->isVisible();
    }));

    // No modal window blocks the window manager's close request.
    QVERIFY(!QApplication::activeModalWidget());
    if (closeBy == CloseBy::ExitButton) {
        QTest::mouseClick(form_->Button1, Qt::LeftButton);
    } else {
        form_->close();
    }
    QVERIFY(!form_->isVisible());
    QVERIFY(waitUntilIdle());
    QCOMPARE(RawBoxText(target), kept);
    QVERIFY(!QApplication::overrideCursor());
}

void LongWorkTest::longWorkOnTheWindowsThreadShowsTheBusyCursor_data() {
    QTest::addColumn<Wait>("wait");
    QTest::addColumn<bool>("large");
    for (const bool large : {true, false}) {
        const char* size = large ? "large" : "small";
        QTest::addRow("Ctrl+C, %s", size) << Wait::Copy << large;
        if (large) QTest::addRow("Ctrl+C, at the threshold") << Wait::CopyAtThreshold << true;
        if (large) QTest::addRow("Ctrl+Z of typing, at the threshold") << Wait::UndoOfTypingAtThreshold << true;
        QTest::addRow("double-click clear, %s", size) << Wait::Clear << large;
        QTest::addRow("its Ctrl+Z, %s", size) << Wait::UndoOfClear << large;
        QTest::addRow("its Ctrl+Y, %s", size) << Wait::RedoOfClear << large;
        QTest::addRow("Ctrl+A Delete, %s", size) << Wait::DeleteAll << large;
    }
}

// A copy, a clear, the undo and redo of a clear and Ctrl+A Delete of a large
// text run without returning to the event loop: the busy cursor shows while
// they work (seen from the clipboard's and the document's first signal, which
// comes in the middle of it; emptying the document is the long part of
// Ctrl+A Delete) and goes afterwards. A small text changes no cursor.
void LongWorkTest::longWorkOnTheWindowsThreadShowsTheBusyCursor() {
    QFETCH(Wait, wait);
    QFETCH(bool, large);
    TTextBox* box = form_->Memo1;
    // Few lines, long enough together: a large text made quickly.
    QString text = large ? RepeatedLines(QString(1000, QChar(0x4E2D)), BusyCursor::kUnits / 1000 + 1)
                         : QStringLiteral("中文abc\n");
    // Lines of 1023 units and a line break: exactly the threshold.
    if (wait == Wait::CopyAtThreshold) text = RepeatedLines(QString(1023, QChar(0x4E2D)), BusyCursor::kUnits / 1024);
    // With the x typed at its end, the box then counts exactly the threshold
    // (its last paragraph's end included).
    if (wait == Wait::UndoOfTypingAtThreshold) {
        text = RepeatedLines(QString(1023, QChar(0x4E2D)), BusyCursor::kUnits / 1024);
        text.chop(2);
    }
    box->setPlainText(text);
    if (wait == Wait::UndoOfClear || wait == Wait::RedoOfClear) form_->Memo1DblClick();
    if (wait == Wait::UndoOfTypingAtThreshold) {
        box->moveCursor(QTextCursor::End);
        QTest::keyClick(box, Qt::Key_X);
        QCOMPARE(qsizetype{box->document()->characterCount()}, BusyCursor::kUnits);
    }
    if (wait == Wait::RedoOfClear) {
        QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(waitUntilIdle());
    }
    QVERIFY(!QApplication::overrideCursor());

    std::optional<Qt::CursorShape> duringWork;
    const auto look = [&] {
        if (!duringWork) duringWork = QApplication::overrideCursor() ? QApplication::overrideCursor()->shape()
                                                                     : Qt::ArrowCursor;
    };
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, box, look);
    QObject::connect(box->document(), &QTextDocument::contentsChange, box, look);
    switch (wait) {
        case Wait::Copy:
        case Wait::CopyAtThreshold:
            box->selectAll();
            QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
            break;
        case Wait::Clear: QTest::mouseDClick(box->viewport(), Qt::LeftButton, {}, QPoint(10, 5)); break;
        case Wait::UndoOfClear:
        case Wait::UndoOfTypingAtThreshold: QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier); break;
        case Wait::RedoOfClear: QTest::keyClick(box, Qt::Key_Y, Qt::ControlModifier); break;
        case Wait::DeleteAll:
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(box, Qt::Key_Delete);
            break;
    }
    // Whatever goes on over later turns has ended.
    QVERIFY(waitUntilIdle());
    QObject::disconnect(QGuiApplication::clipboard(), nullptr, box, nullptr);
    QVERIFY(duringWork.has_value());
    QCOMPARE(*duringWork, large ? Qt::BusyCursor : Qt::ArrowCursor);
    // An undo or redo of a large text goes on from the event loop.
    QVERIFY(waitUntilIdle());
    QVERIFY(!QApplication::overrideCursor());
    const bool emptied = wait == Wait::Clear || wait == Wait::RedoOfClear || wait == Wait::DeleteAll;
    QCOMPARE(RawBoxText(box), emptied ? QString() : text);
}

namespace {

// A line of `units` units of `unit`: held in segments when longer than a
// paragraph.
QString LongLine(qsizetype units, char16_t unit) {
    return QString(units, QChar(unit));
}

}  // namespace

void LongWorkTest::copyInPiecesMatchesTheWholeCopy_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("from");  // selection in positions of the document
    QTest::addColumn<int>("to");    // -1: the end
    QTest::addColumn<qsizetype>("pieceUnits");
    // A line of three segments after the line "ab": the first join sits at
    // document position 3 + kLongestParagraph.
    const QString segmented = QStringLiteral("ab\n") + LongLine(2 * kLongestParagraph + 7, u'x') + QStringLiteral("\ncd\n");
    const int firstJoin = 3 + static_cast<int>(kLongestParagraph);
    QTest::newRow("piece ends just before a join") << segmented << 0 << -1 << qsizetype{firstJoin};
    QTest::newRow("piece ends on a join") << segmented << 0 << -1 << qsizetype{firstJoin + 1};
    QTest::newRow("piece ends just after a join") << segmented << 0 << -1 << qsizetype{firstJoin + 2};
    QTest::newRow("selection starting on a join") << segmented << firstJoin << -1 << qsizetype{1000};
    QTest::newRow("selection inside a segmented line") << segmented << 10 << 2 * firstJoin << qsizetype{777};
    QTest::newRow("tricky units a unit at a time") << RepeatedLines(kTrickyText, 3) << 0 << -1 << qsizetype{1};
    QTest::newRow("surrogate pairs cut by every piece")
        << RepeatedLines(Units({0xD83D, 0xDE00, 0xD83D, 0xDE00, u'a'}), 5) << 1 << -1 << qsizetype{2};
}

// A copy read in pieces holds what one read of the whole selection gives:
// segments joined across the pieces' ends, line breaks as LF, every unit as
// the box holds it.
void LongWorkTest::copyInPiecesMatchesTheWholeCopy() {
    QFETCH(QString, text);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(qsizetype, pieceUnits);
    TTextBox* box = form_->Memo1;
    PasteIntoBox(box, text);
    QVERIFY(waitUntilIdle());
    QTextCursor selection(box->document());
    selection.setPosition(from);
    selection.setPosition(to < 0 ? box->document()->characterCount() - 1 : to, QTextCursor::KeepAnchor);
    box->setTextCursor(selection);
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));

    auto* copy = box->NewCopy(pieceUnits);
    QSignalSpy ended(copy, &SelectionCopy::ended);
    copy->Start();
    QVERIFY(QTest::qWaitFor([&] { return !ended.isEmpty(); }, 60000));
    QCOMPARE(ended.size(), 1);
    QCOMPARE(ended.front().front().toBool(), true);
    QCOMPARE(QGuiApplication::clipboard()->text(), SelectedBoxText(selection));
    // Other programs get it as UTF-8, made piece by piece.
    QCOMPARE(QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("text/plain")),
             ToUtf8(SelectedBoxText(selection)));
    QVERIFY(!box->isReadOnly());
    QVERIFY(!box->IsBusy());
    // Nothing of the copy stays with the box.
    QTRY_VERIFY(box->findChildren<SelectionCopy*>().isEmpty());
}

// Cancel in the dialog of a long copy leaves the clipboard as it was and the
// box as usable as before.
void LongWorkTest::canceledCopyLeavesTheClipboard() {
    TTextBox* box = form_->Memo2;
    box->setPlainText(RepeatedLines(QStringLiteral("%u4E2D"), 50000));
    box->selectAll();
    const QString memo1Before = RawBoxText(form_->Memo1);
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    // A unit at a time: many seconds, far past the dialog's delay.
    box->NewCopy(1)->Start();
    QVERIFY(form_->IsBusy());
    QVERIFY(box->isReadOnly());
    QVERIFY(QApplication::overrideCursor());
    // Clicks meanwhile start nothing: the box's text stays put under the copy.
    QTest::mouseClick(form_->Button6, Qt::LeftButton);
    QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
    QProgressDialog* dialog = nullptr;
    QVERIFY(QTest::qWaitFor([&] {
        dialog = form_->findChild<QProgressDialog*>();
        return dialog && dialog->isVisible();
    }));
    QCOMPARE(dialog->labelText(), QStringLiteral("正在复制…"));
    QVERIFY(dialog->findChild<QProgressBar*>()->value() > 0);
    QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
    QVERIFY(waitUntilIdle());
    QTest::qWait(50);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    QVERIFY(!box->isReadOnly());
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(RawBoxText(form_->Memo1), memo1Before);
}

void LongWorkTest::removalInPiecesKeepsTheText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");  // -1: the end
    QTest::addColumn<QString>("inserted");
    QTest::addColumn<qsizetype>("pieceUnits");
    const QString lines = RepeatedLines(QStringLiteral("中文 abc"), 300);
    const QString segmented = RepeatedLines(QStringLiteral("ab"), 3) + LongLine(3 * kLongestParagraph, u'y') +
                              QStringLiteral("\n") + RepeatedLines(QStringLiteral("cd"), 3);
    QTest::newRow("all of many lines, clear") << lines << 0 << -1 << QString() << qsizetype{50};
    QTest::newRow("mid-line to mid-line") << lines << 5 << 1001 << QStringLiteral("x\ny") << qsizetype{7};
    QTest::newRow("across the joins of a long line, clear")
        << segmented << 4 << int(kLongestParagraph) * 2 << QString() << qsizetype{10000};
    QTest::newRow("segments around a selection that ends in one")
        << segmented << 2 << int(kLongestParagraph) + 100 << QStringLiteral("zz") << qsizetype{30000};
    QTest::newRow("whole text with segments, pieces of a unit")
        << QStringLiteral("a\nb\n") + LongLine(kLongestParagraph + 3, u'q') << 0 << -1 << QString() << qsizetype{1};
}

// The old text goes in pieces from its end backwards: the box ends with the
// text that one removal gives, no paragraph longer than a segment, and one
// undo brings the old text back, whether the old text goes first or last.
void LongWorkTest::removalInPiecesKeepsTheText() {
    QFETCH(QString, text);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, inserted);
    QFETCH(qsizetype, pieceUnits);
    const auto makeDocument = [&](QTextDocument& document) {
        QTextCursor start(&document);
        InsertBoxText(start, text);
        document.clearUndoRedoStacks();
    };
    const auto select = [&](QTextDocument& document) {
        QTextCursor range(&document);
        range.setPosition(from);
        range.setPosition(to < 0 ? document.characterCount() - 1 : to, QTextCursor::KeepAnchor);
        return range;
    };
    QTextDocument whole;
    makeDocument(whole);
    const QString before = BoxRawText(whole);
    QTextCursor wholeRange = select(whole);
    InsertBoxText(wholeRange, inserted);

    for (const qsizetype largestRemovedFirst : {TextReplacement::kLargestTextRemovedFirst, qsizetype{0}}) {
        QTextDocument inPieces;
        makeDocument(inPieces);
        TextReplacement replacement(select(inPieces), inserted, pieceUnits, largestRemovedFirst);
        replacement.Start();
        QVERIFY(QTest::qWaitFor([&] { return replacement.IsFinished(); }, 60000));
        QCOMPARE(BoxRawText(inPieces), BoxRawText(whole));
        QCOMPARE(replacement.EndCursor().position(), wholeRange.position());
        for (QTextBlock block = inPieces.begin(); block.isValid(); block = block.next()) {
            QVERIFY2(block.length() - 1 <= kLongestParagraph, qPrintable(QString::number(block.length())));
        }
        // One step: nothing is left to undo after it.
        inPieces.undo();
        QCOMPARE(BoxRawText(inPieces), before);
        QVERIFY(!inPieces.isUndoAvailable());
    }
}

void LongWorkTest::droppedLargeFileGoesInAsALongEdit_data() {
    QTest::addColumn<bool>("cancel");
    QTest::newRow("to the end") << false;
    QTest::newRow("Cancel") << true;
}

// A file far larger than one turn's writing goes in as a paste does: read-only
// box, busy cursor, the dialog with Cancel that leaves the box as it was; or
// the whole file as one undo step, the cursor after it.
void LongWorkTest::droppedLargeFileGoesInAsALongEdit() {
    QFETCH(bool, cancel);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString text = RepeatedLines(QStringLiteral("中文abc"), 600000);
    QFile file(folder.filePath(QStringLiteral("large.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write(text.toUtf8()) > 0);
    file.close();
    TTextBox* box = form_->Memo1;
    PasteIntoBox(box, kTrickyText);

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(file.fileName())});
    const QPoint at(20, 20);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(box->viewport(), &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(box->viewport(), &drop);
    QVERIFY(drop.isAccepted());
    QVERIFY(form_->IsBusy());
    QVERIFY(box->isReadOnly());
    QVERIFY(QApplication::overrideCursor());

    if (cancel) {
        QProgressDialog* dialog = nullptr;
        QVERIFY(QTest::qWaitFor([&] {
            dialog = form_->findChild<QProgressDialog*>();
            return dialog && dialog->isVisible();
        }));
        QCOMPARE(dialog->labelText(), QStringLiteral("正在载入文件…"));
        QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
    }
    QVERIFY(waitUntilIdle());
    QVERIFY(!box->isReadOnly());
    QVERIFY(!QApplication::overrideCursor());
    if (cancel) {
        // The file would have replaced the whole text, which the box emptied
        // first: its text comes back, as the one undo step it was.
        QVERIFY(waitUntilIdle());
        QCOMPARE(RawBoxText(box), kTrickyText);
        QVERIFY(!box->History().CanRedo());
        return;
    }
    QCOMPARE(RawBoxText(box), text);
    QCOMPARE(CursorUnit(box), text.size());
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(waitUntilIdle());
    QCOMPARE(RawBoxText(box), kTrickyText);
}

namespace {

// Text that another program holds: it comes when read, which over a display
// connection takes a while for a large text. Records whether the busy cursor
// showed then.
class FetchedText : public QMimeData {
public:
    mutable std::optional<Qt::CursorShape> cursorWhenRead;

    bool hasFormat(const QString& type) const override { return type == QStringLiteral("text/plain"); }
    QStringList formats() const override { return {QStringLiteral("text/plain")}; }

protected:
    QVariant retrieveData(const QString& type, QMetaType) const override {
        if (type != QStringLiteral("text/plain")) return QVariant();
        if (!cursorWhenRead) {
            const QCursor* shown = QApplication::overrideCursor();
            cursorWhenRead = shown != nullptr ? shown->shape() : Qt::ArrowCursor;
        }
        return QStringLiteral("中文 from elsewhere");
    }
};

}  // namespace

// A paste shows the busy cursor while the text comes, since its size is known
// only once it is there.
void LongWorkTest::textFromElsewhereIsFetchedBehindTheBusyCursor() {
    TTextBox* box = form_->Memo1;
    box->clear();
    auto* data = new FetchedText;
    QGuiApplication::clipboard()->setMimeData(data);  // which owns it
    box->setFocus();
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    QVERIFY(data->cursorWhenRead.has_value());
    QCOMPARE(*data->cursorWhenRead, Qt::BusyCursor);
    QCOMPARE(RawBoxText(box), QStringLiteral("中文 from elsewhere"));
    QVERIFY(!QApplication::overrideCursor());
}

void LongWorkTest::longEditShowsTheBusyCursorFromItsFirstPiece_data() {
    QTest::addColumn<qsizetype>("units");
    QTest::addColumn<bool>("busy");
    QTest::newRow("at the threshold") << LongBoxEdit::kFeedbackUnits << true;
    QTest::newRow("one unit less") << LongBoxEdit::kFeedbackUnits - 1 << false;
}

// An edit large enough to take a turn's time shows the busy cursor before its
// first piece goes in; a smaller one is done at once and changes no cursor.
void LongWorkTest::longEditShowsTheBusyCursorFromItsFirstPiece() {
    QFETCH(qsizetype, units);
    QFETCH(bool, busy);
    TTextBox* box = form_->Memo1;
    box->clear();
    const QString text = RepeatedLines(QString(99, u'x'), static_cast<int>(units / 100)) + QString(units % 100, u'y');
    QCOMPARE(text.size(), units);
    std::optional<bool> busyAtFirstPiece;
    const QMetaObject::Connection watching = connect(box->document(), &QTextDocument::contentsChange, box, [&] {
        if (!busyAtFirstPiece) busyAtFirstPiece = QApplication::overrideCursor() != nullptr;
    });
    auto* edit = new LongBoxEdit(*box, box->History(), box->textCursor(), text, QStringLiteral("正在粘贴…"));
    edit->Start();
    const bool idle = waitUntilIdle();
    disconnect(watching);
    QVERIFY(idle);
    QVERIFY(busyAtFirstPiece.has_value());
    QCOMPARE(*busyAtFirstPiece, busy);
    QCOMPARE(RawBoxText(box), text);
    // Nothing of the edit stays with the box.
    QTRY_VERIFY(box->findChildren<LongBoxEdit*>().isEmpty());
}

// Old text larger than the replacement removes first stays in the document,
// after what is written, until the last piece: Cancel then has only the new
// text to take out.
void LongWorkTest::largeOldTextStaysUntilTheLastPiece() {
    QTextDocument document(QStringLiteral("old\ntext"));
    QTextCursor range(&document);
    range.select(QTextCursor::Document);
    // A piece a unit: many turns' work.
    const QString text(200000, u'x');
    TextReplacement replacement(range, text, 1, 0);
    replacement.Start();
    QVERIFY(!replacement.IsFinished());
    const QString during = BoxRawText(document);
    QVERIFY2(during.startsWith(u'x') && during.endsWith(QStringLiteral("old\u2029text")), qPrintable(during.right(20)));
    QVERIFY(QTest::qWaitFor([&] { return replacement.IsFinished(); }, 60000));
    QCOMPARE(BoxRawText(document), text);
}

int main(int argc, char* argv[]) {
    TApplication app(argc, argv);
    LongWorkTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "long_work_test.moc"

namespace {

// Every kind of line break the box takes, the units a careless copy changes,
// a line held in segments, among enough lines to go in as a long edit.
QString WrittenWithEveryBreak() {
    return kTrickyText + Units({u'\r', u'\n', u'a', u'\r', u'b', 0x2029, u'c', 0xFDD0, u'd', 0xFDD1, u'\r', u'\r', u'\n'}) +
           QString(2 * kLongestParagraph + 3, QChar(0x00E9)) + u'\n' + RepeatedLines(QStringLiteral("中文abc"), 60000);
}

// Empties the box as a user would: the double-click in the upper box, Ctrl+A
// and Delete in the lower one.
void EmptyBox(TForm1& form, TTextBox* box) {
    if (box == form.Memo1) {
        QTest::mouseDClick(box->viewport(), Qt::LeftButton, {}, QPoint(10, 5));
    } else {
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Delete);
    }
}

void TypeAtEnd(TTextBox* box) {
    box->moveCursor(QTextCursor::End);
    QTest::keyClick(box, Qt::Key_X);
}

}  // namespace

void LongWorkTest::writtenTextComesBackWithoutARead_data() {
    QTest::addColumn<Written>("written");
    QTest::addColumn<bool>("typedSince");
    for (const bool typed : {false, true}) {
        const char* since = typed ? ", typed into since" : "";
        QTest::addRow("paste of every line break%s", since) << Written::Paste << typed;
        QTest::addRow("Decode of escaped line breaks%s", since) << Written::Decode << typed;
        QTest::addRow("Encode%s", since) << Written::Encode << typed;
    }
}

// The text that a whole-text edit wrote is the next step's snapshot without
// a read of the box, unit for unit what a read gives, line breaks and all;
// so is the text that an undo put back. Typing makes the step read the box.
void LongWorkTest::writtenTextComesBackWithoutARead() {
    QFETCH(Written, written);
    QFETCH(bool, typedSince);
    TTextBox* box = written == Written::Encode ? form_->Memo2 : form_->Memo1;
    switch (written) {
        case Written::Paste: PasteIntoBox(form_->Memo1, WrittenWithEveryBreak()); break;
        case Written::Decode:
            // Results holding CR LF, CR, U+2029, U+FDD0, U+FDD1, U+2028,
            // U+0000, U+00A0 and a lone surrogate.
            form_->Memo2->setPlainText(
                RepeatedLines(QStringLiteral("%u4E2D%0D%0Aa%0Db%u2029c%uFDD0d%uFDD1%0D%0D%0Ae%u2028%00%A0%uD800"),
                              30000));
            QTest::mouseClick(form_->Button6, Qt::LeftButton);
            break;
        case Written::Encode:
            form_->Memo1->setPlainText(WrittenWithEveryBreak());
            QTest::mouseClick(form_->Button3, Qt::LeftButton);
            break;
    }
    QVERIFY(waitUntilIdle());
    BoxHistory& history = box->History();
    QVERIFY(history.KnowsBoxText());
    if (typedSince) {
        TypeAtEnd(box);
        QVERIFY(!history.KnowsBoxText());
    }
    const QString before = RawBoxText(box);
    QVERIFY(before.size() > TTextBox::kInlinePasteUnits);

    EmptyBox(*form_, box);
    QVERIFY(waitUntilIdle());
    QCOMPARE(RawBoxText(box), QString());
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(waitUntilIdle());
    QCOMPARE(RawBoxText(box), before);
    // What the undo put back is known in turn.
    QVERIFY(history.KnowsBoxText());
    QTest::keyClick(box, Qt::Key_Y, Qt::ControlModifier);
    QVERIFY(waitUntilIdle());
    QCOMPARE(RawBoxText(box), QString());
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(waitUntilIdle());
    QCOMPARE(RawBoxText(box), before);
}

void LongWorkTest::cancelWhileReadingKeepsTheBox_data() {
    QTest::addColumn<ReadBefore>("action");
    QTest::newRow("double-click clear") << ReadBefore::DoubleClickClear;
    QTest::newRow("paste over all") << ReadBefore::PasteOverAll;
    QTest::newRow("Encode into the lower box") << ReadBefore::Encode;
    QTest::newRow("Encode into the lower box, converted") << ReadBefore::EncodeConverted;
    QTest::newRow("Ctrl+Z after typing") << ReadBefore::UndoAfterTyping;
}

// A whole-text step over a long text that was typed into since it was
// written reads the text in pieces first, behind the dialog: Cancel then
// leaves the box, its typing and its history as they were, and the step done
// again without Cancel reads the text unit for unit.
void LongWorkTest::cancelWhileReadingKeepsTheBox() {
    QFETCH(ReadBefore, action);
    const bool encode = action == ReadBefore::Encode || action == ReadBefore::EncodeConverted;
    TTextBox* box = encode ? form_->Memo2 : form_->Memo1;
    // Short lines, so that reading them takes several turns.
    const QString lines = RepeatedLines(QStringLiteral("中文abc"), kReadAtOnceUnits / 6 + 1);
    box->setPlainText(lines);
    if (encode) form_->Memo1->setPlainText(LargeText());
    if (action == ReadBefore::UndoAfterTyping) {
        // A snapshot to undo to, and typing undone before the Ctrl+Z.
        box->setPlainText(QStringLiteral("before"));
        PasteIntoBox(box, lines);
        QVERIFY(waitUntilIdle());
        TypeAtEnd(box);
        QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    } else {
        TypeAtEnd(box);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    BoxHistory& history = box->History();
    QVERIFY(history.ReadsLongText());
    const QString text = RawBoxText(box);
    history.TakeToolkitSteps();
    const qsizetype undoSteps = history.Steps().UndoSteps();
    const qsizetype redoSteps = history.Steps().RedoSteps();
    const auto act = [&] {
        switch (action) {
            case ReadBefore::DoubleClickClear: form_->Memo1DblClick(); break;
            case ReadBefore::PasteOverAll: PasteIntoBox(box, kTrickyText + QString(TTextBox::kInlinePasteUnits, u'p')); break;
            case ReadBefore::Encode:
            case ReadBefore::EncodeConverted: QTest::mouseClick(form_->Button3, Qt::LeftButton); break;
            case ReadBefore::UndoAfterTyping: QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier); break;
        }
    };

    act();
    QVERIFY(form_->IsBusy());
    QVERIFY(box->isReadOnly());
    auto* dialog = form_->findChild<QProgressDialog*>();
    QVERIFY(dialog);
    bool canceled = false;
    bool unchangedAtCancel = false;
    const auto cancel = [&] {
        canceled = true;
        unchangedAtCancel = RawBoxText(box) == text;
        dialog->findChild<QPushButton*>()->click();
    };
    auto* bar = dialog->findChild<QProgressBar*>();
    if (action == ReadBefore::EncodeConverted) {
        // The converting share of the bar full, the result waits for the
        // reading of the box it replaces.
        QVERIFY(QTest::qWaitFor([&] { return bar->value() >= bar->maximum() / 5; }));
        QTest::qWait(50);
        cancel();
    } else {
        connect(bar, &QProgressBar::valueChanged, this, [&] {
            if (!canceled) cancel();
        });
    }
    QVERIFY(waitUntilIdle());
    QVERIFY(canceled);
    QVERIFY(unchangedAtCancel);
    QCOMPARE(RawBoxText(box), text);
    QVERIFY(!box->isReadOnly());
    // Nothing of the step goes on afterwards.
    QVERIFY(!QTest::qWaitFor([&] { return box->isReadOnly(); }, 1000));
    QCOMPARE(history.Steps().UndoSteps(), undoSteps);
    QCOMPARE(history.Steps().RedoSteps(), redoSteps);
    // The typing is still a step: the next to undo, or after the first
    // Ctrl+Z the next to redo.
    const HistoryStep* typing =
        action == ReadBefore::UndoAfterTyping ? history.Steps().NextRedo() : history.Steps().NextUndo();
    QVERIFY(typing != nullptr && std::holds_alternative<TextEditStep>(*typing));

    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    act();
    // The bar goes on from the reading to the writing, never back.
    QList<int> progress;
    auto* secondDialog = form_->findChild<QProgressDialog*>();
    QVERIFY(secondDialog);
    connect(secondDialog->findChild<QProgressBar*>(), &QProgressBar::valueChanged, this,
            [&](int value) { progress.append(value); });
    QVERIFY(waitUntilIdle());
    QVERIFY(!progress.isEmpty());
    QVERIFY2(std::is_sorted(progress.cbegin(), progress.cend()), qPrintable(QString::number(progress.size())));
    QVERIFY(RawBoxText(box) != text);
    if (action == ReadBefore::UndoAfterTyping) {
        // The text read comes back with redo.
        QTest::keyClick(box, Qt::Key_Y, Qt::ControlModifier);
    } else {
        QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    }
    QVERIFY(waitUntilIdle());
    QCOMPARE(RawBoxText(box), text);
}

// A file dropped onto a box while a long edit writes into it is refused:
// neither the box's text nor its history gets anything of it.
void LongWorkTest::fileDroppedDuringALongEditIsRefused() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QFile file(folder.filePath(QStringLiteral("small.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write("dropped\n") > 0);
    file.close();
    TTextBox* box = form_->Memo1;
    PasteIntoBox(box, kTrickyText);
    box->History().TakeToolkitSteps();
    const qsizetype undoSteps = box->History().Steps().UndoSteps();
    const QString large = RepeatedLines(QStringLiteral("中文abc"), 600000);
    PasteIntoBox(box, large);
    QVERIFY(form_->IsBusy());

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(file.fileName())});
    const QPoint at(20, 20);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(box->viewport(), &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(box->viewport(), &drop);
    QVERIFY(!drop.isAccepted());
    QVERIFY(waitUntilIdle());
    QCOMPARE(RawBoxText(box), large);
    // The paste is the one new step, and nothing can be redone.
    QCOMPARE(box->History().Steps().UndoSteps(), undoSteps + 1);
    QVERIFY(!box->History().CanRedo());
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(waitUntilIdle());
    QCOMPARE(RawBoxText(box), kTrickyText);
}

// Cancel of a long edit leaves the history as it was: the steps before it
// still undo, the step undone before it still redoes, and nothing new is
// there to redo.
void LongWorkTest::cancelKeepsTheWholeHistory() {
    TTextBox* box = form_->Memo1;
    PasteIntoBox(box, kTrickyText);
    TypeAtEnd(box);
    const QString typed = RawBoxText(box);
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(RawBoxText(box), kTrickyText);
    const qsizetype undoSteps = box->History().Steps().UndoSteps();
    QCOMPARE(box->History().Steps().RedoSteps(), 1);

    PasteIntoBox(box, RepeatedLines(QStringLiteral("%u4E2D%u6587abc"), 200000));
    QVERIFY(form_->IsBusy());
    box->CancelLongWork();
    QVERIFY(waitUntilIdle());
    QCOMPARE(RawBoxText(box), kTrickyText);
    QCOMPARE(box->History().Steps().UndoSteps(), undoSteps);
    QCOMPARE(box->History().Steps().RedoSteps(), 1);
    QTest::keyClick(box, Qt::Key_Y, Qt::ControlModifier);
    QVERIFY(waitUntilIdle());
    QCOMPARE(RawBoxText(box), typed);
    QVERIFY(!box->History().CanRedo());
}
