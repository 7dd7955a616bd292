// The marks that Encode and Decode leave on the source lines that are no
// valid string literal body: where they sit, what hovering and F8 show, what
// a screen reader is told, and when they go.
#include <memory>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QPoint>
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
#include "box/text_box.h"

namespace {

// The text under each mark of the box, in order.
QStringList MarkedTexts(const QPlainTextEdit* box) {
    QStringList texts;
    for (const QTextEdit::ExtraSelection& selection : box->extraSelections())
        texts << SelectedBoxText(selection.cursor);
    return texts;
}

// The tooltip of each mark of the box, looked up at its first unit.
QStringList MarkToolTips(TTextBox* box) {
    QStringList tips;
    for (const QTextEdit::ExtraSelection& selection : box->extraSelections())
        tips << box->Marks().ToolTipAt(selection.cursor.selectionStart());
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
    void marksFollowTheText_data();
    void marksFollowTheText();
    void marksFollowAnEditBeforeALongLine();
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
    // A lone surrogate is one character, whichever half it is.
    QTest::newRow("column after lone surrogates")
        << false << QString(QChar(0xD800)) + QStringLiteral("a") + QChar(0xDC00) + QStringLiteral("\"")
        << QStringList{"\""} << QStringList{"第 1 行第 4 列：\" 必须写成 \\\""};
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
    TTextBox* source = decode ? form_->Memo2 : form_->Memo1;
    TTextBox* target = decode ? form_->Memo1 : form_->Memo2;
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
    TTextBox* box = form_->Memo1;
    QCOMPARE(box->extraSelections().size(), 1);
    QTextCursor onMark(box->document());
    onMark.setPosition(box->extraSelections().front().cursor.selectionStart() + 1);
    const QPoint overMark = box->cursorRect(onMark).center();

    // Either half of the mark's last unit is over the mark.
    const QTextCursor mark = box->extraSelections().front().cursor;
    QCOMPARE(box->Marks().ToolTipAt(mark.selectionEnd()), box->Marks().ToolTipAt(mark.selectionStart()));
    QCOMPARE(box->Marks().ToolTipAt(mark.selectionEnd() + 1), QString());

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
    form_->Memo1->moveCursor(QTextCursor::Start);
    QTest::keyClick(form_->Memo1, Qt::Key_A);
    QVERIFY(form_->Memo1->extraSelections().isEmpty());
    QCOMPARE(form_->Memo1->Marks().ToolTipAt(3), QString());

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

namespace {

// The box's text of the marks test: bad lines 2, 4 and 6, counted from 1.
const QString kThreeBadLines = QStringLiteral("ok\na\"b\nok\nC:\\xampp\nok\n\\x4\nok");

QString FirstTip(int line) {
    return QStringLiteral("第 %1 行第 2 列：\" 必须写成 \\\"").arg(line);
}
QString SecondTip(int line) {
    return QStringLiteral("第 %1 行第 3 列：\\x 后面必须有两位十六进制数字").arg(line);
}
QString ThirdTip(int line) {
    return QStringLiteral("第 %1 行第 1 列：\\x 后面必须有两位十六进制数字").arg(line);
}

// The document position of column `column` of line `line`, both from 0.
int PositionOf(const QPlainTextEdit* box, QPoint lineAndColumn) {
    return box->document()->findBlockByNumber(lineAndColumn.x()).position() + lineAndColumn.y();
}

}  // namespace

// An edit keeps the marks of the lines it leaves whole, at their units and
// with their lines renumbered, and drops those of the lines it changes.
void LiteralMarksTest::marksFollowTheText_data() {
    QTest::addColumn<QPoint>("from");  // line and column, from 0
    QTest::addColumn<QPoint>("to");
    // Typed: '\n' Enter, '\b' Backspace, '\x7f' Delete, '\x16' Ctrl+V of
    // "pasted", '\x1a' Ctrl+Z; any other character as itself.
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QStringList>("tips");

    const QStringList all{FirstTip(2), SecondTip(4), ThirdTip(6)};
    QTest::newRow("type on a line before") << QPoint(0, 2) << QPoint(0, 2) << "x" << "" << all;
    QTest::newRow("Enter before") << QPoint(0, 1) << QPoint(0, 1) << "\n" << ""
                                  << QStringList{FirstTip(3), SecondTip(5), ThirdTip(7)};
    QTest::newRow("Enter at the end of a marked line") << QPoint(1, 3) << QPoint(1, 3) << "\n" << ""
                                                       << QStringList{FirstTip(2), SecondTip(5), ThirdTip(7)};
    QTest::newRow("Enter at the start of a marked line") << QPoint(1, 0) << QPoint(1, 0) << "\n" << ""
                                                         << QStringList{FirstTip(3), SecondTip(5), ThirdTip(7)};
    QTest::newRow("type inside a marked line") << QPoint(3, 5) << QPoint(3, 5) << "y" << ""
                                               << QStringList{FirstTip(2), ThirdTip(6)};
    QTest::newRow("type at the end of a marked line") << QPoint(3, 8) << QPoint(3, 8) << "y" << ""
                                                      << QStringList{FirstTip(2), ThirdTip(6)};
    QTest::newRow("mend the first bad line") << QPoint(1, 1) << QPoint(1, 2) << "\x7f" << ""
                                             << QStringList{SecondTip(4), ThirdTip(6)};
    QTest::newRow("Backspace joins a marked line to the one before") << QPoint(3, 0) << QPoint(3, 0) << "\b" << ""
                                                                     << QStringList{FirstTip(2), ThirdTip(5)};
    QTest::newRow("Delete joins the next line to a marked one") << QPoint(1, 3) << QPoint(1, 3) << "\x7f" << ""
                                                                << QStringList{SecondTip(3), ThirdTip(5)};
    QTest::newRow("remove a whole line between marks") << QPoint(2, 0) << QPoint(3, 0) << "\x7f" << ""
                                                       << QStringList{FirstTip(2), SecondTip(3), ThirdTip(5)};
    QTest::newRow("remove the first line") << QPoint(0, 0) << QPoint(1, 0) << "\x7f" << ""
                                           << QStringList{FirstTip(1), SecondTip(3), ThirdTip(5)};
    QTest::newRow("type over lines 1 to 3") << QPoint(0, 1) << QPoint(2, 1) << "z" << ""
                                            << QStringList{SecondTip(2), ThirdTip(4)};
    QTest::newRow("paste lines over a marked line's end") << QPoint(3, 7) << QPoint(4, 1) << "\x16" << "1\n2\n3"
                                                          << QStringList{FirstTip(2), ThirdTip(7)};
    QTest::newRow("paste lines before") << QPoint(0, 0) << QPoint(0, 0) << "\x16" << "p\nq\n"
                                        << QStringList{FirstTip(4), SecondTip(6), ThirdTip(8)};
    QTest::newRow("type after the last mark") << QPoint(6, 2) << QPoint(6, 2) << "\nw" << "" << all;
    QTest::newRow("undo of an Enter before") << QPoint(0, 1) << QPoint(0, 1) << "\n\x1a" << "" << all;
    // The lines come back; their marks, which spoke of the text before the
    // edit, do not.
    QTest::newRow("undo of an edit of a marked line") << QPoint(3, 0) << QPoint(3, 0) << "\b\x1a" << ""
                                                      << QStringList{FirstTip(2), ThirdTip(6)};
    QTest::newRow("everything selected and replaced") << QPoint(0, 0) << QPoint(6, 2) << "a" << "" << QStringList{};
}

void LiteralMarksTest::marksFollowTheText() {
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(QString, keys);
    QFETCH(QString, pasted);
    QFETCH(QStringList, tips);
    TTextBox* box = form_->Memo1;
    const QString plainDescription = box->accessibleDescription();
    convert(box, kThreeBadLines);
    QCOMPARE(MarkedTexts(box), (QStringList{"\"", "\\xa", "\\x4"}));
    const QStringList marked = MarkedTexts(box);

    QTextCursor selection(box->document());
    selection.setPosition(PositionOf(box, from));
    selection.setPosition(PositionOf(box, to), QTextCursor::KeepAnchor);
    box->setTextCursor(selection);
    box->setFocus();
    for (const QChar key : keys) {
        switch (key.unicode()) {
            case u'\n': QTest::keyClick(box, Qt::Key_Return); break;
            case u'\b': QTest::keyClick(box, Qt::Key_Backspace); break;
            case 0x7f: QTest::keyClick(box, Qt::Key_Delete); break;
            case 0x16:
                QApplication::clipboard()->setText(pasted);
                QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
                break;
            case 0x1a: QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier); break;
            default: QTest::keyClicks(box, QString(key));
        }
    }
    QTRY_VERIFY_WITH_TIMEOUT(!form_->IsBusy(), 60000);

    QCOMPARE(MarkToolTips(box), tips);
    // Each mark that stays still covers the units it was made for.
    for (const QString& text : MarkedTexts(box)) QVERIFY2(marked.contains(text), qPrintable(text));
    QCOMPARE(box->Marks().MarkCount(), static_cast<std::size_t>(tips.size()));
    if (tips.isEmpty()) {
        QCOMPARE(box->accessibleDescription(), plainDescription);
    } else {
        QVERIFY(box->accessibleDescription().contains(
            QStringLiteral("有 %1 行不是有效的字符串，没有转换；第一处在%2。").arg(tips.size()).arg(tips.front())));
    }
}

// A line held in segments before the marks: its joins are no lines, also
// once an edit in it has cut it anew.
void LiteralMarksTest::marksFollowAnEditBeforeALongLine() {
    const QString longLine(3 * kLongestParagraph + 7, QLatin1Char('a'));
    PasteIntoBox(form_->Memo1, longLine + QStringLiteral("\nok\nC:\\xampp\n"));
    QTRY_VERIFY_WITH_TIMEOUT(!form_->IsBusy(), 60000);
    QTest::mouseClick(form_->Button3, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!form_->IsBusy(), 60000);
    TTextBox* box = form_->Memo1;
    QCOMPARE(MarkToolTips(box), QStringList{SecondTip(3)});

    // Typing in the long line's first segment until it is cut again, and an
    // Enter in its middle.
    QTextCursor cursor(box->document());
    cursor.setPosition(10);
    box->setTextCursor(cursor);
    box->setFocus();
    QTest::keyClicks(box, QString(100, QLatin1Char('b')));
    QCOMPARE(MarkToolTips(box), QStringList{SecondTip(3)});
    cursor.setPosition(2 * kLongestParagraph);
    box->setTextCursor(cursor);
    QTest::keyClick(box, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!form_->IsBusy(), 60000);
    QCOMPARE(MarkToolTips(box), QStringList{SecondTip(4)});
    QCOMPARE(MarkedTexts(box), QStringList{QStringLiteral("\\xa")});
}

void LiteralMarksTest::keyboardAndScreenReaderReachTheMarks() {
    TTextBox* box = form_->Memo1;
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

    // Moving the cursor changes no text, so the marks stay. Mending the
    // first bad line leaves the second, which the description then names;
    // an Enter before it renumbers it.
    QCOMPARE(box->extraSelections().size(), 2);
    QTest::keyClick(box, Qt::Key_Delete);
    QTRY_VERIFY(!QToolTip::isVisible());
    QCOMPARE(box->accessibleDescription(),
             plainDescription + QStringLiteral("有 1 行不是有效的字符串，没有转换；第一处在第 4 行第 3 列：\\x 后面必须有两位十六进制数字。"
                                               "按 F8 跳到下一处。"));
    box->moveCursor(QTextCursor::Start);
    QTest::keyClick(box, Qt::Key_Return);
    QVERIFY(box->accessibleDescription().contains(QStringLiteral("第一处在第 5 行第 3 列")));
    QTest::keyClick(box, Qt::Key_F8);
    QCOMPARE(box->textCursor().position(), box->extraSelections().front().cursor.selectionStart());
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QStringLiteral("第 5 行第 3 列：\\x 后面必须有两位十六进制数字"));

    // Mending the last one gives the box its own description back, and F8
    // goes nowhere.
    QTest::keyClick(box, Qt::Key_Delete);
    QCOMPARE(box->accessibleDescription(), plainDescription);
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
    QCOMPARE(form_->Memo1->Marks().MarkCount(), LineFaults::kMostKept);
    QCOMPARE(form_->Memo1->extraSelections().size(), static_cast<qsizetype>(LineFaults::kMostKept));
    QCOMPARE(MarkToolTips(form_->Memo1).back(),
             QStringLiteral("第 1000 行第 1 列：\\x 后面必须有两位十六进制数字\n共有 100000 行没有转换，只标出了前 1000 行。"));
    QVERIFY(form_->Memo1->accessibleDescription().contains(QStringLiteral("有 100000 行不是有效的字符串")));

    // F8 from the end of the box brings the first mark into view.
    TTextBox* box = form_->Memo1;
    box->moveCursor(QTextCursor::End);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_F8);
    QCOMPARE(box->textCursor().position(), 0);
    QVERIFY(box->viewport()->rect().contains(box->cursorRect()));
}

QTEST_MAIN(LiteralMarksTest)
#include "literal_marks_test.moc"
