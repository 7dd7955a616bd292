// The toolkit's undo and redo steps of a document taken out as edit steps:
// the document keeps its text and loses its stacks, and the steps, applied
// back and forth, walk through the same texts as the toolkit's own undo and
// redo did.
#include <vector>

#include <QAbstractUndoItem>
#include <QList>
#include <QPlainTextDocumentLayout>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

#include "box/text_edit_step.h"

namespace {

// Replaces `removed` units at `at` with `inserted`, as one undo step; a
// second change in the same step where `alsoAt` is not negative. A negative
// `at`: a step that changes nothing.
struct Edit {
    int at = 0;
    int removed = 0;
    QString inserted;
    int alsoAt = -1;
    QString alsoInserted;
};

// An undo step of the document's that changes no text.
class NoChange : public QAbstractUndoItem {
public:
    void undo() override {}
    void redo() override {}
};

void Apply(QTextDocument& document, const Edit& edit) {
    if (edit.at < 0) {
        document.appendUndoItem(new NoChange);
        return;
    }
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    cursor.setPosition(edit.at);
    cursor.setPosition(edit.at + edit.removed, QTextCursor::KeepAnchor);
    cursor.insertText(edit.inserted);
    if (edit.alsoAt >= 0) {
        cursor.setPosition(edit.alsoAt);
        cursor.insertText(edit.alsoInserted);
    }
    cursor.endEditBlock();
}

}  // namespace

Q_DECLARE_METATYPE(QList<Edit>)

class TextEditStepTest : public QObject {
    Q_OBJECT

private slots:
    void stepsWalkThroughTheSameTexts_data();
    void stepsWalkThroughTheSameTexts();
};

void TextEditStepTest::stepsWalkThroughTheSameTexts_data() {
    QTest::addColumn<QString>("first");
    QTest::addColumn<QList<Edit>>("edits");
    QTest::addColumn<int>("undone");  // toolkit undos before the steps are taken

    const QString lines = QStringLiteral("one\ntwo\nthree");
    QTest::newRow("insertions apart") << lines << QList<Edit>{{1, 0, "a"}, {9, 0, "b"}, {0, 0, "c"}} << 0;
    QTest::newRow("removal, replacement, at the end")
        << lines << QList<Edit>{{4, 3, ""}, {0, 3, "ONE!"}, {11, 0, "end"}} << 0;
    QTest::newRow("lines split and joined")
        << lines << QList<Edit>{{3, 1, ""}, {2, 0, "\n"}, {1, 0, "x\ny\n"}} << 0;
    QTest::newRow("Chinese and a pair") << QStringLiteral("中文\n😀") << QList<Edit>{{1, 1, "国"}, {3, 2, "字"}} << 0;
    QTest::newRow("two changes in one step, the later first")
        << lines << QList<Edit>{{0, 0, "a"}, {10, 1, "X", 2, "yy"}} << 0;
    QTest::newRow("two changes in one step, the earlier first")
        << lines << QList<Edit>{{5, 0, "a", 11, "zz"}, {1, 1, ""}} << 0;
    QTest::newRow("steps to redo") << lines << QList<Edit>{{1, 0, "a"}, {9, 0, "b"}, {0, 2, "c"}} << 2;
    QTest::newRow("only steps to redo") << lines << QList<Edit>{{1, 0, "a"}, {9, 0, "b"}} << 2;
    QTest::newRow("no steps") << lines << QList<Edit>{} << 0;
    QTest::newRow("a step that changes nothing between two")
        << lines << QList<Edit>{{1, 0, "a"}, {-1}, {9, 0, "b"}} << 0;
    QTest::newRow("a step that changes nothing, to redo") << lines << QList<Edit>{{1, 0, "a"}, {-1}, {9, 0, "b"}} << 2;
}

void TextEditStepTest::stepsWalkThroughTheSameTexts() {
    QFETCH(QString, first);
    QFETCH(QList<Edit>, edits);
    QFETCH(int, undone);

    // A box's document: without a layout it tells of no change.
    QTextDocument document;
    document.setDocumentLayout(new QPlainTextDocumentLayout(&document));
    document.setPlainText(first);  // no undo step
    for (const Edit& edit : edits) Apply(document, edit);
    // The texts as the toolkit's undo reaches them, the oldest first.
    QStringList texts{document.toPlainText()};
    while (document.isUndoAvailable()) {
        document.undo();
        texts.prepend(document.toPlainText());
    }
    QCOMPARE(texts.size(), edits.size() + 1);
    QCOMPARE(texts.front(), first);
    for (qsizetype i = 0; i < edits.size() - undone; ++i) document.redo();
    const qsizetype current = edits.size() - undone;
    QCOMPARE(document.toPlainText(), texts[current]);

    const ToolkitSteps steps = TakeToolkitSteps(document);
    QCOMPARE(document.toPlainText(), texts[current]);
    QVERIFY(!document.isUndoAvailable());
    QVERIFY(!document.isRedoAvailable());
    QCOMPARE(qsizetype(steps.undo.size()), current);
    QCOMPARE(qsizetype(steps.redo.size()), qsizetype(undone));

    // Down to the first text, then up to the last.
    for (qsizetype i = current; i > 0; --i) {
        steps.undo[static_cast<std::size_t>(i - 1)].Apply(document, true);
        QCOMPARE(document.toPlainText(), texts[i - 1]);
    }
    for (qsizetype i = 0; i < edits.size(); ++i) {
        const auto at = static_cast<std::size_t>(i);
        const TextEditStep& step = i < current ? steps.undo[at] : steps.redo[at - static_cast<std::size_t>(current)];
        const int position = step.Apply(document, false);
        QCOMPARE(document.toPlainText(), texts[i + 1]);
        // The cursor goes after the text put in.
        QCOMPARE(position, static_cast<int>(step.unit + step.after.size()));
    }
}

QTEST_MAIN(TextEditStepTest)

#include "text_edit_step_test.moc"
