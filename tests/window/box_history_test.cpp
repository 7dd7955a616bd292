// The snapshots of a box's whole-text edits: how they are held, the order in
// which the budget drops them, and what undo and redo give back.
#include <QList>
#include <QString>
#include <QTest>

#include "box_history.h"
#include "box_text.h"

class BoxHistoryTest : public QObject {
    Q_OBJECT

private slots:
    void snapshotKeepsEveryUnit_data();
    void snapshotKeepsEveryUnit();
    void budgetDropsTheOldestFirst_data();
    void budgetDropsTheOldestFirst();
    void undoAndRedoSwapTexts();
    void newStepEndsRedo();
};

namespace {

// A one-byte snapshot of `bytes` units, its text naming its place.
TextSnapshot Step(int index, qsizetype bytes) {
    QString text = QStringLiteral("step %1 ").arg(index);
    text.append(QString(bytes - text.size(), QLatin1Char('.')));
    return TextSnapshot::OfRawText(text);
}

}  // namespace

void BoxHistoryTest::snapshotKeepsEveryUnit_data() {
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("compact");
    const QChar paragraph = QChar::ParagraphSeparator;
    QTest::newRow("empty") << QString() << QString() << true;
    QTest::newRow("escaped lines") << QStringLiteral("%u4E2D%20") + paragraph + QStringLiteral("\\x41")
                                   << QStringLiteral("%u4E2D%20\n\\x41") << true;
    QTest::newRow("every unit below U+0100") << Units({0x0000, 0x007F, 0x0080, 0x00A0, 0x00FF})
                                             << Units({0x0000, 0x007F, 0x0080, 0x00A0, 0x00FF}) << true;
    QTest::newRow("U+0100") << Units({u'a', 0x0100}) << Units({u'a', 0x0100}) << false;
    QTest::newRow("Chinese with line breaks") << QStringLiteral("中文") + paragraph + QStringLiteral("b") + paragraph
                                              << QStringLiteral("中文\nb\n") << false;
    QTest::newRow("lone surrogates") << Units({0xD800, u'x', 0xDC00, 0x2029, 0xDBFF})
                                     << Units({0xD800, u'x', 0xDC00, u'\n', 0xDBFF}) << false;
    QTest::newRow("pair, U+2028 and noncharacter")
        << Units({0xD83D, 0xDE00, 0x2028, 0xFFFF}) << Units({0xD83D, 0xDE00, 0x2028, 0xFFFF}) << false;
}

// A box's raw text comes back unit for unit, its paragraph separators as LF,
// in one byte a unit exactly when every unit fits.
void BoxHistoryTest::snapshotKeepsEveryUnit() {
    QFETCH(QString, raw);
    QFETCH(QString, text);
    QFETCH(bool, compact);
    const TextSnapshot snapshot = TextSnapshot::OfRawText(raw);
    QCOMPARE(snapshot.Text(), text);
    QCOMPARE(snapshot.IsCompact(), compact);
    QCOMPARE(snapshot.Bytes(), compact ? text.size() : 2 * text.size());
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
    SnapshotStack stack(100);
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
    SnapshotStack stack;
    stack.Record(TextSnapshot::OfRawText(QStringLiteral("first")));
    stack.Record(TextSnapshot::OfRawText(QStringLiteral("second")));
    QVERIFY(!stack.CanRedo());
    QCOMPARE(stack.Undo(TextSnapshot::OfRawText(QStringLiteral("third"))).Text(), QStringLiteral("second"));
    QCOMPARE(stack.Undo(TextSnapshot::OfRawText(QStringLiteral("second"))).Text(), QStringLiteral("first"));
    QVERIFY(!stack.CanUndo());
    QCOMPARE(stack.RedoSteps(), 2);
    QCOMPARE(stack.Redo(TextSnapshot::OfRawText(QStringLiteral("first"))).Text(), QStringLiteral("second"));
    QCOMPARE(stack.Redo(TextSnapshot::OfRawText(QStringLiteral("second"))).Text(), QStringLiteral("third"));
    QVERIFY(!stack.CanRedo());
    QCOMPARE(stack.UndoSteps(), 2);
}

// Redo snapshots count against the budget, and go with a new step.
void BoxHistoryTest::newStepEndsRedo() {
    SnapshotStack stack(100);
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

QTEST_GUILESS_MAIN(BoxHistoryTest)
#include "box_history_test.moc"
