// A text that would take a box past what it can hold is refused before
// anything changes: an Encode or Decode whose result might not fit, a paste,
// a dropped text and a dropped file. The limit is set small here; the real
// one is int's range.
#include <QClipboard>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <memory>

#include "window/Unit1.h"
#include "window/application.h"
#include "box/box_capacity.h"

namespace {

// The non-blocking box of that object name that the window shows, if any.
QMessageBox* ShownBox(const TForm1& form, const char* objectName) {
    for (QMessageBox* box : form.findChildren<QMessageBox*>(QLatin1String(objectName))) {
        if (box->isVisible()) return box;
    }
    return nullptr;
}

// Drags `data` onto `box` and drops it at the start of the box's text.
void DropOnto(TTextBox& box, QMimeData* data) {
    QWidget* target = box.viewport();
    const QPoint at(2, 2);
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    QDragEnterEvent enter(at, actions, data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, actions, data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(target, &move);
    QDropEvent drop(at, actions, data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(target, &drop);
}

}  // namespace

class BoxCapacityTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void conversionNeedsRoomForItsLongestResult_data();
    void conversionNeedsRoomForItsLongestResult();
    void insertedTextNeedsRoom_data();
    void insertedTextNeedsRoom();
    void droppedFileNeedsRoom_data();
    void droppedFileNeedsRoom();

private:
    std::unique_ptr<TForm1> form_;
};

void BoxCapacityTest::init() {
    form_ = std::make_unique<TForm1>();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
}

void BoxCapacityTest::cleanup() {
    form_.reset();
    SetLargestBoxText(-1);
}

// Encode is refused when six times its source could exceed the limit (an
// escape is at most six units), Decode only when its source itself does.
// The source's line breaks count as units, and the result ends every line,
// the last too, with a break.
void BoxCapacityTest::conversionNeedsRoomForItsLongestResult_data() {
    QTest::addColumn<bool>("encode");
    QTest::addColumn<QString>("source");
    QTest::addColumn<qsizetype>("limit");
    QTest::addColumn<bool>("refused");
    QTest::newRow("Encode, six times the source fits") << true << QString(10, u'a') << qsizetype{61} << false;
    QTest::newRow("Encode, one unit short") << true << QString(10, u'a') << qsizetype{60} << true;
    QTest::newRow("Encode, line breaks counted") << true << QStringLiteral("aaaa\nbbbb\n") << qsizetype{60} << true;
    QTest::newRow("Decode, the source's size fits") << false << QString(60, u'b') << qsizetype{61} << false;
    QTest::newRow("Decode, one unit short") << false << QString(60, u'b') << qsizetype{60} << true;
}

void BoxCapacityTest::conversionNeedsRoomForItsLongestResult() {
    QFETCH(bool, encode);
    QFETCH(QString, source);
    QFETCH(qsizetype, limit);
    QFETCH(bool, refused);
    TTextBox& from = encode ? *form_->Memo1 : *form_->Memo2;
    TTextBox& to = encode ? *form_->Memo2 : *form_->Memo1;
    from.setPlainText(source);
    const QString before = QStringLiteral("earlier text");
    to.setPlainText(before);
    SetLargestBoxText(limit);

    QTest::mouseClick(encode ? form_->Button3 : form_->Button6, Qt::LeftButton);

    QVERIFY(!form_->IsBusy());
    QCOMPARE(from.toPlainText(), source);
    QMessageBox* box = ShownBox(*form_, "TextTooLongBox");
    if (!refused) {
        QVERIFY(!box);
        QCOMPARE(to.toPlainText(), source + u'\n');  // plain letters convert to themselves
        return;
    }
    QVERIFY(box);
    QCOMPARE(box->windowTitle(), QStringLiteral("文字太长"));
    QCOMPARE(box->windowModality(), Qt::WindowModal);
    const QString action = encode ? QStringLiteral("加密") : QStringLiteral("解密");
    QVERIFY2(box->text().contains(action), qPrintable(box->text()));
    QVERIFY2(box->text().contains(QString::number(limit)), qPrintable(box->text()));
    QCOMPARE(to.toPlainText(), before);
    QVERIFY(!to.document()->isUndoAvailable());

    // Its OK closes and deletes it.
    const QPointer<QMessageBox> shown = box;
    box->button(QMessageBox::Ok)->click();
    QTRY_VERIFY(!shown);
}

enum class Insertion { Paste, DropText };
Q_DECLARE_METATYPE(Insertion)

// What the box holds after the insertion counts: its text, less the
// selection the insertion replaces, plus the inserted text.
void BoxCapacityTest::insertedTextNeedsRoom_data() {
    QTest::addColumn<Insertion>("how");
    QTest::addColumn<int>("selected");  // units selected from the start
    QTest::addColumn<qsizetype>("inserted");
    QTest::addColumn<qsizetype>("limit");
    QTest::addColumn<bool>("refused");
    // The box holds 10 units.
    QTest::newRow("paste fills the box exactly") << Insertion::Paste << 0 << qsizetype{5} << qsizetype{15} << false;
    QTest::newRow("paste one unit over") << Insertion::Paste << 0 << qsizetype{6} << qsizetype{15} << true;
    QTest::newRow("paste over a selection that makes room")
        << Insertion::Paste << 4 << qsizetype{9} << qsizetype{15} << false;
    QTest::newRow("paste over a selection too small") << Insertion::Paste << 4 << qsizetype{10} << qsizetype{15}
                                                      << true;
    QTest::newRow("a limit of nothing refuses even one unit")
        << Insertion::Paste << 10 << qsizetype{1} << qsizetype{0} << true;
    QTest::newRow("large paste, written in slices, refused first")
        << Insertion::Paste << 0 << TTextBox::kInlinePasteUnits + 1 << TTextBox::kInlinePasteUnits << true;
    QTest::newRow("dropped text fits") << Insertion::DropText << 0 << qsizetype{5} << qsizetype{15} << false;
    QTest::newRow("dropped text one unit over") << Insertion::DropText << 0 << qsizetype{6} << qsizetype{15} << true;
}

void BoxCapacityTest::insertedTextNeedsRoom() {
    QFETCH(Insertion, how);
    QFETCH(int, selected);
    QFETCH(qsizetype, inserted);
    QFETCH(qsizetype, limit);
    QFETCH(bool, refused);
    TTextBox& memo = *form_->Memo1;
    const QString before(10, u'a');
    memo.setPlainText(before);
    QTextCursor cursor(memo.document());
    cursor.setPosition(selected, QTextCursor::KeepAnchor);
    memo.setTextCursor(cursor);
    const QString text(inserted, u'x');
    SetLargestBoxText(limit);

    auto data = std::make_unique<QMimeData>();
    data->setText(text);
    if (how == Insertion::Paste) {
        QGuiApplication::clipboard()->setText(text);
        memo.paste();
    } else {
        DropOnto(memo, data.get());
    }
    QTRY_VERIFY(!memo.IsBusy());

    QMessageBox* box = ShownBox(*form_, "TextTooLongBox");
    if (!refused) {
        QVERIFY(!box);
        QCOMPARE(memo.toPlainText(), text + before.sliced(selected));
        return;
    }
    QVERIFY(box);
    QVERIFY2(box->text().contains(QString::number(limit)), qPrintable(box->text()));
    QCOMPARE(memo.toPlainText(), before);
    QVERIFY(!memo.document()->isUndoAvailable());
}

void BoxCapacityTest::droppedFileNeedsRoom_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("refused");
    // The limit is 4 units; the box holds more before the drop, since the
    // file replaces the whole text.
    QTest::newRow("file as long as the limit") << QByteArray("中文ab") << false;
    QTest::newRow("file one unit over") << QByteArray("中文abc") << true;
}

void BoxCapacityTest::droppedFileNeedsRoom() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, refused);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QFile file(folder.filePath(QStringLiteral("dropped.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();
    const QString before(10, u'a');
    form_->Memo1->setPlainText(before);
    SetLargestBoxText(4);

    auto data = std::make_unique<QMimeData>();
    data->setUrls({QUrl::fromLocalFile(file.fileName())});
    DropOnto(*form_->Memo1, data.get());

    QMessageBox* box = ShownBox(*form_, "FileDropRefusalBox");
    if (!refused) {
        QVERIFY(!box);
        QCOMPARE(form_->Memo1->toPlainText(), QString::fromUtf8(bytes));
        return;
    }
    QVERIFY(box);
    QVERIFY2(box->text().contains(QStringLiteral("dropped.txt")), qPrintable(box->text()));
    QVERIFY2(box->text().contains(QStringLiteral("4 个字符")), qPrintable(box->text()));
    QCOMPARE(form_->Memo1->toPlainText(), before);
    QVERIFY(!form_->Memo1->document()->isUndoAvailable());
}

int main(int argc, char* argv[]) {
    TApplication app(argc, argv);
    BoxCapacityTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "box_capacity_test.moc"
