// The window as people with their own habits and tools meet it: the font
// under the "Sky" style, the about text at twice the scale, Enter on a
// button, screen readers, a desktop without a browser, and text files
// dropped onto the upper box.
#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QList>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStringList>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <memory>

#include "window/Unit1.h"
#include "window/application.h"
#include "window/sky_style.h"
#include "web_links.h"

namespace {

TApplication* App() {
    return qobject_cast<TApplication*>(QCoreApplication::instance());
}

// The non-blocking box of that object name that the window shows, if any.
QMessageBox* ShownBox(const TForm1& form, const char* objectName) {
    for (QMessageBox* box : form.findChildren<QMessageBox*>(QLatin1String(objectName))) {
        if (box->isVisible()) return box;
    }
    return nullptr;
}

}  // namespace

class HabitsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void oneFontEverywhere_data();
    void oneFontEverywhere();
    void label1FitsItsBox_data();
    void label1FitsItsBox();

    void keyPressesFocusedButton_data();
    void keyPressesFocusedButton();
    void enterInABoxTypesALineBreak();
    void accessibleTexts_data();
    void accessibleTexts();

    void failedLinkShowsTheAddress_data();
    void failedLinkShowsTheAddress();
    void openedLinkShowsNoBox();

    void droppedFileIsLoaded_data();
    void droppedFileIsLoaded();
    void droppedFileIsRefused_data();
    void droppedFileIsRefused();
    void droppedTextIsStillInserted_data();
    void droppedTextIsStillInserted();
    void draggedFileIsCopiedNeverMoved_data();
    void draggedFileIsCopiedNeverMoved();

private:
    // Builds the window after the style is applied, as the program does.
    void openWindow(bool skyStyle);
    // Drags `data` onto Memo1 and drops it there, as a file manager does,
    // with the keys `modifiers` held. Keeps the actions that the box chose
    // for each of the three events.
    void dropOntoMemo1(QMimeData* data, Qt::KeyboardModifiers modifiers = {});
    QList<Qt::DropAction> chosenActions_;
    QString writeFile(const QString& name, const QByteArray& bytes);

    std::unique_ptr<TForm1> form_;
    std::unique_ptr<QTemporaryDir> files_;
};

void HabitsTest::init() {
    openWindow(true);
    files_ = std::make_unique<QTemporaryDir>();
    QVERIFY(files_->isValid());
}

void HabitsTest::cleanup() {
    form_.reset();
    files_.reset();
    App()->setStyleSheet(QString());
}

void HabitsTest::openWindow(bool skyStyle) {
    form_.reset();
    App()->setStyleSheet(QString());
    if (skyStyle) QVERIFY(ApplySkyStyle(*App()));
    form_ = std::make_unique<TForm1>();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
}

QString HabitsTest::writeFile(const QString& name, const QByteArray& bytes) {
    QFile file(files_->filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return QString();
    return file.fileName();
}

void HabitsTest::dropOntoMemo1(QMimeData* data, Qt::KeyboardModifiers modifiers) {
    QWidget* target = form_->Memo1->viewport();
    const QPoint at(20, 20);
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, data, Qt::LeftButton, modifiers);
    QCoreApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, data, Qt::LeftButton, modifiers);
    QCoreApplication::sendEvent(target, &move);
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, data, Qt::LeftButton, modifiers);
    QCoreApplication::sendEvent(target, &drop);
    QVERIFY(drop.isAccepted());
    chosenActions_ = {enter.dropAction(), move.dropAction(), drop.dropAction()};
}

void HabitsTest::oneFontEverywhere_data() {
    QTest::addColumn<bool>("skyStyle");
    QTest::newRow("plain look") << false;
    QTest::newRow("Sky style") << true;
}

// Every control, on both pages and in the bottom row, draws in the window's
// CJK font at its size; only Label1 is a pixel smaller to fit its box.
void HabitsTest::oneFontEverywhere() {
    QFETCH(bool, skyStyle);
    openWindow(skyStyle);
    form_->PageControl1->setCurrentWidget(form_->TabSheet2);
    form_->PageControl1->setCurrentWidget(form_->TabSheet1);

    const QFontInfo windowFont(form_->font());
    QVERIFY(QFontDatabase::writingSystems(windowFont.family()).contains(QFontDatabase::SimplifiedChinese));
    QCOMPARE(windowFont.pixelSize(), 13);
    QStringList wrong;
    for (QWidget* widget : form_->findChildren<QWidget*>()) {
        if (widget->isWindow()) continue;
        widget->ensurePolished();
        const QFontInfo drawn(widget->font());
        const int expectedSize = widget == form_->Label1 ? 12 : 13;
        if (drawn.family() != windowFont.family() || drawn.pixelSize() != expectedSize) {
            wrong << QStringLiteral("%1 %2: %3 %4px")
                         .arg(QLatin1String(widget->metaObject()->className()), widget->objectName(), drawn.family())
                         .arg(drawn.pixelSize());
        }
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
}

void HabitsTest::label1FitsItsBox_data() {
    QTest::addColumn<bool>("skyStyle");
    QTest::addColumn<int>("scale");
    QTest::newRow("plain, 96 dpi") << false << 1;
    QTest::newRow("plain, scale 2") << false << 2;
    QTest::newRow("Sky, 96 dpi") << true << 1;
    QTest::newRow("Sky, scale 2") << true << 2;
}

// At twice the scale the text is laid out and drawn with a font of twice the
// pixel size in a box of twice the size; the line spacing does not scale
// exactly, so both scales are measured.
void HabitsTest::label1FitsItsBox() {
    QFETCH(bool, skyStyle);
    QFETCH(int, scale);
    openWindow(skyStyle);
    QLabel* label = form_->Label1;
    form_->PageControl1->setCurrentWidget(form_->TabSheet2);
    label->ensurePolished();

    QFont font = label->font();
    font.setPixelSize(QFontInfo(label->font()).pixelSize() * scale);
    const QRect box(QPoint(0, 0), label->contentsRect().size() * scale);
    const QRect text =
        QFontMetrics(font).boundingRect(box, Qt::TextWordWrap | int(label->alignment()), label->text());
    const QString measured = QStringLiteral("%1x%2 text in a %3x%4 box")
                                 .arg(text.width())
                                 .arg(text.height())
                                 .arg(box.width())
                                 .arg(box.height());
    QVERIFY2(box.contains(text), qPrintable(measured));
    // Site name, host and motto on lines of their own.
    QCOMPARE(text.height() / QFontMetrics(font).lineSpacing(), 3);
}

void HabitsTest::keyPressesFocusedButton_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    for (const char* name : {"Button3", "Button6", "Button4", "Button2", "Button1"}) {
        QTest::addRow("%s Return", name) << name << int(Qt::Key_Return) << int(Qt::NoModifier);
        QTest::addRow("%s Enter on the keypad", name) << name << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
        QTest::addRow("%s Space", name) << name << int(Qt::Key_Space) << int(Qt::NoModifier);
    }
}

void HabitsTest::keyPressesFocusedButton() {
    QFETCH(QString, button);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &recorder, "open");
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));

    auto* pushButton = form_->findChild<QPushButton*>(button);
    QVERIFY(pushButton);
    pushButton->setFocus(Qt::TabFocusReason);
    QSignalSpy clicked(pushButton, &QPushButton::clicked);
    QTest::keyClick(pushButton, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QCOMPARE(clicked.size(), 1);

    // What the click did shows in the window.
    if (button == QStringLiteral("Button3")) QVERIFY(!form_->Memo2->toPlainText().isEmpty());
    if (button == QStringLiteral("Button1")) QVERIFY(!form_->isVisible());
    if (button == QStringLiteral("Button2") || button == QStringLiteral("Button4")) QCOMPARE(recorder.opened.size(), 1);
}

// The buttons take Enter only while they have the focus: in a box it still
// starts a new line.
void HabitsTest::enterInABoxTypesALineBreak() {
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    form_->Memo1->setFocus(Qt::TabFocusReason);
    form_->Memo1->moveCursor(QTextCursor::End);
    QList<std::shared_ptr<QSignalSpy>> spies;
    for (QPushButton* button : form_->findChildren<QPushButton*>()) {
        spies << std::make_shared<QSignalSpy>(button, &QPushButton::clicked);
    }
    QTest::keyClick(form_->Memo1, Qt::Key_Return);
    QCOMPARE(form_->Memo1->blockCount(), 2);
    for (const auto& spy : spies) QCOMPARE(spy->size(), 0);
    QVERIFY(form_->isVisible());
}

void HabitsTest::accessibleTexts_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("descriptionMentions");
    QTest::newRow("upper box") << "Memo1" << "原文" << "加密";
    QTest::newRow("lower box") << "Memo2" << "密文" << "解密";
    QTest::newRow("Encode") << "Button3" << "加密" << "密文";
    QTest::newRow("Decode") << "Button6" << "解密" << "原文";
    QTest::newRow("percent mode") << "RadioButton1" << "百分号模式" << "%u4E2D";
    QTest::newRow("backslash mode") << "RadioButton2" << "反斜杠模式" << "\\u4E2D";
    QTest::newRow("upper group") << "GroupBox1" << "原文区" << "原文";
    QTest::newRow("lower group") << "GroupBox2" << "密文区" << "加密";
    QTest::newRow("lookup site") << "Button4" << "Lumiqa" << "浏览器";
    QTest::newRow("update page") << "Button2" << "软件更新" << "更新";
    QTest::newRow("exit") << "Button1" << "退出" << "关闭";
}

// What a screen reader gets through the accessibility interface: a name
// without the arrows of the captions, and a description of the role.
void HabitsTest::accessibleTexts() {
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(QString, descriptionMentions);
    auto* widget = form_->findChild<QWidget*>(control);
    QVERIFY(widget);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), name);
    const QString description = accessible->text(QAccessible::Description);
    QVERIFY2(description.contains(descriptionMentions), qPrintable(description));
    for (const QString& text : {accessible->text(QAccessible::Name), description}) {
        QVERIFY2(!text.contains(QChar(u'↓')) && !text.contains(QChar(u'↑')), qPrintable(text));
    }
}

void HabitsTest::failedLinkShowsTheAddress_data() {
    AddWebLinkRows();
}

// The offscreen platform has no browser to start, as a desktop without one
// has none: the address is shown to copy instead of nothing happening.
void HabitsTest::failedLinkShowsTheAddress() {
    QFETCH(QString, button);
    QFETCH(QString, address);
    QGuiApplication::clipboard()->clear();
    auto* pushButton = form_->findChild<QPushButton*>(button);
    QVERIFY(pushButton);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("openUrl")));
    QTest::mouseClick(pushButton, Qt::LeftButton);

    QPointer<QMessageBox> box = ShownBox(*form_, "LinkFailureBox");
    QVERIFY(box);
    QCOMPARE(box->windowTitle(), QStringLiteral("无法打开网页"));
    QVERIFY2(box->text().endsWith(address), qPrintable(box->text()));
    QVERIFY(box->textInteractionFlags() & Qt::TextSelectableByMouse);
    QCOMPARE(box->windowModality(), Qt::WindowModal);  // the window waits, the caller does not

    QAbstractButton* copy = nullptr;
    for (QAbstractButton* candidate : box->buttons()) {
        if (candidate->text() == QStringLiteral("复制网址")) copy = candidate;
    }
    QVERIFY(copy);
    copy->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), address);
    QTRY_VERIFY(box.isNull());  // closed and deleted
    QVERIFY(form_->isVisible());
}

void HabitsTest::openedLinkShowsNoBox() {
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &recorder, "open");
    QTest::mouseClick(form_->Button2, Qt::LeftButton);
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QCOMPARE(recorder.opened.size(), 1);
    QVERIFY(!ShownBox(*form_, "LinkFailureBox"));
}

void HabitsTest::droppedFileIsLoaded_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("Chinese lines") << QByteArray("中文\n第二行\n") << QStringLiteral("中文\n第二行\n");
    QTest::newRow("CR LF line breaks") << QByteArray("a\r\nb\r\n") << QStringLiteral("a\nb\n");
    QTest::newRow("byte-order mark dropped") << QByteArray("\xEF\xBB\xBF%u4E2D") << QStringLiteral("%u4E2D");
    QTest::newRow("character outside the BMP") << QByteArray("\xF0\x9F\x98\x80") << QStringLiteral("😀");
    QTest::newRow("empty file empties the box") << QByteArray() << QString();
}

void HabitsTest::droppedFileIsLoaded() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    const QString before = form_->Memo1->toPlainText();
    const QString path = writeFile(QStringLiteral("dropped.txt"), bytes);
    QVERIFY(!path.isEmpty());

    auto data = std::make_unique<QMimeData>();
    const QUrl url = QUrl::fromLocalFile(path);
    data->setUrls({url});
    data->setText(url.toString());  // file managers send the address as text too
    dropOntoMemo1(data.get());
    QCOMPARE(form_->Memo1->toPlainText(), text);
    QVERIFY(!ShownBox(*form_, "FileDropRefusalBox"));

    // One undo brings the earlier text back.
    QTest::keyClick(form_->Memo1, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(form_->Memo1->toPlainText(), before);
}

enum class DropKind { OneFile, Folder, MissingFile, TwoFiles };
Q_DECLARE_METATYPE(DropKind)

void HabitsTest::droppedFileIsRefused_data() {
    QTest::addColumn<DropKind>("kind");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    QTest::newRow("binary with NUL bytes") << DropKind::OneFile << QByteArray("PK\x03\x04\0\0\x14\0", 8)
                                           << "不是 UTF-8";
    QTest::newRow("ASCII with a NUL byte") << DropKind::OneFile << QByteArray("abc\0def", 7) << "不是 UTF-8";
    QTest::newRow("Latin-1 text") << DropKind::OneFile << QByteArray("caf\xE9") << "不是 UTF-8";
    QTest::newRow("GBK text") << DropKind::OneFile << QByteArray("\xD6\xD0\xCE\xC4") << "不是 UTF-8";
    QTest::newRow("UTF-16 text") << DropKind::OneFile << QByteArray::fromHex("fffe2d4e8765") << "不是 UTF-8";
    QTest::newRow("UTF-8 cut off at the end") << DropKind::OneFile << QByteArray("ab\xE4\xB8") << "不是 UTF-8";
    QTest::newRow("folder") << DropKind::Folder << QByteArray() << "文件夹";
    QTest::newRow("file gone before the drop") << DropKind::MissingFile << QByteArray() << "无法读取";
    QTest::newRow("two files") << DropKind::TwoFiles << QByteArray("x") << "一个文件";
}

// Anything but one UTF-8 text file leaves the box as it was and says why.
void HabitsTest::droppedFileIsRefused() {
    QFETCH(DropKind, kind);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    const QString before = form_->Memo1->toPlainText();

    QList<QUrl> urls;
    if (kind == DropKind::Folder) {
        QVERIFY(QDir(files_->path()).mkdir(QStringLiteral("folder")));
        urls << QUrl::fromLocalFile(files_->filePath(QStringLiteral("folder")));
    } else if (kind == DropKind::MissingFile) {
        urls << QUrl::fromLocalFile(files_->filePath(QStringLiteral("gone.txt")));
    } else {
        urls << QUrl::fromLocalFile(writeFile(QStringLiteral("first.txt"), bytes));
        if (kind == DropKind::TwoFiles) urls << QUrl::fromLocalFile(writeFile(QStringLiteral("second.txt"), bytes));
    }
    auto data = std::make_unique<QMimeData>();
    data->setUrls(urls);
    data->setText(urls.front().toString());
    dropOntoMemo1(data.get());

    QCOMPARE(form_->Memo1->toPlainText(), before);
    QVERIFY(!form_->Memo1->document()->isUndoAvailable());
    QMessageBox* box = ShownBox(*form_, "FileDropRefusalBox");
    QVERIFY(box);
    QCOMPARE(box->windowTitle(), QStringLiteral("无法载入文件"));
    QVERIFY2(box->text().contains(reason), qPrintable(box->text()));
    if (kind != DropKind::TwoFiles) {
        QVERIFY2(box->text().contains(QFileInfo(urls.front().toLocalFile()).fileName()), qPrintable(box->text()));
    }
}

void HabitsTest::droppedTextIsStillInserted_data() {
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<QString>("text");
    QTest::newRow("text alone") << QList<QUrl>{} << QStringLiteral("中文");
    QTest::newRow("a web address") << QList<QUrl>{QUrl(QStringLiteral("https://example.com/a.txt"))}
                                   << QStringLiteral("https://example.com/a.txt");
    QTest::newRow("a file and a web address")
        << QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt")), QUrl(QStringLiteral("https://example.com/"))}
        << QStringLiteral("file:///tmp/a.txt");
}

// A drop of text, or of addresses that are not all files of this computer,
// still inserts the text where it lands.
void HabitsTest::droppedTextIsStillInserted() {
    QFETCH(QList<QUrl>, urls);
    QFETCH(QString, text);
    form_->Memo1->clear();
    auto data = std::make_unique<QMimeData>();
    if (!urls.isEmpty()) data->setUrls(urls);
    data->setText(text);
    dropOntoMemo1(data.get());
    QCOMPARE(form_->Memo1->toPlainText(), text);
    QVERIFY(!ShownBox(*form_, "FileDropRefusalBox"));
}

void HabitsTest::draggedFileIsCopiedNeverMoved_data() {
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("no key held") << Qt::KeyboardModifiers();
    QTest::newRow("Shift held, which asks for a move") << Qt::KeyboardModifiers(Qt::ShiftModifier);
    QTest::newRow("Ctrl+Shift held, which asks for a link")
        << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier);
}

// A file manager deletes a file whose drag ended in a move: every event of
// the drag answers copy, whatever keys are held, and the box's cursor stays
// where it was, since the file replaces the whole text.
void HabitsTest::draggedFileIsCopiedNeverMoved() {
    QFETCH(Qt::KeyboardModifiers, modifiers);
    form_->Memo1->setPlainText(QStringLiteral("earlier text"));
    const QString path = writeFile(QStringLiteral("dragged.txt"), QByteArray("中文"));
    QVERIFY(!path.isEmpty());
    auto data = std::make_unique<QMimeData>();
    data->setUrls({QUrl::fromLocalFile(path)});
    dropOntoMemo1(data.get(), modifiers);
    QCOMPARE(chosenActions_, (QList<Qt::DropAction>{Qt::CopyAction, Qt::CopyAction, Qt::CopyAction}));
    QCOMPARE(form_->Memo1->toPlainText(), QStringLiteral("中文"));
    QVERIFY(QFileInfo::exists(path));
}

int main(int argc, char* argv[]) {
    TApplication app(argc, argv);
    TApplication::setApplicationName(QStringLiteral("Ostrevin"));
    HabitsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "habits_test.moc"
