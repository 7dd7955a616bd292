// The marks that Encode and Decode leave on the source lines that are no
// valid string literal body: where they sit, what hovering and F8 show, what
// a screen reader is told, and when they go.
#include <memory>

#include <QAccessible>
#include <QApplication>
#include <QHelpEvent>
#include <QList>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStringList>
#include <QTest>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextFormat>
#include <QTextEdit>
#include <QToolTip>

#include "window/Unit1.h"
#include "box_text.h"
#include "box/line_segments.h"
#include "box/literal_marks.h"

namespace {

// The text under each mark of the box, in order.
QStringList MarkedTexts(const QPlainTextEdit* box) {
    QStringList texts;
    for (const QTextEdit::ExtraSelection& selection : box->extraSelections())
        texts << SelectedBoxText(selection.cursor);
    return texts;
}

// The tooltip of each mark of the box, looked up at its first unit.
QStringList MarkToolTips(QPlainTextEdit* box) {
    QStringList tips;
    for (const QTextEdit::ExtraSelection& selection : box->extraSelections())
        tips << LiteralMarks::Of(*box).ToolTipAt(selection.cursor.selectionStart());
    return tips;
}

}  // namespace

class LiteralMarksTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void marksWhereAndWhy_data();
    void marksWhereAndWhy();
    void hoverShowsTheReason();
    void marksGoWithAnEditOrTheNextConversion();
    void keyboardAndScreenReaderReachTheMarks();
    void markInALongLineHeldInSegments();
    void manyBadLinesAreCapped();

private:
    void convert(QPlainTextEdit* source, const QString& text);

    std::unique_ptr<TForm1> form_;
};

void LiteralMarksTest::init() {
    form_ = std::make_unique<TForm1>();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
}

void LiteralMarksTest::cleanup() {
    form_.reset();
}

// Puts `text` into `source` and converts it from there: Encode from Memo1,
// Decode from Memo2.
void LiteralMarksTest::convert(QPlainTextEdit* source, const QString& text) {
    source->setPlainText(text);
    QTest::mouseClick(source == form_->Memo1 ? form_->Button3 : form_->Button6, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!form_->IsBusy(), 60000);
}

void LiteralMarksTest::marksWhereAndWhy_data() {
    QTest::addColumn<bool>("decode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("marked");
    QTest::addColumn<QStringList>("tips");

    QTest::newRow("Windows path") << false << QStringLiteral("ok\nC:\\xampp\\htdocs\n") << QStringList{"\\xa"}
                                  << QStringList{"第 2 行第 3 列：\\x 后面必须有两位十六进制数字"};
    QTest::newRow("each kind") << false
                               << QStringLiteral("a\"b\nok\nx\\u{110000}y\nab\\\n\\u9fFG\n\\x4\n\\u{4G}\n")
                               << QStringList{"\"", "\\u{110000}", "\\", "\\u9fF", "\\x4", "\\u{4"}
                               << QStringList{"第 1 行第 2 列：\" 必须写成 \\\"",
                                              "第 3 行第 2 列：\\u{...} 的码点超出了 10FFFF",
                                              "第 4 行第 3 列：行末的 \\ 必须写成 \\\\",
                                              "第 5 行第 1 列：\\u 后面必须有四位十六进制数字或 {十六进制数字}",
                                              "第 6 行第 1 列：\\x 后面必须有两位十六进制数字",
                                              "第 7 行第 1 列：\\u 后面必须有四位十六进制数字或 {十六进制数字}"};
    QTest::newRow("column in characters") << false << QStringLiteral("中😀\"") << QStringList{"\""}
                                          << QStringList{"第 1 行第 3 列：\" 必须写成 \\\""};
    // Empty results of valid lines: an empty line, a lone line continuation.
    QTest::newRow("valid lines with an empty result") << false << QStringLiteral("\n\\\u2028\n\nok\n")
                                                      << QStringList{} << QStringList{};
    QTest::newRow("decode marks its source") << true << QStringLiteral("%u4E2D\n%u4E2D\\x\n") << QStringList{"\\x"}
                                             << QStringList{"第 2 行第 7 列：\\x 后面必须有两位十六进制数字"};
}

void LiteralMarksTest::marksWhereAndWhy() {
    QFETCH(bool, decode);
    QFETCH(QString, text);
    QFETCH(QStringList, marked);
    QFETCH(QStringList, tips);
    QPlainTextEdit* source = decode ? form_->Memo2 : form_->Memo1;
    QPlainTextEdit* target = decode ? form_->Memo1 : form_->Memo2;
    convert(source, text);

    QCOMPARE(MarkedTexts(source), marked);
    QCOMPARE(MarkToolTips(source), tips);
    for (const QTextEdit::ExtraSelection& selection : source->extraSelections()) {
        QCOMPARE(selection.format.underlineStyle(), QTextCharFormat::WaveUnderline);
        QVERIFY(selection.format.hasProperty(QTextFormat::BackgroundBrush));
    }
    QVERIFY(target->extraSelections().isEmpty());
    // A conversion with bad lines is no error: no message, no dialog.
    QVERIFY(form_->StatusBar1->currentMessage().isEmpty());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

void LiteralMarksTest::hoverShowsTheReason() {
    convert(form_->Memo1, QStringLiteral("ok\nC:\\xampp\\htdocs\n"));
    QPlainTextEdit* box = form_->Memo1;
    QCOMPARE(box->extraSelections().size(), 1);
    QTextCursor onMark(box->document());
    onMark.setPosition(box->extraSelections().front().cursor.selectionStart() + 1);
    const QPoint overMark = box->cursorRect(onMark).center();

    // Either half of the mark's last unit is over the mark.
    const QTextCursor mark = box->extraSelections().front().cursor;
    QCOMPARE(LiteralMarks::Of(*box).ToolTipAt(mark.selectionEnd()), LiteralMarks::Of(*box).ToolTipAt(mark.selectionStart()));
    QCOMPARE(LiteralMarks::Of(*box).ToolTipAt(mark.selectionEnd() + 1), QString());

    QHelpEvent hover(QEvent::ToolTip, overMark, box->viewport()->mapToGlobal(overMark));
    QApplication::sendEvent(box->viewport(), &hover);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QStringLiteral("第 2 行第 3 列：\\x 后面必须有两位十六进制数字"));

    // Over the valid first line, and far right of the marked line's end.
    QToolTip::hideText();
    QTRY_VERIFY(!QToolTip::isVisible());
    for (const QPoint elsewhere : {box->cursorRect(QTextCursor(box->document())).center(),
                                   QPoint(box->viewport()->width() - 5, overMark.y())}) {
        QHelpEvent away(QEvent::ToolTip, elsewhere, box->viewport()->mapToGlobal(elsewhere));
        QApplication::sendEvent(box->viewport(), &away);
        QVERIFY(!QToolTip::isVisible() || QToolTip::text().isEmpty());
    }
    // The box's other mouse events pass as before.
    QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, overMark);
    QCOMPARE(box->textCursor().position(), onMark.position());
}

void LiteralMarksTest::marksGoWithAnEditOrTheNextConversion() {
    const QString bad = QStringLiteral("C:\\xampp\n");
    // An edit of the marked box.
    convert(form_->Memo1, bad);
    QCOMPARE(form_->Memo1->extraSelections().size(), 1);
    form_->Memo1->moveCursor(QTextCursor::End);
    QTest::keyClick(form_->Memo1, Qt::Key_A);
    QVERIFY(form_->Memo1->extraSelections().isEmpty());
    QCOMPARE(LiteralMarks::Of(*form_->Memo1).ToolTipAt(3), QString());

    // The next conversion, whichever way: Encode again with valid text, and
    // a Decode, which writes into the marked box.
    convert(form_->Memo1, bad);
    QCOMPARE(form_->Memo1->extraSelections().size(), 1);
    convert(form_->Memo1, QStringLiteral("ok\n"));
    QVERIFY(form_->Memo1->extraSelections().isEmpty());
    convert(form_->Memo1, bad);
    convert(form_->Memo2, QStringLiteral("%41\n"));
    QVERIFY(form_->Memo1->extraSelections().isEmpty());
    QVERIFY(form_->Memo2->extraSelections().isEmpty());
}

void LiteralMarksTest::keyboardAndScreenReaderReachTheMarks() {
    QPlainTextEdit* box = form_->Memo1;
    const QString plainDescription = box->accessibleDescription();
    convert(box, QStringLiteral("ok\na\"b\nok\nC:\\xampp\n"));
    QCOMPARE(box->accessibleDescription(),
             plainDescription + QStringLiteral("有 2 行不是有效的字符串，没有转换；第一处在第 2 行第 2 列：\" 必须写成 \\\"。"
                                               "按 F8 跳到下一处。"));

    // F8 goes from mark to mark and round again, showing each reason.
    box->setFocus();
    box->moveCursor(QTextCursor::Start);
    const int firstMark = box->extraSelections().at(0).cursor.selectionStart();
    const int secondMark = box->extraSelections().at(1).cursor.selectionStart();
    for (const int expected : {firstMark, secondMark, firstMark}) {
        QTest::keyClick(box, Qt::Key_F8);
        QCOMPARE(box->textCursor().position(), expected);
    }
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QStringLiteral("第 2 行第 2 列：\" 必须写成 \\\""));

    // Moving the cursor changes no text, so the marks stay; an edit restores
    // the description.
    QCOMPARE(box->extraSelections().size(), 2);
    QTest::keyClick(box, Qt::Key_Delete);
    QCOMPARE(box->accessibleDescription(), plainDescription);
    QTRY_VERIFY(!QToolTip::isVisible());
    box->moveCursor(QTextCursor::Start);
    QTest::keyClick(box, Qt::Key_F8);
    QCOMPARE(box->textCursor().position(), 0);
}

void LiteralMarksTest::markInALongLineHeldInSegments() {
    // The fault sits in the third segment of a line held in several.
    const qsizetype at = 2 * kLongestParagraph + 123;
    const QString line = QString(at, QLatin1Char('a')) + QStringLiteral("\\u{41") + QString(500, QLatin1Char('z'));
    PasteIntoBox(form_->Memo1, QStringLiteral("ok\n") + line + QStringLiteral("\n"));
    QTRY_VERIFY_WITH_TIMEOUT(!form_->IsBusy(), 60000);
    QTest::mouseClick(form_->Button3, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!form_->IsBusy(), 60000);

    QCOMPARE(MarkedTexts(form_->Memo1), QStringList{QStringLiteral("\\u{41")});
    const QTextCursor mark = form_->Memo1->extraSelections().front().cursor;
    QTextCursor start(form_->Memo1->document());
    start.setPosition(mark.selectionStart());
    QVERIFY(ContinuesLine(start.block()));
    QCOMPARE(MarkToolTips(form_->Memo1),
             QStringList{QStringLiteral("第 2 行第 %1 列：\\u 后面必须有四位十六进制数字或 {十六进制数字}").arg(at + 1)});
}

void LiteralMarksTest::manyBadLinesAreCapped() {
    // Each line bad, 100,000 of them: the first ones are marked, the
    // tooltip says how many there are.
    convert(form_->Memo1, QStringLiteral("\\x\n").repeated(100000));
    QCOMPARE(LiteralMarks::Of(*form_->Memo1).MarkCount(), LineFaults::kMostKept);
    QCOMPARE(form_->Memo1->extraSelections().size(), static_cast<qsizetype>(LineFaults::kMostKept));
    QCOMPARE(MarkToolTips(form_->Memo1).back(),
             QStringLiteral("第 1000 行第 1 列：\\x 后面必须有两位十六进制数字\n共有 100000 行没有转换，只标出了前 1000 行。"));
    QVERIFY(form_->Memo1->accessibleDescription().contains(QStringLiteral("有 100000 行不是有效的字符串")));

    // F8 from the end of the box brings the first mark into view.
    QPlainTextEdit* box = form_->Memo1;
    box->moveCursor(QTextCursor::End);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_F8);
    QCOMPARE(box->textCursor().position(), 0);
    QVERIFY(box->viewport()->rect().contains(box->cursorRect()));
}

QTEST_MAIN(LiteralMarksTest)
#include "literal_marks_test.moc"
