// A line too long to lay out on every key is held in segments: whatever goes
// in, and whatever is typed, copied or undone, the box's text stays exactly
// the text a plain document would hold, and no paragraph grows long.
#include <algorithm>
#include <memory>

#include <QApplication>
#include <QClipboard>
#include <QAction>
#include <QKeyCombination>
#include <QMimeData>
#include <QMenu>
#include <QKeySequence>
#include <QStringList>
#include <QPlainTextDocumentLayout>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "box_text.h"
#include "box/box_history.h"
#include "box/line_segments.h"
#include "box/selection_mime_data.h"
#include "box/text_box.h"

namespace {

constexpr qsizetype kLimit = kLongestParagraph;

QString Line(qsizetype units, QChar unit = QLatin1Char('a')) { return QString(units, unit); }

// A short line, a long line of two segments and a short one: the long line
// starts at unit 2, its second segment (ten b's) at kJoin, and the last line
// at kJoin + 11.
constexpr qsizetype kJoin = 2 + kLimit;
const QString kTwoSegments = QStringLiteral("x\n") + Line(kLimit) + Line(10, QLatin1Char('b')) + QStringLiteral("\nnext");

qsizetype LongestParagraph(const QTextDocument& document) {
    qsizetype longest = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        longest = std::max<qsizetype>(longest, block.length() - 1);
    }
    return longest;
}

// The document position of a unit of the box's text: each join of two
// segments before it takes one position.
int PositionOfUnit(const QTextDocument& document, qsizetype unit) {
    int position = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const int length = block.length() - 1;
        const bool joined = block.next().isValid() && ContinuesLine(block.next());
        if (unit < length || (unit == length && !joined)) return position + static_cast<int>(unit);
        unit -= length + (joined ? 0 : 1);
        position = block.position() + block.length();
    }
    return position;
}

// `text` with `units` units from `at` replaced by `insert`.
QString Replaced(QString text, qsizetype at, qsizetype units, const QString& insert) {
    return text.replace(at, units, insert);
}

}  // namespace

class LineSegmentsTest : public QObject {
    Q_OBJECT

private slots:
    void insertedTextIsThePlainDocumentsText_data();
    void insertedTextIsThePlainDocumentsText();
    void linesFindLongOnes_data();
    void linesFindLongOnes();
    void keysAtAJoinEditTheText_data();
    void keysAtAJoinEditTheText();
    void arrowsStepOverAJoin_data();
    void arrowsStepOverAJoin();
    void copyGivesTheExactUnits_data();
    void copyGivesTheExactUnits();
    void selectionDataIsReadWhenAskedFor_data();
    void selectionDataIsReadWhenAskedFor();
    void keySequencesEditLikeAShortLine_data();
    void keySequencesEditLikeAShortLine();
};

// Inserted into a document holding `before`, replacing the units from `at`
// to `at + replacing`: the result equals a plain insertText() into a plain
// document, paragraph breaks and all; one undo brings `before` back.
void LineSegmentsTest::insertedTextIsThePlainDocumentsText_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<qsizetype>("at");
    QTest::addColumn<qsizetype>("replacing");
    QTest::addColumn<QString>("text");
    const QString pair = Units({0xD83D, 0xDE00});
    QTest::newRow("line of the limit") << QString() << qsizetype{0} << qsizetype{0} << Line(kLimit);
    QTest::newRow("one unit longer") << QString() << qsizetype{0} << qsizetype{0} << Line(kLimit + 1);
    QTest::newRow("line of several segments") << QString() << qsizetype{0} << qsizetype{0} << Line(3 * kLimit + 7);
    QTest::newRow("pair across a cut") << QString() << qsizetype{0} << qsizetype{0}
                                       << Line(kLimit - 1) + pair + Line(kLimit);
    QTest::newRow("every kind of break around long lines")
        << QString() << qsizetype{0} << qsizetype{0}
        << QStringLiteral("a\r\n") + Line(kLimit + 3) + QStringLiteral("\r\n\rb") + QChar(QChar::ParagraphSeparator) +
               Line(2 * kLimit) + QChar(0xFDD0) + Line(kLimit + 1, QChar(0x4E2D)) + QStringLiteral("\n");
    QTest::newRow("line one unit too long after LF") << QString() << qsizetype{0} << qsizetype{0}
                                                     << QStringLiteral("a\n") + Line(kLimit + 1);
    QTest::newRow("line one unit too long after CR LF") << QString() << qsizetype{0} << qsizetype{0}
                                                        << QStringLiteral("a\r\n") + Line(kLimit + 1);
    QTest::newRow("line one unit too long after CR") << QString() << qsizetype{0} << qsizetype{0}
                                                     << QStringLiteral("a\r") + Line(kLimit + 1);
    QTest::newRow("lines into the middle of a segment")
        << kTwoSegments << kJoin + 5 << qsizetype{0} << QStringLiteral("x\ny\r\nz\n");
    QTest::newRow("long line into the middle of a segment")
        << kTwoSegments << kJoin + 5 << qsizetype{0} << QStringLiteral("x\n") + Line(2 * kLimit, u'c') + u'\n';
    QTest::newRow("long line into a short one") << QStringLiteral("short\nline") << qsizetype{2} << qsizetype{0}
                                                << Line(kLimit) + u'\n' + Line(kLimit, u'c');
    QTest::newRow("over a join") << kTwoSegments << kJoin - 3 << qsizetype{6} << QStringLiteral("\nx");
    QTest::newRow("over a join and a line break") << kTwoSegments << kJoin - 3 << qsizetype{16} << QStringLiteral("y");
    QTest::newRow("from a line start over a join") << kTwoSegments << qsizetype{2} << kLimit + 3 << QStringLiteral("y");
    QTest::newRow("from a join into the next line") << kTwoSegments << kJoin << qsizetype{13} << QStringLiteral("y");
    QTest::newRow("whole text by a shorter one") << kTwoSegments << qsizetype{0} << kTwoSegments.size()
                                                 << QStringLiteral("x");
}

void LineSegmentsTest::insertedTextIsThePlainDocumentsText() {
    QFETCH(QString, before);
    QFETCH(qsizetype, at);
    QFETCH(qsizetype, replacing);
    QFETCH(QString, text);
    QTextDocument document;
    document.setDocumentLayout(new QPlainTextDocumentLayout(&document));
    QTextCursor setUp(&document);
    InsertBoxText(setUp, before);
    QCOMPARE(BoxRawText(document), QTextDocument(before).toRawText());

    QTextCursor cursor(&document);
    cursor.setPosition(PositionOfUnit(document, at));
    cursor.setPosition(PositionOfUnit(document, at + replacing), QTextCursor::KeepAnchor);
    InsertBoxText(cursor, text);

    const QString expected = QTextDocument(Replaced(before, at, replacing, text)).toRawText();
    QCOMPARE(BoxRawText(document), expected);
    QVERIFY(LongestParagraph(document) <= kLimit);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (!ContinuesLine(block) || block.text().isEmpty()) continue;
        QVERIFY2(!block.text().front().isLowSurrogate(), "a surrogate pair split between two segments");
    }
    // The cursor ends after the text.
    QTextCursor upToCursor(&document);
    upToCursor.setPosition(cursor.position(), QTextCursor::KeepAnchor);
    QCOMPARE(SelectedBoxText(upToCursor).size(), QTextDocument(before.left(at) + text).toRawText().size());

    document.undo();
    QCOMPARE(BoxRawText(document), QTextDocument(before).toRawText());
    document.redo();
    QCOMPARE(BoxRawText(document), expected);
}

void LineSegmentsTest::linesFindLongOnes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("start");
    QTest::newRow("empty") << QString() << qsizetype{-1};
    QTest::newRow("line of the limit") << Line(kLimit) << qsizetype{-1};
    QTest::newRow("one unit longer") << Line(kLimit + 1) << qsizetype{0};
    QTest::newRow("after LF") << QStringLiteral("ab\n") + Line(kLimit + 1) << qsizetype{3};
    QTest::newRow("after CR") << QStringLiteral("ab\r") + Line(kLimit + 1) << qsizetype{3};
    QTest::newRow("after U+2029") << QStringLiteral("ab") + QChar(QChar::ParagraphSeparator) + Line(kLimit + 1)
                                  << qsizetype{3};
    QTest::newRow("after U+FDD1") << QStringLiteral("ab") + QChar(0xFDD1) + Line(kLimit + 1) << qsizetype{3};
    QTest::newRow("broken by CR") << Line(kLimit) + u'\r' + Line(kLimit) + u'\n' << qsizetype{-1};
    QTest::newRow("U+2028 breaks nothing") << Line(kLimit) + QChar(QChar::LineSeparator) + u'x' << qsizetype{0};
}

void LineSegmentsTest::linesFindLongOnes() {
    QFETCH(QString, text);
    QFETCH(qsizetype, start);
    QCOMPARE(StartOfFirstLineLongerThan(text, kLimit), start);
}

enum class Key {
    Backspace,
    Delete,
    Enter,
    TypeOverSelection,
    CutSelection,
    DeleteTypeThenEnter,  // the selection deleted, a unit typed where it was, then Enter
    SelectAllBackspaceTwice,
};
Q_DECLARE_METATYPE(Key)

// A key where two segments join does to the text what it does anywhere in a
// line: the join itself is no unit that a key could remove or split.
void LineSegmentsTest::keysAtAJoinEditTheText_data() {
    QTest::addColumn<qsizetype>("at");
    QTest::addColumn<qsizetype>("selected");
    QTest::addColumn<Key>("key");
    QTest::addColumn<QString>("after");
    const QString& text = kTwoSegments;
    // kJoin is where the second segment starts; the end of the first segment
    // is the same unit of the text, reached from the other side.
    QTest::newRow("Backspace at a join") << kJoin << qsizetype{0} << Key::Backspace << Replaced(text, kJoin - 1, 1, {});
    QTest::newRow("Delete at a join") << kJoin << qsizetype{0} << Key::Delete << Replaced(text, kJoin, 1, {});
    QTest::newRow("Enter at a join") << kJoin << qsizetype{0} << Key::Enter << Replaced(text, kJoin, 0, "\n");
    QTest::newRow("Enter inside a segment") << kJoin + 4 << qsizetype{0} << Key::Enter
                                            << Replaced(text, kJoin + 4, 0, "\n");
    QTest::newRow("Enter over a selection") << kJoin + 2 << qsizetype{3} << Key::Enter
                                            << Replaced(text, kJoin + 2, 3, "\n");
    QTest::newRow("Backspace at the next line") << kJoin + 11 << qsizetype{0} << Key::Backspace
                                                << Replaced(text, kJoin + 10, 1, {});
    QTest::newRow("typing over a join") << kJoin - 2 << qsizetype{4} << Key::TypeOverSelection
                                        << Replaced(text, kJoin - 2, 4, "x");
    QTest::newRow("cut across a join") << kJoin - 2 << qsizetype{4} << Key::CutSelection
                                       << Replaced(text, kJoin - 2, 4, {});
    // Removing a selection that starts where a paragraph starts: the
    // toolkit then keeps the paragraph where the selection ends.
    QTest::newRow("Delete from a line start over a join") << qsizetype{2} << kLimit + 3 << Key::Delete
                                                          << Replaced(text, 2, kLimit + 3, {});
    QTest::newRow("Delete from a join into the next line") << kJoin << qsizetype{13} << Key::Delete
                                                           << Replaced(text, kJoin, 13, {});
    QTest::newRow("Enter after text typed into an emptied segment")
        << kJoin << qsizetype{10} << Key::DeleteTypeThenEnter << Replaced(text, kJoin, 10, "x\n");
    QTest::newRow("Backspace twice after Select All") << qsizetype{0} << qsizetype{0} << Key::SelectAllBackspaceTwice
                                                      << QString();
}

void LineSegmentsTest::keysAtAJoinEditTheText() {
    QFETCH(qsizetype, at);
    QFETCH(qsizetype, selected);
    QFETCH(Key, key);
    QFETCH(QString, after);
    TTextBox box;
    PasteIntoBox(&box, kTwoSegments);
    QVERIFY(ContinuesLine(box.document()->findBlock(PositionOfUnit(*box.document(), kJoin))));

    // At a join, from the end of the first segment for Delete (the toolkit
    // would remove the join), from the start of the second for the others.
    QTextCursor cursor(box.document());
    const int start = PositionOfUnit(*box.document(), at);
    cursor.setPosition(key == Key::Delete && at == kJoin && selected == 0 ? start - 1 : start);
    if (selected > 0) cursor.setPosition(PositionOfUnit(*box.document(), at + selected), QTextCursor::KeepAnchor);
    box.setTextCursor(cursor);
    switch (key) {
        case Key::Backspace: QTest::keyClick(&box, Qt::Key_Backspace); break;
        case Key::Delete: QTest::keyClick(&box, Qt::Key_Delete); break;
        case Key::Enter: QTest::keyClick(&box, Qt::Key_Return); break;
        case Key::TypeOverSelection: QTest::keyClick(&box, Qt::Key_X); break;
        case Key::CutSelection: {
            const std::unique_ptr<QMenu> menu(box.CreateContextMenu({}));
            auto* cut = menu->findChild<QAction*>(QStringLiteral("edit-cut"));
            QVERIFY(cut);
            cut->trigger();
            break;
        }
        case Key::DeleteTypeThenEnter:
            QTest::keyClick(&box, Qt::Key_Delete);
            QTest::keyClick(&box, Qt::Key_X);
            QTest::keyClick(&box, Qt::Key_Return);
            break;
        case Key::SelectAllBackspaceTwice:
            QTest::keyClick(&box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(&box, Qt::Key_Backspace);
            QTest::keyClick(&box, Qt::Key_Backspace);
            break;
    }
    QCOMPARE(RawBoxText(&box), after);
    QVERIFY(LongestParagraph(*box.document()) <= kLimit);
    if (key == Key::CutSelection) QCOMPARE(QGuiApplication::clipboard()->text(), kTwoSegments.sliced(at, selected));

    // Delete, typing and Enter are three undo steps, as anywhere.
    for (int step = key == Key::DeleteTypeThenEnter ? 3 : 1; step > 0; --step) box.undo();
    QCOMPARE(RawBoxText(&box), kTwoSegments);
}

// Left and Right move one unit of the text at a time, over a join too.
void LineSegmentsTest::arrowsStepOverAJoin_data() {
    QTest::addColumn<qsizetype>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<qsizetype>("to");
    QTest::addColumn<qsizetype>("selected");
    QTest::newRow("Right up to a join") << kJoin - 1 << int(Qt::Key_Right) << Qt::KeyboardModifiers() << kJoin
                                        << qsizetype{0};
    QTest::newRow("Right over a join") << kJoin << int(Qt::Key_Right) << Qt::KeyboardModifiers() << kJoin + 1
                                       << qsizetype{0};
    QTest::newRow("Left up to a join") << kJoin + 1 << int(Qt::Key_Left) << Qt::KeyboardModifiers() << kJoin
                                       << qsizetype{0};
    QTest::newRow("Left over a join") << kJoin << int(Qt::Key_Left) << Qt::KeyboardModifiers() << kJoin - 1
                                      << qsizetype{0};
    QTest::newRow("Shift+Right over a join") << kJoin << int(Qt::Key_Right) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                             << kJoin + 1 << qsizetype{1};
    QTest::newRow("Right over a line break") << kJoin + 10 << int(Qt::Key_Right) << Qt::KeyboardModifiers()
                                             << kJoin + 11 << qsizetype{0};
}

void LineSegmentsTest::arrowsStepOverAJoin() {
    QFETCH(qsizetype, from);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(qsizetype, to);
    QFETCH(qsizetype, selected);
    TTextBox box;
    PasteIntoBox(&box, kTwoSegments);
    // At a join as reached going towards it: going right, the cursor is at
    // the end of the first segment, going left at the start of the second.
    QTextCursor cursor(box.document());
    const int position = PositionOfUnit(*box.document(), from);
    cursor.setPosition(from == kJoin && key == Qt::Key_Right ? position - 1 : position);
    box.setTextCursor(cursor);
    QTest::keyClick(&box, Qt::Key(key), modifiers);
    QCOMPARE(CursorUnit(&box), to);
    QCOMPARE(SelectedBoxText(box.textCursor()).size(), selected);
}

// A copy holds the line whole and every unit as it is, where the toolkit's
// copy gives U+00A0 as a space and U+2028 as a line break.
void LineSegmentsTest::copyGivesTheExactUnits_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("from");
    QTest::addColumn<qsizetype>("to");
    const QString tricky = Units({u'a', 0x0000, 0x00A0, u'b', 0x2028, 0xD800, u'\n', u'\n', 0xDC00});
    QTest::newRow("units the toolkit changes") << tricky << qsizetype{0} << tricky.size();
    QTest::newRow("part of a line") << tricky << qsizetype{2} << qsizetype{5};
    QTest::newRow("several segments") << Line(3 * kLimit, u'c') + u'\n' << qsizetype{0} << 3 * kLimit + 1;
    QTest::newRow("across a join") << kTwoSegments << kJoin - 4 << kJoin + 13;
}

void LineSegmentsTest::copyGivesTheExactUnits() {
    QFETCH(QString, text);
    QFETCH(qsizetype, from);
    QFETCH(qsizetype, to);
    TTextBox box;
    PasteIntoBox(&box, text);
    QTextCursor selection(box.document());
    selection.setPosition(PositionOfUnit(*box.document(), from));
    selection.setPosition(PositionOfUnit(*box.document(), to), QTextCursor::KeepAnchor);
    box.setTextCursor(selection);
    box.copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), text.sliced(from, to - from));
}

// What happens to the box before or after its selection's data is read.
enum class Then { ReadNow, EditThenRead, ReadThenEdit, CloseThenRead, CutKeyThenRead };
Q_DECLARE_METATYPE(Then)

void LineSegmentsTest::selectionDataIsReadWhenAskedFor_data() {
    QTest::addColumn<Then>("then");
    QTest::addColumn<bool>("givesText");
    QTest::newRow("read at once") << Then::ReadNow << true;
    QTest::newRow("read after the text changed: the selection is gone") << Then::EditThenRead << false;
    QTest::newRow("read before the text changed: kept") << Then::ReadThenEdit << true;
    QTest::newRow("read after the box closed") << Then::CloseThenRead << false;
    QTest::newRow("Ctrl+X reads before it removes") << Then::CutKeyThenRead << true;
}

// The data that the primary selection and a drag get holds the selection's
// exact units when read, however late, as long as the text is unchanged;
// a cut's text is read at once.
void LineSegmentsTest::selectionDataIsReadWhenAskedFor() {
    QFETCH(Then, then);
    QFETCH(bool, givesText);
    const QString text = kTwoSegments + Units({u'\n', 0x00A0, 0x2028, u'z'});
    const qsizetype from = kJoin - 4;
    const qsizetype to = text.size() - 1;
    auto box = std::make_unique<TTextBox>();
    PasteIntoBox(box.get(), text);
    QTextCursor selection(box->document());
    selection.setPosition(PositionOfUnit(*box->document(), from));
    selection.setPosition(PositionOfUnit(*box->document(), to), QTextCursor::KeepAnchor);
    box->setTextCursor(selection);
    std::unique_ptr<QMimeData> data(box->CreateSelectionData());
    QVERIFY(data->hasText());
    QString read;
    switch (then) {
        case Then::ReadNow: read = data->text(); break;
        case Then::EditThenRead:
            QTest::keyClick(box.get(), Qt::Key_End);
            QTest::keyClick(box.get(), Qt::Key_Q);
            read = data->text();
            break;
        case Then::ReadThenEdit:
            read = data->text();
            QTest::keyClick(box.get(), Qt::Key_Delete);
            QCOMPARE(data->text(), read);
            break;
        case Then::CloseThenRead:
            box.reset();
            read = data->text();
            break;
        case Then::CutKeyThenRead:
            QGuiApplication::clipboard()->clear();
            QTest::keyClick(box.get(), Qt::Key_X, Qt::ControlModifier);
            QCOMPARE(RawBoxText(box.get()), text.first(from) + text.sliced(to));
            read = QGuiApplication::clipboard()->text();
            break;
    }
    QCOMPARE(read, givesText ? text.sliced(from, to - from) : QString());
    // What another program asks for: the same text as UTF-8.
    if (then != Then::CutKeyThenRead) QCOMPARE(data->data(QStringLiteral("text/plain")), ToUtf8(read));
}

// Key sequences that once left a long line other than a short line would be:
// split by an undo, a selection of only a join, a key lost after an emptied
// segment, a paragraph grown past a segment. Each token is a key sequence,
// "type:TEXT", "paste:N" (N units of 'p' from the clipboard), or "at:N" and
// "select:N", a click and a Shift+click before unit N ("select:N<": at the
// end of the segment before, where N is where two segments join).
void LineSegmentsTest::keySequencesEditLikeAShortLine_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("clipboard");
    const QString keep = QStringLiteral("kept");
    const QString longLine = Line(kLimit + 1) + u'\n';
    QTest::newRow("undo of Enter over everything") << longLine << QStringList{"Ctrl+A", "Return", "Ctrl+Z"} << longLine
                                                   << keep;
    QTest::newRow("undo of Enter over a join") << Line(2 * kLimit + 5)
                                               << QStringList{"Ctrl+End", "Shift+Left", "Shift+Left", "Return",
                                                              "Ctrl+Z"}
                                               << Line(2 * kLimit + 5) << keep;
    const QStringList joinOnly{"Ctrl+End", "Left", "Shift+Left", "Shift+Right"};
    QTest::newRow("Backspace after a selection of a join") << Line(kLimit + 1) << joinOnly + QStringList{"Backspace"}
                                                           << Line(kLimit) << keep;
    QTest::newRow("Delete after a selection of a join") << Line(kLimit + 1) << joinOnly + QStringList{"Delete"}
                                                        << Line(kLimit) << keep;
    QTest::newRow("copy of a selection of a join") << Line(kLimit + 1) << joinOnly + QStringList{"Ctrl+C"}
                                                   << Line(kLimit + 1) << keep;
    QTest::newRow("cut of a selection of a join") << Line(kLimit + 1) << joinOnly + QStringList{"Ctrl+X"}
                                                  << Line(kLimit + 1) << keep;
    QString digits(2 * kLimit + 3, Qt::Uninitialized);
    for (qsizetype i = 0; i < digits.size(); ++i) digits[i] = QChar(static_cast<char16_t>(u'0' + i % 10));
    const qsizetype at = digits.size() - 4;
    QTest::newRow("arrows after an emptied segment")
        << digits
        << QStringList{"Ctrl+End", "Left", "Left", "Left", "Left", "type:x", "type:y", "Backspace", "Delete", "Left",
                       "Right", "Right", "type:Q"}
        << digits.left(at) + u'x' + digits[at + 1] + u'Q' + digits.mid(at + 2) << keep;
    const auto token = [](const char* name, qsizetype unit, const char* tail = "") {
        return QStringLiteral("%1:%2%3").arg(QLatin1String(name)).arg(unit).arg(QLatin1String(tail));
    };
    QTest::newRow("paste at the start of a full line")
        << Line(kLimit) << QStringList{"Ctrl+Home", token("paste", kLimit - 1)}
        << QString(kLimit - 1, u'p') + Line(kLimit) << QString(kLimit - 1, u'p');
    // Pastes that each fit into the segment but not all together.
    const qsizetype piece = kLimit * 3 / 5;
    QTest::newRow("pastes into the middle of a line")
        << Line(kLimit) << QStringList{"Ctrl+Home", "Right", token("paste", piece), token("paste", piece), token("paste", piece)}
        << u'a' + QString(3 * piece, u'p') + Line(kLimit - 1) << QString(piece, u'p');
    QTest::newRow("Ctrl+Y redoes") << Line(kLimit + 1) << QStringList{"Ctrl+End", "type:x", "Ctrl+Z", "Ctrl+Y"}
                                   << Line(kLimit + 1) + u'x' << keep;
    QTest::newRow("typing into a full segment") << Line(kLimit) << QStringList{"Ctrl+End", "type:x", "Ctrl+Z", "type:y"}
                                                << Line(kLimit) + u'y' << keep;
    QTest::newRow("a space typed into a full segment") << Line(kLimit) << QStringList{"Ctrl+End", "type: "}
                                                       << Line(kLimit) + u' ' << keep;
    QTest::newRow("Delete of a line break between long lines")
        << Line(kLimit - 5) + u'\n' + Line(kLimit) << QStringList{token("at", kLimit - 5), "Delete"}
        << Line(2 * kLimit - 5) << keep;
    QTest::newRow("Backspace of a line break between long lines")
        << Line(kLimit) + u'\n' + Line(kLimit) << QStringList{token("at", kLimit + 1), "Backspace"} << Line(2 * kLimit)
        << keep;
    // A selection from within the first segment of a line to within its second.
    const qsizetype from = kLimit * 4 / 5;
    const qsizetype to = kLimit * 6 / 5;
    const QStringList acrossTheJoin{token("at", from), token("select", to)};
    QTest::newRow("typing over a selection across a join")
        << Line(2 * kLimit) << acrossTheJoin + QStringList{"type:z"} << Line(from) + u'z' + Line(2 * kLimit - to) << keep;
    QTest::newRow("Delete of a selection across a join")
        << Line(2 * kLimit) << acrossTheJoin + QStringList{"Delete"} << Line(2 * kLimit - (to - from)) << keep;
    QTest::newRow("Delete of a selection that ends at a join")
        << Line(2 * kLimit) << QStringList{token("at", kLimit - 10), token("select", kLimit, "<"), "Delete"}
        << Line(2 * kLimit - 10) << keep;
    QTest::newRow("cut across a join") << Line(2 * kLimit) << acrossTheJoin + QStringList{"Ctrl+X"}
                                       << Line(2 * kLimit - (to - from)) << Line(to - from);
}

void LineSegmentsTest::keySequencesEditLikeAShortLine() {
    QFETCH(QString, text);
    QFETCH(QStringList, keys);
    QFETCH(QString, after);
    QFETCH(QString, clipboard);
    TTextBox box;
    PasteIntoBox(&box, text);
    box.document()->clearUndoRedoStacks();
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    for (const QString& key : keys) {
        if (key.startsWith(QLatin1String("type:"))) {
            QTest::keyClicks(&box, key.mid(5));
        } else if (key.startsWith(QLatin1String("at:")) || key.startsWith(QLatin1String("select:"))) {
            QTextCursor cursor = box.textCursor();
            const bool select = key.startsWith(QLatin1String("select:"));
            const bool endOfSegment = key.endsWith(u'<');
            const QString unit = key.section(u':', 1).remove(u'<');
            cursor.setPosition(PositionOfUnit(*box.document(), unit.toLongLong()) - (endOfSegment ? 1 : 0),
                               select ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
            box.setTextCursor(cursor);
        } else if (key.startsWith(QLatin1String("paste:"))) {
            QGuiApplication::clipboard()->setText(QString(key.mid(6).toLongLong(), u'p'));
            QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
        } else {
            const QKeyCombination combination = QKeySequence::fromString(key)[0];
            QTest::keyClick(&box, combination.key(), combination.keyboardModifiers());
        }
        QVERIFY2(LongestParagraph(*box.document()) <= kLimit, qPrintable(key));
        box.document()->setModified(false);  // every key an undo step of its own
    }
    QCOMPARE(RawBoxText(&box), after);
    QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
    // Every key undone through the box's history gives the text back.
    while (box.History().CanUndo()) QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(RawBoxText(&box), text);
}

QTEST_MAIN(LineSegmentsTest)
#include "line_segments_test.moc"
