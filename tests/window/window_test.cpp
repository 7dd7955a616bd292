// Drives the main window as a user would: clicks, double-clicks and Tab, and
// checks what the boxes, captions and web links show afterwards.
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QDesktopServices>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QStringList>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QUrl>

#include "window/Unit1.h"
#include "window/application.h"
#include "box_lines.h"
#include "box_text.h"
#include "conversion/conversion.h"
#include "box/line_segments.h"
#include "window/sky_style.h"
#include "web_links.h"
#include "window/window_placement.h"

using Lines = std::vector<std::u16string>;
// QTest keeps the values of its data columns by their meta type, so a column of Lines and the
// matching QFETCH need the type declared.
Q_DECLARE_METATYPE(Lines)

namespace {

const QString kSample = QStringLiteral("钓鱼岛是中国固有领土，又称作钓鱼山、钓屿、钓台或者是钓鱼台岛。");
// Each unit of kSample gives one group of four hexadecimal digits: 钓 is U+9493 and becomes %u9493,
// and the full-width comma becomes %uFF0C.
const QString kSampleEncoded = QStringLiteral(
    "%u9493%u9C7C%u5C9B%u662F%u4E2D%u56FD%u56FA%u6709%u9886%u571F%uFF0C%u53C8%u79F0%u4F5C%u9493%u9C7C%u5C71"
    "%u3001%u9493%u5C7F%u3001%u9493%u53F0%u6216%u8005%u662F%u9493%u9C7C%u53F0%u5C9B%u3002");

std::u16string U16(const QString& text) { return text.toStdU16String(); }

// `piece` repeated to exactly `units` units.
QString Repeated(const QString& piece, qsizetype units) {
    // The division rounds down, so one more copy makes sure there are enough units to cut from.
    // Five units of a piece of two take 5 / 2 + 1 = 3 copies, six units, cut to five. The piece
    // must not be empty, since its size is the divisor.
    QString text = piece.repeated(units / piece.size() + 1);
    text.truncate(units);
    return text;
}

// Brings units from the start to the end of the box's first line into view,
// one after another. Empty when each one shows inside the box and after the
// one before it; otherwise what went wrong.
QString FirstLineReachable(QPlainTextEdit* box) {
    // The line ends where its last segment ends.
    QTextBlock lastSegment = box->document()->firstBlock();
    while (lastSegment.next().isValid() && ContinuesLine(lastSegment.next())) lastSegment = lastSegment.next();
    // The length of a block counts the separator that ends it, so one is taken off to get the
    // position after the last unit. A single block "abc" has position 0 and length 4, which gives
    // an end of 3.
    const int end = lastSegment.position() + lastSegment.length() - 1;
    int previousPosition = -1;
    int previousRow = -1;
    qreal previousX = -1;
    // Four samples stand for the whole line: its start, about a third, about two thirds and its
    // end. With an end of 10 they are 0, 3, 6 and 10; with an end of 1 they are 0, 0, 0 and 1, and
    // the repeats are passed over.
    for (int position : {0, end / 3, 2 * end / 3, end}) {
        if (position == previousPosition) continue;  // a line of fewer than three units
        previousPosition = position;
        QTextCursor cursor(box->document());
        cursor.setPosition(position);
        // cursorRect() and ensureCursorVisible() both work from the box's own cursor, so it has to
        // be moved here before the box is asked to scroll.
        box->setTextCursor(cursor);
        box->ensureCursorVisible();
        const QString where = QStringLiteral("%1 unit %2: ").arg(box->objectName()).arg(position);
        // The rectangle is relative to the viewport and moves with the scroll position, so it
        // meets the viewport's own rectangle just when the unit is on screen.
        if (!box->viewport()->rect().intersects(box->cursorRect())) return where + QStringLiteral("not in view");

        const QTextBlock block = cursor.block();
        const int inBlock = position - block.position();
        // A block's layout counts positions from the start of the block, hence inBlock. A wrapped
        // block has several layout lines, and x is measured within the one that holds the unit.
        const QTextLine line = block.layout()->lineForTextPosition(inBlock);
        const qreal x = line.cursorToX(inBlock);
        // The row is counted over the whole document: the rows before the block plus the line
        // within it. The third line of a block that starts at row 12 is row 14, so units in
        // different segments can be compared.
        const int row = block.firstLineNumber() + line.lineNumber();
        // The rightmost x that can be shown is the furthest scroll offset plus the visible width.
        // With a scroll maximum of 0 this is the viewport's width alone, and a unit drawn further
        // right can't be reached.
        const qreal reach = box->horizontalScrollBar()->maximum() + box->viewport()->width();
        if (x < 0 || x > reach) return where + QStringLiteral("at x %1, beyond the scroll range %2").arg(x).arg(reach);
        // A later unit must stand on a lower row, or further right on the same row. An equal x
        // counts as a fault too, because two different units then share one place. The starting
        // values of -1 let the first sample pass.
        if (row < previousRow || (row == previousRow && x <= previousX)) {
            return where + QStringLiteral("drawn over the text before it");
        }
        previousRow = row;
        previousX = x;
    }
    return {};
}

}  // namespace

// QTest calls init() before and cleanup() after each test function, and again for each row of its
// data table, so a row finds a new window with the sample text and percent mode. The style sheet
// and the URL handler belong to the whole process instead, and the tests that set them put them
// back.
class WindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startState();
    void captions_data();
    void captions();
    void geometry_data();
    void geometry();
    void fixedSizeWithoutMaximize();
    void placementKeepsTheTitleBarOnScreen_data();
    void placementKeepsTheTitleBarOnScreen();
    void sizeOnAScreenTooSmall_data();
    void sizeOnAScreenTooSmall();
    void chineseFontIsInstalled();
    void iconAndStyleLoad();
    void missingStyleShowsErrorAndKeepsPlainLook();

    void encodeUntouchedWindowAndDecodeBack_data();
    void encodeUntouchedWindowAndDecodeBack();
    void encodeReadsEveryUnitOfTheBox_data();
    void encodeReadsEveryUnitOfTheBox();
    void decodeWritesWholeResults_data();
    void decodeWritesWholeResults();
    void lineListOfTheBox_data();
    void lineListOfTheBox();

    void frameMarkersBreakLines_data();
    void frameMarkersBreakLines();
    void longLineConvertsWholeAndStaysReachable_data();
    void longLineConvertsWholeAndStaysReachable();
    void wrapsOnlyWhileALineIsTooLongToScroll_data();
    void wrapsOnlyWhileALineIsTooLongToScroll();

    void doubleClickEmptiesOnlyMemo1_data();
    void doubleClickEmptiesOnlyMemo1();
    void button1ClosesAtOnce();
    void tabCycle_data();
    void tabCycle();
    void clickFocusesEitherRadioButton_data();
    void clickFocusesEitherRadioButton();
    void webLinks_data();
    void webLinks();
    void errorInHandlerIsShownAndWindowStays();

private:
    std::unique_ptr<TForm1> form_;
};

// The wait matters because the tests send clicks and read scroll ranges and positions, which are
// settled only once the window is really on screen.
void WindowTest::init() {
    form_ = std::make_unique<TForm1>();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
}

// QTest runs this after a failed row as well, so the window of a failure is gone before the next
// one opens.
void WindowTest::cleanup() {
    form_.reset();
}

// Other tests build on this state: the first Encode is done on the sample text without touching
// the window, in percent mode unless the row picks the other button.
void WindowTest::startState() {
    QCOMPARE(form_->windowTitle(), QStringLiteral("Quillbeck1.01.20150511"));
    QCOMPARE(form_->PageControl1->currentWidget(), form_->TabSheet1);
    QCOMPARE(RawBoxText(form_->Memo1), kSample);
    QCOMPARE(RawBoxText(form_->Memo2), QString());
    QVERIFY(form_->RadioButton1->isChecked());
    QVERIFY(!form_->RadioButton2->isChecked());
    QCOMPARE(form_->Edit_SoftVer->text(), QStringLiteral("1.01.20150511"));
    QVERIFY(form_->StatusBar1->currentMessage().isEmpty());

    // The casts give the list one element type, as it mixes text boxes with a line edit.
    for (QWidget* hidden : {static_cast<QWidget*>(form_->Memo_JS), static_cast<QWidget*>(form_->Memo_JS_escape),
                            static_cast<QWidget*>(form_->Memo_JS_unescape),
                            static_cast<QWidget*>(form_->Edit_SoftVer)}) {
        // isHidden() asks whether the widget itself was hidden. isVisible() would not do here: a
        // box on the about page is not visible while the first page is shown, even if nobody hid
        // it.
        QVERIFY2(hidden->isHidden(), qPrintable(hidden->objectName()));
        QCOMPARE(hidden->focusPolicy(), Qt::NoFocus);
    }
    // The hidden boxes show the function texts that the core runs.
    const auto shownWithCrLf = [](const QPlainTextEdit* box) {
        // toPlainText() ends lines with a lone LF, while the function texts are compared with CR
        // LF, so "a\nb" has to become "a\r\nb" first.
        return U16(box->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
    };
    QCOMPARE(shownWithCrLf(form_->Memo_JS_escape), std::u16string(conversion::EscapeFunctionText()));
    QCOMPARE(shownWithCrLf(form_->Memo_JS_unescape), std::u16string(conversion::UnescapeFunctionText()));
}

void WindowTest::captions_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::newRow("first page") << "TabSheet1" << "Quillbeck";
    QTest::newRow("about page") << "TabSheet2" << "关于";
    QTest::newRow("Encode") << "Button3" << "加密↓";
    QTest::newRow("Decode") << "Button6" << "解密↑";
    QTest::newRow("percent mode") << "RadioButton1" << "%模式";
    QTest::newRow("backslash mode") << "RadioButton2" << "\\模式";
    QTest::newRow("lookup site") << "Button4" << "Lumiqa";
    QTest::newRow("update page") << "Button2" << "软件更新";
    QTest::newRow("exit") << "Button1" << "退出";
    QTest::newRow("about text") << "Label1" << "Quillbeck工作室 www.quillbeck.net      我为人人 人人为我";
}

// The widget is found by its object name, and its kind decides where the caption is read: a button
// and a label have a text of their own, while the caption of a page is kept by the tab widget and
// found through the page's index.
void WindowTest::captions() {
    QFETCH(QString, name);
    QFETCH(QString, caption);
    auto* widget = form_->findChild<QWidget*>(name);
    QVERIFY2(widget, qPrintable(name));
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        QCOMPARE(button->text(), caption);
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        QCOMPARE(label->text(), caption);
    } else {
        QCOMPARE(form_->PageControl1->tabText(form_->PageControl1->indexOf(widget)), caption);
    }
}

// The rectangles are relative to the parent named in the same row, so a widget moved to another
// parent fails even if its numbers stay the same.
void WindowTest::geometry_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parentName");
    QTest::addColumn<QRect>("rect");
    QTest::newRow("PageControl1") << "PageControl1" << "Form1Page" << QRect(0, 0, 605, 503);
    QTest::newRow("GroupBox1") << "GroupBox1" << "TabSheet1" << QRect(0, 0, 597, 217);
    // The box leaves a margin of 2 at the left, right and bottom of its group: 597 - 2 - 593 = 2
    // and 217 - 15 - 200 = 2.
    QTest::newRow("Memo1") << "Memo1" << "GroupBox1" << QRect(2, 15, 593, 200);
    QTest::newRow("Button3") << "Button3" << "TabSheet1" << QRect(18, 225, 109, 25);
    QTest::newRow("Button6") << "Button6" << "TabSheet1" << QRect(133, 225, 109, 25);
    QTest::newRow("RadioButton1") << "RadioButton1" << "TabSheet1" << QRect(288, 228, 113, 17);
    QTest::newRow("RadioButton2") << "RadioButton2" << "TabSheet1" << QRect(424, 228, 113, 17);
    QTest::newRow("GroupBox2") << "GroupBox2" << "TabSheet1" << QRect(0, 256, 597, 215);
    QTest::newRow("Memo2") << "Memo2" << "GroupBox2" << QRect(2, 15, 593, 198);
    QTest::newRow("Label1") << "Label1" << "TabSheet2" << QRect(168, 128, 126, 39);
    QTest::newRow("Memo_JS") << "Memo_JS" << "TabSheet2" << QRect(16, 244, 449, 89);
    QTest::newRow("Memo_JS_escape") << "Memo_JS_escape" << "TabSheet2" << QRect(24, 30, 209, 179);
    QTest::newRow("Memo_JS_unescape") << "Memo_JS_unescape" << "TabSheet2" << QRect(256, 30, 220, 179);
    QTest::newRow("Edit_SoftVer") << "Edit_SoftVer" << "Form1Page" << QRect(90, 509, 121, 21);
    QTest::newRow("Button4") << "Button4" << "Form1Page" << QRect(301, 509, 75, 25);
    QTest::newRow("Button2") << "Button2" << "Form1Page" << QRect(389, 509, 75, 25);
    QTest::newRow("Button1") << "Button1" << "Form1Page" << QRect(479, 509, 75, 25);
    // The status bar closes the window at the bottom: 540 + 19 = 559, the height that
    // fixedSizeWithoutMaximize() expects.
    QTest::newRow("StatusBar1") << "StatusBar1" << "Form1Page" << QRect(0, 540, 605, 19);
}

void WindowTest::geometry() {
    QFETCH(QString, name);
    QFETCH(QString, parentName);
    QFETCH(QRect, rect);
    auto* widget = form_->findChild<QWidget*>(name);
    QVERIFY2(widget, qPrintable(name));
    // The parent is checked before the rectangle, because the rectangle has a meaning only within
    // that parent.
    QCOMPARE(widget->parentWidget()->objectName(), parentName);
    QCOMPARE(widget->geometry(), rect);
}

void WindowTest::fixedSizeWithoutMaximize() {
    QCOMPARE(form_->size(), QSize(605, 559));
    // Equal minimum and maximum sizes are what keeps the user from resizing the window.
    QCOMPARE(form_->minimumSize(), QSize(605, 559));
    QCOMPARE(form_->maximumSize(), QSize(605, 559));
    const Qt::WindowFlags flags = form_->windowFlags();
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowSystemMenuHint);

    // These are the settings of a box whose text is short. A box that holds too long a line
    // changes its wrap mode, which wrapsOnlyWhileALineIsTooLongToScroll() covers.
    for (auto* box : {form_->Memo1, form_->Memo2}) {
        QCOMPARE(box->lineWrapMode(), QPlainTextEdit::NoWrap);
        QCOMPARE(box->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    }
    QVERIFY(form_->Label1->wordWrap());
    QVERIFY(form_->GroupBox1->title().isEmpty());
    QVERIFY(form_->GroupBox2->title().isEmpty());

    // Centred on the screen it opens on (give or take a window frame).
    const QPoint offCentre = form_->geometry().center() - form_->screen()->availableGeometry().center();
    // The Manhattan length adds the two distances: 2 to the left and 4 down make 6 and still pass,
    // 7 in one direction does not.
    QVERIFY2(offCentre.manhattanLength() <= 6, qPrintable(QStringLiteral("%1,%2").arg(offCentre.x()).arg(offCentre.y())));
}

void WindowTest::placementKeepsTheTitleBarOnScreen_data() {
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("topLeft");
    // Half of the space left over, rounded down: (1920 - 605) / 2 gives 657 and (1200 - 559) / 2
    // gives 320.
    QTest::newRow("fits: centred") << QRect(0, 0, 1920, 1200) << QSize(605, 559) << QPoint(657, 320);
    // The centre is that of the free area, not of the screen: 40 + (1160 - 559) / 2 = 340.
    QTest::newRow("fits below a top panel") << QRect(0, 40, 1920, 1160) << QSize(605, 559) << QPoint(657, 340);
    // 1600x1000 at a scale of 2, a panel of 27 pixels at the top.
    QTest::newRow("taller than the area") << QRect(0, 27, 800, 473) << QSize(605, 590) << QPoint(97, 27);
    // Both differences are negative here, so the window starts at the area's own corner, x 48 and
    // y 0, and runs over at the right and the bottom.
    QTest::newRow("larger than the area, a panel at the left")
        << QRect(48, 0, 500, 400) << QSize(605, 590) << QPoint(48, 0);
}

// Centred in the screen's free area, but never with its title bar above it
// or its left edge off it, where a window of fixed size can't be reached.
void WindowTest::placementKeepsTheTitleBarOnScreen() {
    QFETCH(QRect, available);
    QFETCH(QSize, size);
    QFETCH(QPoint, topLeft);
    // CentredTopLeft() gets the area and the size as plain values, so screens that the test
    // machine does not have can be tried.
    QCOMPARE(CentredTopLeft(available, size), topLeft);
}

// The designed size wherever it fits; otherwise the room there is, and a
// scroll bar's width more where the room allows it.
void WindowTest::sizeOnAScreenTooSmall_data() {
    QTest::addColumn<QSize>("room");
    QTest::addColumn<QSize>("size");
    const QSize design(605, 559);
    QTest::newRow("fits") << QSize(1920, 1170) << design;
    QTest::newRow("fits exactly") << design << design;
    // 1600x1000 at a scale of 2, a panel of 27 pixels and a title bar of 22.
    QTest::newRow("too low: a vertical bar beside") << QSize(800, 451) << QSize(621, 451);
    // The missing height calls for a vertical bar and so for a width of 605 + 16 = 621, but the
    // room ends at 610.
    QTest::newRow("too low, no room for the bar's width") << QSize(610, 451) << QSize(610, 451);
    // The missing width calls for a horizontal bar, and its height is added below: 559 + 16 = 575,
    // which the room allows.
    QTest::newRow("too narrow: a horizontal bar below") << QSize(500, 1000) << QSize(500, 575);
    // Here 575 would be wanted as well, and the room cuts it to 570.
    QTest::newRow("too narrow, no room for the bar's height") << QSize(500, 570) << QSize(500, 570);
    QTest::newRow("too small both ways") << QSize(400, 300) << QSize(400, 300);
    // One unit of missing height is enough to need the bar, but the room is no wider than the
    // design, so the width stays at 605.
    QTest::newRow("one unit too low") << QSize(605, 558) << QSize(605, 558);
    // Exactly as high (wide) as the room: no bar, so no wider (higher) where
    // there is room to spare the other way.
    QTest::newRow("exactly as high, room to spare beside") << QSize(700, 559) << design;
    QTest::newRow("exactly as wide, room to spare below") << QSize(605, 700) << design;
}

void WindowTest::sizeOnAScreenTooSmall() {
    QFETCH(QSize, room);
    QFETCH(QSize, size);
    // The last argument is the width of a scroll bar, given as a fixed 16 so that the expected
    // sizes do not depend on the style in use.
    QCOMPARE(FittedWindowSize(QSize(605, 559), room, 16), size);
}

// The captions and the sample sentence must be drawn from a font that has
// their glyphs, not as boxes.
void WindowTest::chineseFontIsInstalled() {
    const QFont font = form_->Memo1->font();
    // This is the family the window asks for first. Which font the system really gives for it is
    // looked up below.
    QCOMPARE(font.families().value(0), QStringLiteral("宋体"));
    QCOMPARE(font.pixelSize(), 13);

    // QFontInfo tells the font that was matched, while QFont keeps the name that was asked for.
    // Where the asked family is not installed, the two differ.
    const QString resolved = QFontInfo(font).family();
    QVERIFY2(QFontDatabase::writingSystems(resolved).contains(QFontDatabase::SimplifiedChinese),
             qPrintable(QStringLiteral("resolved to ") + resolved));
    // The glyphs are looked up in a font made from the matched family, at the pixel size that the
    // box uses.
    QFont resolvedFont(resolved);
    resolvedFont.setPixelSize(13);
    const QFontMetrics metrics(resolvedFont);
    const QString allChinese = kSample + QStringLiteral("加密解密模式软件更新退出关于工作室我为人人");
    // Each character is checked by itself, so that a failure names the one without a glyph. All of
    // them are single UTF-16 units, which makes a walk by QChar enough.
    for (QChar ch : allChinese) QVERIFY2(metrics.inFont(ch), qPrintable(QString(ch) + QStringLiteral(" missing")));
}

void WindowTest::iconAndStyleLoad() {
    // An icon whose image could not be loaded still is a QIcon, but gives a null pixmap.
    QVERIFY(!form_->windowIcon().pixmap(32, 32).isNull());

    auto* app = qobject_cast<TApplication*>(QCoreApplication::instance());
    QStringList errors;
    // The reporter collects the messages in a list, so the test can tell that loading the style
    // reported none.
    app->SetErrorReporter([&](const QString&, const QString& text) { errors << text; });
    QVERIFY(ApplySkyStyle(*app));
    QVERIFY(app->styleSheet().contains(QStringLiteral("QPushButton")));
    QVERIFY(errors.isEmpty());
    // The style sheet belongs to the application and would outlive this window.
    // missingStyleShowsErrorAndKeepsPlainLook() expects to find it empty.
    app->setStyleSheet(QString());
}

void WindowTest::missingStyleShowsErrorAndKeepsPlainLook() {
    auto* app = qobject_cast<TApplication*>(QCoreApplication::instance());
    QStringList captions;
    app->SetErrorReporter([&](const QString& caption, const QString&) { captions << caption; });
    // The path names a resource that does not exist. The call has to return false, report the
    // failure and leave the style sheet as it was.
    QVERIFY(!ApplySkyStyle(*app, QStringLiteral(":/quillbeck/no-such-style.qss")));
    // Comparing the whole list checks the caption and also that there was exactly one report.
    QCOMPARE(captions, QStringList{QStringLiteral("Ostrevin")});
    QVERIFY(app->styleSheet().isEmpty());
    QVERIFY(form_->isVisible());
}

void WindowTest::encodeUntouchedWindowAndDecodeBack_data() {
    QTest::addColumn<bool>("backslash");
    QTest::addColumn<QString>("encoded");
    QTest::newRow("percent") << false << kSampleEncoded;
    QTest::newRow("backslash") << true << QString(kSampleEncoded).replace(QLatin1Char('%'), QLatin1Char('\\'));
}

void WindowTest::encodeUntouchedWindowAndDecodeBack() {
    QFETCH(bool, backslash);
    QFETCH(QString, encoded);
    // The click goes near the left end, where a radio button draws its mark. Without a point it
    // would go to the middle of a widget 113 units wide.
    if (backslash) QTest::mouseClick(form_->RadioButton2, Qt::LeftButton, {}, QPoint(8, 8));
    QCOMPARE(form_->RadioButton2->isChecked(), backslash);

    QTest::mouseClick(form_->Button3, Qt::LeftButton);
    // Encode reads Memo1 and writes Memo2, and the text it read must stay as it was.
    QCOMPARE(BoxLines(*form_->Memo2), Lines{U16(encoded)});
    QCOMPARE(RawBoxText(form_->Memo1), kSample);
    // A result shows from its start, as after setPlainText().
    QCOMPARE(form_->Memo2->textCursor().position(), 0);

    // The cursor is put at the end first, so that finding it at 0 after Decode shows that writing
    // the result moved it back.
    form_->Memo1->moveCursor(QTextCursor::End);
    QTest::mouseClick(form_->Button6, Qt::LeftButton);
    QCOMPARE(BoxLines(*form_->Memo1), Lines{U16(kSample)});
    QCOMPARE(BoxLines(*form_->Memo2), Lines{U16(encoded)});
    QCOMPARE(form_->Memo1->textCursor().position(), 0);
}

// Units that a read through toPlainText() would change: U+00A0 becomes a
// space, U+2028 a line break. U+0000 and lone surrogates must pass whole, and
// nothing cuts a line after 4096 units.
void WindowTest::encodeReadsEveryUnitOfTheBox_data() {
    QTest::addColumn<QString>("memo1");
    QTest::addColumn<Lines>("memo2");
    // Units below 256 that need escaping become % with two digits, and higher ones %u with four:
    // U+00A0 gives %A0, U+2028 in the next row gives %u2028.
    QTest::newRow("no-break space") << Units({u'a', 0x00A0, u'b'}) << Lines{u"a%A0b"};
    QTest::newRow("line separator") << Units({u'a', 0x2028, u'b'}) << Lines{u"a%u2028b"};
    QTest::newRow("U+0000 inside") << Units({u'a', 0x0000, u'b'}) << Lines{u"a%00b"};
    QTest::newRow("U+0000 first") << Units({0x0000, u'b'}) << Lines{u"%00b"};
    QTest::newRow("lone high surrogate") << Units({u'a', 0xD800, u'b'}) << Lines{u"a%uD800b"};
    QTest::newRow("lone low surrogate") << Units({0xDC00}) << Lines{u"%uDC00"};
    // A surrogate pair is escaped as two units, one group for each half, and not as one character.
    QTest::newRow("pair") << Units({0xD83D, 0xDE00}) << Lines{u"%uD83D%uDE00"};
    // Line n of the result belongs to line n of the source: the line with a single space gives
    // %20, and the empty line stays in its place as an empty line.
    QTest::newRow("several lines") << QStringLiteral("中\n \n\nx") << Lines{u"%u4E2D", u"%20", u"", u"x"};
    // The line that is just a quotation mark can't be converted and gives an empty line. The lines
    // before and after it are converted all the same.
    QTest::newRow("failed literal in the middle") << QStringLiteral("a\n\"\nb") << Lines{u"a", u"", u"b"};
    // Each unit gives the six units of %u4E2D, so the 5000 units of the one line must come out as
    // one line of 30000.
    QTest::newRow("5000 units") << QString(5000, QChar(0x4E2D)) << Lines{[] {
        std::u16string escaped;
        for (int i = 0; i < 5000; ++i) escaped += u"%u4E2D";
        return escaped;
    }()};
}

void WindowTest::encodeReadsEveryUnitOfTheBox() {
    QFETCH(QString, memo1);
    QFETCH(Lines, memo2);
    PasteIntoBox(form_->Memo1, memo1);
    QTest::mouseClick(form_->Button3, Qt::LeftButton);
    QCOMPARE(BoxLines(*form_->Memo2), memo2);
}

// Decode writes each result whole, U+0000 included; a line break inside a
// result starts a new line of the box.
void WindowTest::decodeWritesWholeResults_data() {
    QTest::addColumn<QString>("memo2");
    QTest::addColumn<Lines>("memo1");
    // The length is passed along because a string built from a bare pointer would end at the
    // U+0000, leaving only "a".
    QTest::newRow("%00 inside") << QStringLiteral("a%00b") << Lines{std::u16string(u"a\0b", 3)};
    QTest::newRow("%00 first") << QStringLiteral("%00b\nc") << Lines{std::u16string(u"\0b", 2), u"c"};
    QTest::newRow("%A0 and %u2028") << QStringLiteral("%A0%u2028") << Lines{u"\u00A0\u2028"};
    // Built from single units, since a lone surrogate can't be written as a character in a string
    // literal.
    QTest::newRow("lone surrogate") << QStringLiteral("%uD800x") << Lines{std::u16string{0xD800, u'x'}};
    // The pair counts as one break. Taken as two, it would leave an empty line between "a" and
    // "b".
    QTest::newRow("CR LF shows as two lines") << QStringLiteral("a%0D%0Ab") << Lines{u"a", u"b"};
    // The box has no way to keep these inside a line: each one breaks it.
    QTest::newRow("lone LF") << QStringLiteral("a%0Ab") << Lines{u"a", u"b"};
    QTest::newRow("lone CR") << QStringLiteral("a%0Db") << Lines{u"a", u"b"};
    QTest::newRow("paragraph separator") << QStringLiteral("a%u2029b") << Lines{u"a", u"b"};
    QTest::newRow("backslash groups") << QStringLiteral("\\u4E2D\\u6587") << Lines{u"中文"};
    // The quotation mark alone fails to convert, but its empty result still takes up a line, so
    // "x" stays the second one.
    QTest::newRow("empty result keeps its line") << QStringLiteral("\"\nx") << Lines{u"", u"x"};
}

void WindowTest::decodeWritesWholeResults() {
    QFETCH(QString, memo2);
    QFETCH(Lines, memo1);
    PasteIntoBox(form_->Memo2, memo2);
    QTest::mouseClick(form_->Button6, Qt::LeftButton);
    QCOMPARE(BoxLines(*form_->Memo1), memo1);
}

// How the text of a box splits into lines, and how lines are written back.
void WindowTest::lineListOfTheBox_data() {
    // "text" is pasted into one box and read back as "lines"; those lines are then written to the
    // other box, whose text must be "written".
    QTest::addColumn<QString>("text");
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<QString>("written");
    // An empty box has no lines at all, which is not the same as one empty line.
    QTest::newRow("empty box") << QString() << Lines{} << QString();
    // Each line is written with a break after it, so a text without a final break gains one.
    QTest::newRow("one line") << QStringLiteral("x") << Lines{u"x"} << QStringLiteral("x\n");
    QTest::newRow("final line break") << QStringLiteral("x\n") << Lines{u"x"} << QStringLiteral("x\n");
    // The last break ends a line and does not open another: "x\n\n" is "x" and one empty line, not
    // two.
    QTest::newRow("final empty line") << QStringLiteral("x\n\n") << Lines{u"x", u""} << QStringLiteral("x\n\n");
    // The one break ends an empty line, and that makes this box different from the empty one
    // above.
    QTest::newRow("only a line break") << QStringLiteral("\n") << Lines{u""} << QStringLiteral("\n");
    QTest::newRow("CR LF pasted") << QStringLiteral("a\r\nb\r\n") << Lines{u"a", u"b"} << QStringLiteral("a\nb\n");
}

void WindowTest::lineListOfTheBox() {
    QFETCH(QString, text);
    QFETCH(Lines, lines);
    QFETCH(QString, written);
    PasteIntoBox(form_->Memo1, text);
    QCOMPARE(BoxLines(*form_->Memo1), lines);

    // The lines go to the other box, so that its text comes from SetBoxLines() and not from the
    // paste.
    SetBoxLines(*form_->Memo2, lines);
    QCOMPARE(RawBoxText(form_->Memo2), written);
    // Reading the written text again must give the same lines, although the final break may be
    // new.
    QCOMPARE(BoxLines(*form_->Memo2), lines);
}

// The text document keeps U+FDD0 and U+FDD1 as its own frame markers: the box
// turns either unit into a line break, whether it is pasted or written as a
// result. Its neighbours U+FDCF and U+FDD2 stay inside their line.
void WindowTest::frameMarkersBreakLines_data() {
    // "decode" chooses the direction: true pastes into Memo2 and presses Decode, false pastes into
    // Memo1 and presses Encode.
    QTest::addColumn<bool>("decode");
    QTest::addColumn<QString>("source");
    QTest::addColumn<Lines>("target");
    // The box has broken the line by the time Encode reads it, so the unit itself does not show up
    // as an escape in the result.
    QTest::newRow("U+FDD0 pasted, Encode") << false << Units({u'a', 0xFDD0, u'b'}) << Lines{u"a", u"b"};
    QTest::newRow("U+FDD1 pasted, Encode") << false << Units({u'a', 0xFDD1, u'b'}) << Lines{u"a", u"b"};
    QTest::newRow("U+FDD2 pasted, Encode") << false << Units({u'a', 0xFDD2, u'b'}) << Lines{u"a%uFDD2b"};
    QTest::newRow("U+FDD0 decoded") << true << QStringLiteral("a%uFDD0b") << Lines{u"a", u"b"};
    QTest::newRow("U+FDD1 decoded") << true << QStringLiteral("a%uFDD1b") << Lines{u"a", u"b"};
    // The expected line holds the unit itself, because Decode turns the group back into U+FDCF and
    // the box leaves it alone.
    QTest::newRow("U+FDCF decoded") << true << QStringLiteral("a%uFDCFb") << Lines{u"a\uFDCFb"};
}

void WindowTest::frameMarkersBreakLines() {
    QFETCH(bool, decode);
    QFETCH(QString, source);
    QFETCH(Lines, target);
    PasteIntoBox(decode ? form_->Memo2 : form_->Memo1, source);
    QTest::mouseClick(decode ? form_->Button6 : form_->Button3, Qt::LeftButton);
    QCOMPARE(BoxLines(*(decode ? form_->Memo1 : form_->Memo2)), target);
}

// A pasted line of megabytes comes through the conversion unit for unit, and
// every part of it, and of its result, can be brought into view in order:
// beyond a few million units the toolkit's one-line layout overflows, draws
// glyphs over each other and leaves the horizontal scroll range at 0.
void WindowTest::longLineConvertsWholeAndStaysReachable_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("decode");
    // Whole pieces only: a line cut inside an escape sequence would convert
    // to the empty line.
    QTest::newRow("1 MB line encoded") << QStringLiteral("ab中%\\u4E2D ").repeated(47663) << false;
    // The piece has 11 units, so the line has 476625 * 11 = 5242875 units, about 10 MB at two
    // bytes each. A decoded piece has four units, 中, a, b and a space, which makes a result of
    // 1906500. In the row above, 47663 pieces of 11 units make 524293, about 1 MB.
    QTest::newRow("10 MB escaped line decoded") << QStringLiteral("%u4E2Dab%20").repeated(476625) << true;
}

void WindowTest::longLineConvertsWholeAndStaysReachable() {
    QFETCH(QString, line);
    QFETCH(bool, decode);
    QPlainTextEdit* source = decode ? form_->Memo2 : form_->Memo1;
    QPlainTextEdit* target = decode ? form_->Memo1 : form_->Memo2;
    // A paste and a conversion this large go on from the event loop.
    PasteIntoBox(source, line);
    // The click on the button has to wait until the paste is finished, or the conversion would not
    // start from the whole line. The macro keeps the event loop running while it waits, for up to
    // five minutes.
    QTRY_VERIFY_WITH_TIMEOUT(!form_->IsBusy(), 300000);
    QTest::mouseClick(decode ? form_->Button6 : form_->Button3, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!form_->IsBusy(), 300000);

    const Lines sourceLines{U16(line)};
    // The source box is compared as well, to show that pasting and converting lost nothing of the
    // line it holds.
    QCOMPARE(BoxLines(*source), sourceLines);
    // The expected result comes from the conversion functions called directly on the whole line,
    // so a difference here comes from the window's way of reading, converting or writing.
    QCOMPARE(BoxLines(*target), decode ? conversion::DecodeLines(sourceLines)
                                       : conversion::EncodeLines(sourceLines, conversion::EscapeMode::Percent));
    for (QPlainTextEdit* box : {source, target}) {
        const QString fault = FirstLineReachable(box);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // Rows of a wrapped line are only how it is shown: a copy is the line.
    source->selectAll();
    // Selecting all spans the segments in which the box keeps the long line. The clipboard must
    // hold them joined, without a break between them.
    source->copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), line);
}

// Lines up to the limit scroll sideways as the window is designed; a box wraps
// while it holds a longer one, whether pasted or typed, and scrolls again once
// that line is gone.
void WindowTest::wrapsOnlyWhileALineIsTooLongToScroll_data() {
    QTest::addColumn<QString>("text");
    // 0 stands for no key; otherwise the key is pressed once after the text has been pasted.
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("wraps");
    // Exactly as many units as the limit allows, so a single unit more, as in tooLong, crosses it.
    const QString longest = Repeated(QStringLiteral("x中"), kLongestParagraph);
    const QString tooLong = longest + QLatin1Char('y');
    QTest::newRow("sample") << kSample << 0 << false;
    QTest::newRow("longest line that scrolls") << longest << 0 << false;
    QTest::newRow("one unit longer") << tooLong << 0 << true;
    QTest::newRow("one unit typed past the limit") << longest << int(Qt::Key_Y) << true;
    // Backspace takes off the final y, and the line is again exactly as long as the limit.
    QTest::newRow("shortened back to the limit") << tooLong << int(Qt::Key_Backspace) << false;
    QTest::newRow("among short lines") << QStringLiteral("a\n") + tooLong + QStringLiteral("\nb") << 0 << true;
    // The text ends with a break, so the key goes to a new short line at the end. The long line is
    // still there, and the box must not stop wrapping because the line being edited is short.
    QTest::newRow("short line typed after it") << tooLong + QLatin1Char('\n') << int(Qt::Key_Z) << true;
}

void WindowTest::wrapsOnlyWhileALineIsTooLongToScroll() {
    QFETCH(QString, text);
    QFETCH(int, key);
    QFETCH(bool, wraps);
    for (QPlainTextEdit* box : {form_->Memo1, form_->Memo2}) {
        PasteIntoBox(box, text);
        if (key != 0) QTest::keyClick(box, Qt::Key(key));
        // The macro tries again for a while, so the box may also change its mode from the event
        // loop instead of within the paste or the key press.
        QTRY_COMPARE(box->lineWrapMode(), wraps ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
        // A wrapped box has nothing to scroll sideways. Without wrapping there is a range only
        // where the text is wider than the box: the sample's 31 units at 13 pixels take about 403
        // of its 593 units and leave the maximum at 0.
        QCOMPARE(box->horizontalScrollBar()->maximum() > 0, !wraps && text.size() > 100);

        // The short sample takes the place of the long line, which shows that the wrapping ends
        // with the line that caused it.
        PasteIntoBox(box, kSample);
        QTRY_COMPARE(box->lineWrapMode(), QPlainTextEdit::NoWrap);
    }
}

void WindowTest::doubleClickEmptiesOnlyMemo1_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("sample") << kSample;
    QTest::newRow("several lines") << QStringLiteral("one two\nthree\n\nfour");
    // A double-click on a word normally selects that word. Here the word is all the text, so the
    // row checks that the box is really emptied.
    QTest::newRow("a single word") << QStringLiteral("word");
    QTest::newRow("empty") << QString();
}

void WindowTest::doubleClickEmptiesOnlyMemo1() {
    QFETCH(QString, text);
    PasteIntoBox(form_->Memo1, text);
    PasteIntoBox(form_->Memo2, text);

    // The viewport is the part of a box that receives the mouse. Memo2 may react to the
    // double-click as a text box does, but its text has to stay.
    QTest::mouseDClick(form_->Memo2->viewport(), Qt::LeftButton, {}, QPoint(10, 5));
    QCOMPARE(RawBoxText(form_->Memo2), text);

    QTest::mouseDClick(form_->Memo1->viewport(), Qt::LeftButton, {}, QPoint(10, 5));
    QCOMPARE(RawBoxText(form_->Memo1), QString());
    // The emptied box must count as having no lines, the same as the empty box in
    // lineListOfTheBox().
    QVERIFY(BoxLines(*form_->Memo1).empty());
}

void WindowTest::button1ClosesAtOnce() {
    QTest::mouseClick(form_->Button1, Qt::LeftButton);
    QVERIFY(!form_->isVisible());
    // No modal window may be open either: the button closes the window without asking first.
    QVERIFY(!QApplication::activeModalWidget());
}

// How the user picks the mode before walking the cycle.
enum class ModeChoice { Untouched, ClickBackslash, ArrowToBackslash, SetBackslashWithoutFocus };
// As with Lines, the data column and QFETCH need the type declared.
Q_DECLARE_METATYPE(ModeChoice)

void WindowTest::tabCycle_data() {
    QTest::addColumn<bool>("aboutPage");
    QTest::addColumn<ModeChoice>("modeChoice");
    QTest::addColumn<QStringList>("cycle");
    // Button1 stands at both ends to show that the cycle closes. One radio button is listed,
    // because only the selected one is a stop.
    const QStringList percentCycle{"Button1", "Button2", "PageControl1", "Memo1", "Memo2",
                                   "Button3", "Button6", "RadioButton1", "Button4", "Button1"};
    // The cycles differ in that one stop. The replacement looks for "RadioButton1", so the plain
    // "Button1" at both ends is left as it is.
    const QStringList backslashCycle = QStringList(percentCycle).replaceInStrings("RadioButton1", "RadioButton2");
    QTest::newRow("percent mode selected") << false << ModeChoice::Untouched << percentCycle;
    QTest::newRow("backslash mode clicked") << false << ModeChoice::ClickBackslash << backslashCycle;
    QTest::newRow("backslash mode by arrow key") << false << ModeChoice::ArrowToBackslash << backslashCycle;
    QTest::newRow("backslash mode set without focus")
        << false << ModeChoice::SetBackslashWithoutFocus << backslashCycle;
    // The controls of the first page are not shown now and drop out, and the about page has no
    // stop of its own, so the page control is followed directly by Button4.
    QTest::newRow("about page shown") << true << ModeChoice::Untouched
                                      << QStringList{"Button1", "Button2", "PageControl1", "Button4", "Button1"};
}

void WindowTest::tabCycle() {
    QFETCH(bool, aboutPage);
    QFETCH(ModeChoice, modeChoice);
    QFETCH(QStringList, cycle);
    form_->activateWindow();
    // Without an active window QApplication::focusWidget() is null, and the loops below send their
    // keys to that widget.
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    if (aboutPage) form_->PageControl1->setCurrentWidget(form_->TabSheet2);
    if (modeChoice == ModeChoice::ClickBackslash) {
        QTest::mouseClick(form_->RadioButton2, Qt::LeftButton, {}, QPoint(8, 8));
    } else if (modeChoice == ModeChoice::ArrowToBackslash) {
        // The arrow key moves the selection from the button that has the focus, so RadioButton1
        // must have it first.
        form_->RadioButton1->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(form_->RadioButton1, Qt::Key_Right);
    } else if (modeChoice == ModeChoice::SetBackslashWithoutFocus) {
        // This changes the selection without a click or a key. The Tab stop must follow the
        // selection, not the focus.
        form_->RadioButton2->setChecked(true);
    }
    QCOMPARE(form_->RadioButton2->isChecked(), modeChoice != ModeChoice::Untouched);

    // The ways of choosing the mode leave the focus in different places, so the walk is set to
    // start from the same one.
    form_->Button1->setFocus(Qt::OtherFocusReason);
    QStringList visited{form_->Button1->objectName()};
    // The first stop is in the list already, so the ten names of the full cycle take nine key
    // presses.
    for (qsizetype i = 1; i < cycle.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        // The page tabs take the focus for the page control.
        if (focused == form_->PageControl1->tabBar()) focused = form_->PageControl1;
        // If nothing has the focus, an empty name is noted, and the comparison of the lists shows
        // where the walk went wrong.
        visited << (focused ? focused->objectName() : QString());
    }
    QCOMPARE(visited, cycle);

    // Shift+Tab walks the same cycle backwards.
    QStringList backwards{visited.last()};
    for (qsizetype i = 1; i < cycle.size(); ++i) {
        // Qt reports Shift+Tab as a key of its own, Key_Backtab, with the Shift modifier set.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QWidget* focused = QApplication::focusWidget();
        if (focused == form_->PageControl1->tabBar()) focused = form_->PageControl1;
        // Names are put in front, so the backward walk ends up in forward order and can be
        // compared with the same list.
        backwards.prepend(focused ? focused->objectName() : QString());
    }
    QCOMPARE(backwards, cycle);
    QCOMPARE(RawBoxText(form_->Memo1), kSample);  // Tab typed nothing
}

// A click moves the focus to the radio button it selects, and to the one
// already selected, even though only that one is a stop of the Tab cycle.
void WindowTest::clickFocusesEitherRadioButton_data() {
    QTest::addColumn<QString>("clicked");
    QTest::addColumn<bool>("backslash");
    QTest::newRow("the selected one") << "RadioButton1" << false;
    QTest::newRow("the other one") << "RadioButton2" << true;
}

void WindowTest::clickFocusesEitherRadioButton() {
    QFETCH(QString, clicked);
    QFETCH(bool, backslash);
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    // The focus is put somewhere else first; otherwise a click that does not move it could go
    // unnoticed.
    form_->Button1->setFocus(Qt::OtherFocusReason);
    auto* button = form_->findChild<QRadioButton*>(clicked);
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, 8));
    QCOMPARE(QApplication::focusWidget(), button);
    // Clicking the button that is already selected must leave the mode as it was.
    QCOMPARE(form_->RadioButton2->isChecked(), backslash);
}

void WindowTest::webLinks_data() {
    AddWebLinkRows();
}

void WindowTest::webLinks() {
    QFETCH(QString, button);
    QFETCH(QString, address);
    UrlRecorder recorder;
    // From here on QDesktopServices passes http addresses to the recorder's slot, so the clicks
    // start no browser.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &recorder, "open");

    auto* pushButton = form_->findChild<QPushButton*>(button);
    QVERIFY(pushButton);
    QTest::mouseClick(pushButton, Qt::LeftButton);
    QTest::mouseClick(pushButton, Qt::LeftButton);
    // The handler is taken back before the comparisons, because a failing one returns at once and
    // would leave the handler set to a recorder that no longer exists.
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));

    QCOMPARE(recorder.opened.size(), 2);  // every click opens the page again
    // The fully encoded form is compared, so that a character escaped differently in the address
    // is noticed.
    for (const QUrl& url : recorder.opened) QCOMPARE(url.toString(QUrl::FullyEncoded), address);

    // The about page names the host of the update page, and only that one.
    const QString host = QUrl(address).host();
    // Both directions are checked by one comparison: the label must contain the host in the row of
    // Button2 and must not contain it in the row of Button4.
    QCOMPARE(form_->Label1->text().contains(host), button == QStringLiteral("Button2"));
}

void WindowTest::errorInHandlerIsShownAndWindowStays() {
    auto* app = qobject_cast<TApplication*>(QCoreApplication::instance());
    QStringList shown;
    // Caption and text go into the same list one after the other, so two entries in the end mean a
    // single report.
    app->SetErrorReporter([&](const QString& caption, const QString& text) { shown << caption << text; });
    // Slots run in the order in which they were connected. The window connected its own when it
    // was built, so Decode is done before this one throws.
    connect(form_->Button6, &QPushButton::clicked, form_.get(), [] { throw std::runtime_error("out of memory"); });

    PasteIntoBox(form_->Memo2, QStringLiteral("%u4E2D"));
    QTest::mouseClick(form_->Button6, Qt::LeftButton);
    QCOMPARE(shown, (QStringList{QStringLiteral("Ostrevin"), QStringLiteral("out of memory")}));
    QVERIFY(form_->isVisible());
    QCOMPARE(BoxLines(*form_->Memo1), Lines{u"中"});  // Decode ran before the failing slot

    // The window still answers the next click.
    QTest::mouseClick(form_->Button3, Qt::LeftButton);
    // The new click encodes what Decode wrote, which shows that both the button and the boxes
    // still work after the exception.
    QCOMPARE(BoxLines(*form_->Memo2), Lines{u"%u4E2D"});
}

// The tests cast the application object to TApplication to set its error reporter, so main() is
// written out to create that class; QTEST_MAIN would create a plain QApplication.
int main(int argc, char* argv[]) {
    TApplication app(argc, argv);
    WindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "window_test.moc"
