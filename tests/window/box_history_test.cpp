// The snapshots of a box's whole-text edits: how they are held, the order in
// which the budget drops them, and what undo and redo give back.
#include <QList>
#include <QString>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

#include <QPlainTextEdit>
#include <QSignalSpy>

#include "box/box_history.h"
#include "box/box_text_reading.h"
#include "box/text_box.h"
#include "box_text.h"
#include "box/line_segments.h"

class BoxHistoryTest : public QObject {
    Q_OBJECT

private slots:
    void snapshotKeepsEveryUnit_data();
    void snapshotKeepsEveryUnit();
    void budgetDropsTheOldestFirst_data();
    void budgetDropsTheOldestFirst();
    void undoAndRedoSwapTexts();
    void newStepEndsRedo();
    void toolkitStepsGoOnTop();
    void undoPutsTheCursorWhereAPlainEditorDoes_data();
    void undoPutsTheCursorWhereAPlainEditorDoes();
    void readingInPiecesEndsOnceWithTheWholeText();
};

namespace {

// The snapshot of a box given `text`.
TextSnapshot SnapshotOf(const QString& text) {
    QTextDocument document;
    QTextCursor cursor(&document);
    InsertBoxText(cursor, text);
    return TextSnapshot::OfDocument(document);
}

// A one-byte snapshot of `bytes` units, its text naming its place.
TextSnapshot Step(int index, qsizetype bytes) {
    QString text = QStringLiteral("step %1 ").arg(index);
    text.append(QString(bytes - text.size(), QLatin1Char('.')));
    return SnapshotOf(text);
}

}  // namespace

void BoxHistoryTest::snapshotKeepsEveryUnit_data() {
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("compact");
    const QString longLine(2 * kLongestParagraph + 7, QLatin1Char('x'));
    QTest::newRow("empty") << QString() << QString() << true;
    QTest::newRow("escaped lines") << QStringLiteral("%u4E2D%20\n\\x41\n") << QStringLiteral("%u4E2D%20\n\\x41\n")
                                   << true;
    QTest::newRow("every unit below U+0100") << Units({0x0000, 0x007F, 0x0080, 0x00A0, 0x00FF})
                                             << Units({0x0000, 0x007F, 0x0080, 0x00A0, 0x00FF}) << true;
    QTest::newRow("U+0100") << Units({u'a', 0x0100}) << Units({u'a', 0x0100}) << false;
    QTest::newRow("line breaks the box reads as LF") << Units({u'a', 0x2029, u'b', u'\r', u'\n', u'c', u'\r'})
                                                     << QStringLiteral("a\nb\nc\n") << true;
    QTest::newRow("CR before CR LF, LF before CR") << Units({u'a', u'\r', u'\r', u'\n', u'b', u'\n', u'\r', u'c'})
                                                   << QStringLiteral("a\n\nb\n\nc") << true;
    QTest::newRow("frame markers") << Units({0xFDD0, u'a', 0xFDD1, 0x4E2D}) << Units({u'\n', u'a', u'\n', 0x4E2D})
                                   << false;
    QTest::newRow("Chinese after a line of bytes") << QStringLiteral("ab\n中文\nb") << QStringLiteral("ab\n中文\nb")
                                                   << false;
    QTest::newRow("lone surrogates") << Units({0xD800, u'x', 0xDC00, u'\n', 0xDBFF})
                                     << Units({0xD800, u'x', 0xDC00, u'\n', 0xDBFF}) << false;
    QTest::newRow("pair, U+2028 and noncharacter")
        << Units({0xD83D, 0xDE00, 0x2028, 0xFFFF}) << Units({0xD83D, 0xDE00, 0x2028, 0xFFFF}) << false;
    // Held in segments, which the snapshot joins again.
    QTest::newRow("long lines") << longLine + u'\n' + longLine << longLine + u'\n' + longLine << true;
    QTest::newRow("long line turning Chinese") << longLine + QStringLiteral("中") + longLine
                                               << longLine + QStringLiteral("中") + longLine << false;
    // Read in pieces, which end inside segments and at joins.
    const QString overAtOnce = QString(kReadAtOnceUnits, QLatin1Char('y')) + QStringLiteral("\r\n\u00E9");
    QTest::newRow("text read in pieces") << overAtOnce << QString(kReadAtOnceUnits, QLatin1Char('y')) + QStringLiteral("\n\u00E9")
                                         << true;
    QTest::newRow("text read in pieces turning Chinese")
        << overAtOnce + QStringLiteral("中") << QString(kReadAtOnceUnits, QLatin1Char('y')) + QStringLiteral("\n\u00E9中")
        << false;
}

// A box's text comes back unit for unit, in one byte a unit exactly when
// every unit fits; the snapshot made from the text written into the box,
// without reading it, is the same.
void BoxHistoryTest::snapshotKeepsEveryUnit() {
    QFETCH(QString, given);
    QFETCH(QString, text);
    QFETCH(bool, compact);
    for (const TextSnapshot& snapshot : {SnapshotOf(given), TextSnapshot::OfWrittenText(given)}) {
        QCOMPARE(snapshot.Text(), text);
        QCOMPARE(snapshot.IsCompact(), compact);
        QCOMPARE(snapshot.Bytes(), compact ? text.size() : 2 * text.size());
    }
}

void BoxHistoryTest::budgetDropsTheOldestFirst_data() {
    QTest::addColumn<QList<qsizetype>>("sizes");
    QTest::addColumn<int>("undoable");
    QTest::newRow("within the budget") << QList<qsizetype>{10, 10, 10} << 3;
    QTest::newRow("exactly the budget") << QList<qsizetype>{50, 50} << 2;
    QTest::newRow("one byte over") << QList<qsizetype>{50, 51} << 1;
    QTest::newRow("older steps go first") << QList<qsizetype>{50, 10, 50, 10} << 3;
    QTest::newRow("the latest larger than the budget") << QList<qsizetype>{10, 10, 200} << 1;
    QTest::newRow("a large old step goes, small later ones stay") << QList<qsizetype>{90, 10, 10} << 2;
}

// With a budget of 100 bytes: the latest step is always undoable, and undo
// gives the steps back newest first, down to the oldest one kept.
void BoxHistoryTest::budgetDropsTheOldestFirst() {
    QFETCH(QList<qsizetype>, sizes);
    QFETCH(int, undoable);
    StepStack stack(100);
    for (qsizetype i = 0; i < sizes.size(); ++i) stack.Record(Step(static_cast<int>(i), sizes[i]));
    QCOMPARE(stack.UndoSteps(), undoable);
    QVERIFY(stack.HeldBytes() <= 100 || undoable == 1);
    for (qsizetype i = sizes.size() - 1; i >= sizes.size() - undoable; --i) {
        QVERIFY(stack.CanUndo());
        QCOMPARE(stack.Undo(TextSnapshot()).Text(), Step(static_cast<int>(i), sizes[i]).Text());
    }
    QVERIFY(!stack.CanUndo());
}

// Undo keeps the text it replaces for redo, and redo for undo.
void BoxHistoryTest::undoAndRedoSwapTexts() {
    StepStack stack;
    stack.Record(SnapshotOf(QStringLiteral("first")));
    stack.Record(SnapshotOf(QStringLiteral("second")));
    QVERIFY(!stack.CanRedo());
    QCOMPARE(stack.Undo(SnapshotOf(QStringLiteral("third"))).Text(), QStringLiteral("second"));
    QCOMPARE(stack.Undo(SnapshotOf(QStringLiteral("second"))).Text(), QStringLiteral("first"));
    QVERIFY(!stack.CanUndo());
    QCOMPARE(stack.RedoSteps(), 2);
    QCOMPARE(stack.Redo(SnapshotOf(QStringLiteral("first"))).Text(), QStringLiteral("second"));
    QCOMPARE(stack.Redo(SnapshotOf(QStringLiteral("second"))).Text(), QStringLiteral("third"));
    QVERIFY(!stack.CanRedo());
    QCOMPARE(stack.UndoSteps(), 2);
}

// Redo snapshots count against the budget, and go with a new step.
void BoxHistoryTest::newStepEndsRedo() {
    StepStack stack(100);
    for (int i = 0; i < 3; ++i) stack.Record(Step(i, 30));
    // 60 bytes of redo and two undo steps of 30 would pass the budget.
    QCOMPARE(stack.Undo(Step(3, 60)).Text(), Step(2, 30).Text());
    QCOMPARE(stack.UndoSteps(), 1);
    QCOMPARE(stack.HeldBytes(), 90);
    stack.Record(Step(4, 30));
    QVERIFY(!stack.CanRedo());
    QCOMPARE(stack.UndoSteps(), 2);
    QCOMPARE(stack.Undo(Step(5, 30)).Text(), Step(4, 30).Text());
    QCOMPARE(stack.Undo(Step(4, 30)).Text(), Step(1, 30).Text());
}

// The document's own steps are newer than every step held: their undo steps
// end redo, their redo steps come first, and both count against the budget.
void BoxHistoryTest::toolkitStepsGoOnTop() {
    const auto edit = [](const char* before, const char* after) {
        return TextEditStep{0, QString::fromLatin1(before), QString::fromLatin1(after)};
    };
    StepStack stack(100);
    stack.Record(Step(0, 30));
    stack.Record(Step(1, 30));
    QCOMPARE(stack.Undo(Step(2, 30)).Text(), Step(1, 30).Text());
    QCOMPARE(stack.RedoSteps(), 1);

    // Only steps to redo: the redo step held stays, after them.
    stack.Append({{}, {edit("a", "b"), edit("b", "c")}});
    QCOMPARE(stack.UndoSteps(), 1);
    QCOMPARE(stack.RedoSteps(), 3);
    QCOMPARE(stack.RedoEdit().after, QStringLiteral("b"));
    QCOMPARE(stack.RedoEdit().after, QStringLiteral("c"));
    QVERIFY(std::holds_alternative<TextSnapshot>(*stack.NextRedo()));
    QCOMPARE(stack.UndoSteps(), 3);
    QCOMPARE(stack.UndoEdit().after, QStringLiteral("c"));
    QCOMPARE(stack.UndoEdit().after, QStringLiteral("b"));
    QCOMPARE(stack.RedoSteps(), 3);

    // Steps to undo: no redo is left, and the newest is undone first.
    stack.Append({{edit("x", "y"), edit("y", "z")}, {}});
    QVERIFY(!stack.CanRedo());
    QCOMPARE(stack.UndoSteps(), 3);
    QCOMPARE(stack.UndoEdit().after, QStringLiteral("z"));
    QCOMPARE(stack.UndoEdit().after, QStringLiteral("y"));
    QCOMPARE(stack.Undo(Step(3, 30)).Text(), Step(0, 30).Text());

    // Past the budget the oldest steps go, the edits' bytes counted too.
    StepStack small(100);
    small.Record(Step(0, 60));
    small.Append({{TextEditStep{0, QString(), QString(21, QLatin1Char('a'))}}, {}});
    QCOMPARE(small.UndoSteps(), 1);
    QVERIFY(std::holds_alternative<TextEditStep>(*small.NextUndo()));
    QCOMPARE(small.HeldBytes(), 42);
}

void BoxHistoryTest::undoPutsTheCursorWhereAPlainEditorDoes_data() {
    QTest::addColumn<int>("from");  // the selection the keys are typed at
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("keys");  // \b: Backspace
    QTest::newRow("typing in a line") << 3 << 3 << "XY";
    QTest::newRow("typing over a selection") << 2 << 6 << "Z";
    QTest::newRow("Backspace") << 5 << 5 << "\b";
    QTest::newRow("Enter at a line's end") << 7 << 7 << "\n";
}

// After Ctrl+Z and Ctrl+Y of typing, with the cursor moved away meanwhile,
// text and cursor are what a plain editor gives.
void BoxHistoryTest::undoPutsTheCursorWhereAPlainEditorDoes() {
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, keys);
    QPlainTextEdit plain;
    TTextBox box;
    for (QPlainTextEdit* editor : {&plain, static_cast<QPlainTextEdit*>(&box)}) {
        editor->setPlainText(QStringLiteral("one two\nthree"));
        QTextCursor cursor = editor->textCursor();
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        editor->setTextCursor(cursor);
        for (const QChar key : keys) {
            if (key == u'\b') {
                QTest::keyClick(editor, Qt::Key_Backspace);
            } else if (key == u'\n') {
                QTest::keyClick(editor, Qt::Key_Return);
            } else {
                QTest::keyClicks(editor, QString(key));
            }
        }
        editor->moveCursor(QTextCursor::End);
    }
    QCOMPARE(box.toPlainText(), plain.toPlainText());
    for (const auto key : {Qt::Key_Z, Qt::Key_Y}) {
        QTest::keyClick(&plain, key, Qt::ControlModifier);
        QTest::keyClick(&box, key, Qt::ControlModifier);
        QCOMPARE(box.toPlainText(), plain.toPlainText());
        if (key == Qt::Key_Z) QCOMPARE(box.toPlainText(), QStringLiteral("one two\nthree"));
        QCOMPARE(box.textCursor().position(), plain.textCursor().position());
        QCOMPARE(box.textCursor().anchor(), plain.textCursor().anchor());
        plain.moveCursor(QTextCursor::End);
        box.moveCursor(QTextCursor::End);
    }
}

// A long text read in pieces over many turns of the event loop: the box is
// read-only meanwhile, the reading ends once, and the snapshot holds the text
// unit for unit, pieces ending inside segments and at joins.
void BoxHistoryTest::readingInPiecesEndsOnceWithTheWholeText() {
    const QString line(kReadAtOnceUnits / 3, QLatin1Char('y'));
    const QString text = line + QStringLiteral("中\n") + line + u'\n' + line + QStringLiteral("\u00E9");
    QPlainTextEdit box;
    QTextCursor cursor(box.document());
    InsertBoxText(cursor, text);
    BoxTextReading reading(box, 1024);
    QSignalSpy ended(&reading, &BoxTextReading::ended);
    reading.Start();
    QVERIFY(reading.IsRunning());
    QVERIFY(box.isReadOnly());
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 60000);
    QVERIFY(ended.at(0).at(0).toBool());
    QVERIFY(!box.isReadOnly());
    // Nothing more comes from later turns.
    QTest::qWait(4 * TimedTurns::kTurnMs);
    QCOMPARE(ended.count(), 1);
    QCOMPARE(reading.TakeSnapshot().Text(), text);
}

QTEST_MAIN(BoxHistoryTest)
#include "box_history_test.moc"
