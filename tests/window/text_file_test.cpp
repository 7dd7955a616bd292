// Reading a dropped file: UTF-8 sequences, the byte-order mark, NUL bytes and
// bad bytes wherever the chunks of the read cut the file, and the refusal of
// a text too long for a box, before reading when the file's size shows it.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include "box/text_file.h"

namespace {

// Taken from the reader's own header, so the rows below keep cutting sequences at the chunk's edge
// if its size changes.
constexpr qsizetype kChunk = kTextFileChunkBytes;

// ASCII filler: each byte decodes to one unit, so `count` sets both the byte offset of what
// follows and the length of the expected text.
QByteArray As(qsizetype count) {
    return QByteArray(count, 'a');
}

}  // namespace

class TextFileTest : public QObject {
    Q_OBJECT

private slots:
    void readsAcrossChunks_data();
    void readsAcrossChunks();
    void refusesTooLongText_data();
    void refusesTooLongText();
};

void TextFileTest::readsAcrossChunks_data() {
    QTest::addColumn<QByteArray>("bytes");
    // Null and empty differ here: the empty file's row holds an empty string that isn't null, so
    // it expects success.
    QTest::addColumn<QString>("text");  // null: refused as not UTF-8
    const QString smiley = QString::fromUtf8("\xF0\x9F\x98\x80");
    // The lead byte F0 is the first chunk's last byte and the other three open the second, so the
    // start must be carried over.
    QTest::newRow("four-byte sequence across the first chunk's end")
        << As(kChunk - 1) + "\xF0\x9F\x98\x80" + "b" << QString::fromLatin1(As(kChunk - 1)) + smiley + "b";
    QTest::newRow("three-byte sequence, two bytes in the first chunk")
        << As(kChunk - 2) + "\xE4\xB8\xAD" << QString::fromLatin1(As(kChunk - 2)) + QChar(0x4E2D);
    // C3 A9 fills the chunk's last two bytes exactly: the sequence is complete and nothing of it
    // may wait for the next chunk.
    QTest::newRow("two-byte sequence ending the first chunk")
        << As(kChunk - 2) + "\xC3\xA9" + "z" << QString::fromLatin1(As(kChunk - 2)) + QChar(0xE9) + "z";
    QTest::newRow("byte-order mark at the start dropped")
        << QByteArray("\xEF\xBB\xBF") + As(kChunk) << QString::fromLatin1(As(kChunk));
    // The same three bytes as the mark, but at offset kChunk: only the file's start may drop them,
    // not each chunk's.
    QTest::newRow("U+FEFF at the second chunk's start kept")
        << As(kChunk) + "\xEF\xBB\xBF" + "b" << QString::fromLatin1(As(kChunk)) + QChar(0xFEFF) + "b";
    QTest::newRow("ends in a two-byte sequence") << QByteArray("caf\xC3\xA9") << QStringLiteral("caf\u00E9");
    QTest::newRow("ends in a three-byte sequence") << QByteArray("a\xE4\xB8\xAD") << QStringLiteral("a\u4E2D");
    QTest::newRow("ends in a four-byte sequence") << QByteArray("a\xF0\x9F\x98\x80") << QString::fromUtf8("a\xF0\x9F\x98\x80");
    QTest::newRow("exactly one chunk") << As(kChunk) << QString::fromLatin1(As(kChunk));
    QTest::newRow("empty file") << QByteArray() << QStringLiteral("");
    // Held back as unfinished, these two bytes get no third, so the end of the file has to turn
    // them into an error.
    QTest::newRow("sequence cut off at the end of the second chunk") << As(kChunk) + "\xE4\xB8" << QString();
    QTest::newRow("lead byte alone at the end") << As(kChunk + 3) + "\xC3" << QString();
    // The lowest lead bytes of three and four bytes.
    QTest::newRow("E0 sequence cut off at the end") << As(kChunk) + "\xE0\xA0" << QString();
    QTest::newRow("F0 sequence cut off at the end") << QByteArray("a\xF0\x9F\x98") << QString();
    // NUL is valid UTF-8 but is refused with the same message. The sized constructor is needed
    // because a plain literal would end at the NUL.
    QTest::newRow("NUL in the second chunk") << As(kChunk) + QByteArray(1, '\0') + "b" << QString();
    // FF can't begin a sequence, so it must not pass for one cut by the chunk's end.
    QTest::newRow("bad byte ending the first chunk") << As(kChunk - 1) + "\xFF" + "b" << QString();
    QTest::newRow("continuation bytes without a lead") << As(kChunk - 1) + "\x80\x80" << QString();
    QTest::newRow("overlong sequence") << QByteArray("\xC0\xAF") << QString();
}

void TextFileTest::readsAcrossChunks() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QFile file(folder.filePath(QStringLiteral("text.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    // Closing writes out what QFile still buffers, before the reader opens the file by name.
    file.close();

    // A limit far above every row's length, so that only the decoding decides the outcome.
    const TextFileContents contents = ReadUtf8TextFile(file.fileName(), qsizetype{1} << 30);
    QVERIFY(!contents.tooLong);
    if (text.isNull()) {
        QVERIFY2(contents.error.contains(QStringLiteral("不是 UTF-8")), qPrintable(contents.error));
        QVERIFY(contents.text.isEmpty());
        return;
    }
    QVERIFY2(contents.error.isEmpty(), qPrintable(contents.error));
    QCOMPARE(contents.text, text);
}

void TextFileTest::refusesTooLongText_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qsizetype>("mostUnits");
    QTest::addColumn<bool>("tooLong");
    // The highest count the reader may report for a refused text; 0 in rows that aren't refused,
    // where it goes unused.
    QTest::addColumn<qsizetype>("leastUnits");
    QTest::newRow("as long as allowed") << QByteArray("中文ab") << qsizetype{4} << false << qsizetype{0};
    // Nine bytes could be as few as three units, so the size can't refuse it; decoding finds five.
    QTest::newRow("one unit over, found reading") << QByteArray("中文abc") << qsizetype{4} << true << qsizetype{5};
    QTest::newRow("a pair counts two units") << QByteArray("\xF0\x9F\x98\x80" "abc") << qsizetype{4} << true
                                             << qsizetype{5};
    // Three bytes a unit at the most: the size alone refuses the file, and
    // its bad bytes are never read.
    QTest::newRow("refused by its size, unread") << QByteArray(30, '\xFF') << qsizetype{4} << true << qsizetype{9};
    // A byte-order mark may take three bytes and add no unit; the other 15 make at least 15 / 3 =
    // 5 units, over the limit of 4.
    QTest::newRow("refused by its size, one unit over") << QByteArray(18, '\xFF') << qsizetype{4} << true
                                                        << qsizetype{5};
    // Less a possible mark, 12 bytes may be just 4 units, which fits, so the file has to be read.
    QTest::newRow("size alone not enough to refuse") << QByteArray(15, '\xFF') << qsizetype{4} << false
                                                     << qsizetype{0};
    // Reading stops after the chunk that passes the limit.
    QTest::newRow("over by chunks, stops reading") << As(5 * kChunk) << 2 * kChunk << true << 3 * kChunk;
}

void TextFileTest::refusesTooLongText() {
    QFETCH(QByteArray, bytes);
    QFETCH(qsizetype, mostUnits);
    QFETCH(bool, tooLong);
    QFETCH(qsizetype, leastUnits);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QFile file(folder.filePath(QStringLiteral("text.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();

    const TextFileContents contents = ReadUtf8TextFile(file.fileName(), mostUnits);
    QCOMPARE(contents.tooLong, tooLong);
    QVERIFY(contents.text.size() <= mostUnits);
    if (tooLong) {
        // Too long is told by its flag alone, with no error text and no partial text.
        QVERIFY2(contents.error.isEmpty(), qPrintable(contents.error));
        QVERIFY(contents.text.isEmpty());
        // At least as many as said, and no more than it has.
        QVERIFY(contents.leastUnits > mostUnits);
        QVERIFY2(contents.leastUnits <= leastUnits, qPrintable(QString::number(contents.leastUnits)));
    } else if (contents.error.isEmpty()) {
        // Decoding all the bytes in one go gives the reference for the chunked read.
        QCOMPARE(contents.text, QString::fromUtf8(bytes));
    }
}

QTEST_APPLESS_MAIN(TextFileTest)

#include "text_file_test.moc"
