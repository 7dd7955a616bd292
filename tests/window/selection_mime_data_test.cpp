// What other programs and the window get from a box's selection and from a
// copy: the box's exact units as text (lone surrogates included), UTF-8 as
// bytes, only as text/plain, and nothing for a selection whose text has
// changed before anyone asked for it.
#include <memory>

#include <QByteArray>
#include <QString>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

#include "box/selection_mime_data.h"

namespace {

// Holds a lone surrogate (U+FFFD in UTF-8), a line break, a pair and CJK.
const QString kSelected = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("\n中😀b");
const QByteArray kSelectedUtf8 = QByteArrayLiteral("a\xEF\xBF\xBD\n\xE4\xB8\xAD\xF0\x9F\x98\x80" "b");

// A document "<<" + kSelected + ">>" with kSelected selected.
struct SelectedDocument {
    SelectedDocument() : document(QStringLiteral("<<") + kSelected + QStringLiteral(">>")), cursor(&document) {
        cursor.setPosition(2);
        cursor.setPosition(2 + static_cast<int>(kSelected.size()), QTextCursor::KeepAnchor);
    }
    QTextDocument document;
    QTextCursor cursor;
};

}  // namespace

class SelectionMimeDataTest : public QObject {
    Q_OBJECT

private slots:
    void onlyPlainText();
    void selectionAsTextAndBytes_data();
    void selectionAsTextAndBytes();
    void changedBeforeAskedGivesNothing_data();
    void changedBeforeAskedGivesNothing();
    void copiedTextAsTextAndBytes_data();
    void copiedTextAsTextAndBytes();
};

void SelectionMimeDataTest::onlyPlainText() {
    SelectedDocument selected;
    SelectionMimeData selection(selected.cursor);
    CopiedText copied(kSelectedUtf8, kSelected);
    for (const QMimeData* data : {static_cast<const QMimeData*>(&selection), static_cast<const QMimeData*>(&copied)}) {
        QCOMPARE(data->formats(), QStringList{QStringLiteral("text/plain")});
        QVERIFY(data->hasFormat(QStringLiteral("text/plain")));
        QVERIFY(!data->hasFormat(QStringLiteral("text/html")));
        QVERIFY(data->data(QStringLiteral("text/html")).isEmpty());
        QVERIFY(data->hasText());
    }
}

// Asked for in turns as other programs and the window do: every answer is
// the selection, whichever comes first.
void SelectionMimeDataTest::selectionAsTextAndBytes_data() {
    QTest::addColumn<QString>("asks");  // t: text(), b: data("text/plain")
    QTest::newRow("text") << "t";
    QTest::newRow("bytes") << "b";
    QTest::newRow("text, then bytes") << "tb";
    QTest::newRow("bytes, then text") << "bt";
    QTest::newRow("bytes twice, text twice") << "bbtt";
}

void SelectionMimeDataTest::selectionAsTextAndBytes() {
    QFETCH(QString, asks);
    SelectedDocument selected;
    SelectionMimeData selection(selected.cursor);
    for (const QChar ask : asks) {
        if (ask == u't') {
            QCOMPARE(selection.text(), kSelected);
        } else {
            QCOMPARE(selection.data(QStringLiteral("text/plain")), kSelectedUtf8);
        }
    }
}

// The selection stood for a text that is gone once the box changes (or goes)
// before anyone asks; a text handed out once is handed out again the same,
// so that a program asking for text and then for bytes gets one text.
void SelectionMimeDataTest::changedBeforeAskedGivesNothing_data() {
    QTest::addColumn<bool>("askFirst");
    QTest::addColumn<bool>("deleteDocument");
    QTest::newRow("changed before the first ask") << false << false;
    QTest::newRow("document gone before the first ask") << false << true;
    QTest::newRow("changed after the first ask") << true << false;
}

void SelectionMimeDataTest::changedBeforeAskedGivesNothing() {
    QFETCH(bool, askFirst);
    QFETCH(bool, deleteDocument);
    auto selected = std::make_unique<SelectedDocument>();
    SelectionMimeData selection(selected->cursor);
    if (askFirst) QCOMPARE(selection.text(), kSelected);
    if (deleteDocument) {
        const QTextCursor keep = selected->cursor;
        selected.reset();
        QVERIFY(keep.document() == nullptr);
    } else {
        QTextCursor(&selected->document).insertText(QStringLiteral("typed"));
    }
    if (askFirst) {
        QCOMPARE(selection.data(QStringLiteral("text/plain")), kSelectedUtf8);
        QCOMPARE(selection.text(), kSelected);
    } else {
        QVERIFY(selection.text().isEmpty());
        QVERIFY(selection.data(QStringLiteral("text/plain")).isEmpty());
    }
}

// A copy keeps the units only where UTF-8 can't hold them; without them the
// text is the UTF-8's.
void SelectionMimeDataTest::copiedTextAsTextAndBytes_data() {
    QTest::addColumn<QByteArray>("utf8");
    QTest::addColumn<QString>("units");
    QTest::addColumn<QString>("text");
    QTest::newRow("units kept: a lone surrogate") << kSelectedUtf8 << kSelected << kSelected;
    QTest::newRow("no units: made from the bytes")
        << QByteArrayLiteral("\xE4\xB8\xAD\na") << QString() << QStringLiteral("中\na");
}

void SelectionMimeDataTest::copiedTextAsTextAndBytes() {
    QFETCH(QByteArray, utf8);
    QFETCH(QString, units);
    QFETCH(QString, text);
    const CopiedText copied(utf8, units);
    QCOMPARE(copied.text(), text);
    QCOMPARE(copied.data(QStringLiteral("text/plain")), utf8);
    QCOMPARE(copied.text(), text);
}

QTEST_MAIN(SelectionMimeDataTest)

#include "selection_mime_data_test.moc"
