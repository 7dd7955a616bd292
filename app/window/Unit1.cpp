#include "Unit1.h"

#include <iterator>
#include <string_view>
#include <utility>

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QFont>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRect>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>
#include <QWindow>
#include <QStatusBar>
#include <QStringView>
#include <QTabWidget>
#include <QTextDocument>

#include "accessible_texts.h"
#include "application.h"
#include "box/box_capacity.h"
#include "conversion/conversion.h"
#include "conversion_run.h"
#include "box/file_drop.h"
#include "link_opener.h"
#include "box/long_line_view.h"
#include "quillbeck_version.h"
#include "box/text_box.h"
#include "window_placement.h"

QString SoftCode;
QString SoftTitle;

namespace {

// The window's size as designed, which it keeps wherever the screen has room.
constexpr QSize kDesignSize(605, 559);

const QString kSampleSentence = QStringLiteral("钓鱼岛是中国固有领土，又称作钓鱼山、钓屿、钓台或者是钓鱼台岛。");

// The publisher's site, shown on the about page and home of the update page.
const QString kPublisherSiteName = QStringLiteral("Quillbeck工作室");
const QString kPublisherHost = QStringLiteral("www.quillbeck.net");
// The lookup site that Button4 is named after.
const QString kLookupHost = QStringLiteral("www.lumiqa.net");

// The two function texts that the conversion core runs, shown to a
// maintainer's eyes in hidden boxes of the about page; nothing reads them back.
QString FunctionText(std::u16string_view text) {
    return QStringView(text.data(), static_cast<qsizetype>(text.size())).toString();
}

// "宋体" where it is installed, otherwise a Song/Ming-style CJK font, so that
// the Chinese captions are drawn in the same manner everywhere.
QFont WindowFont() {
    QFont font;
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("AR PL UMing CN"),
                      QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Songti SC")});
    font.setPixelSize(13);
    return font;
}

TTextBox* CreateTextBox(QWidget* parent, const char* name, QRect geometry) {
    auto* box = new TTextBox(parent);
    box->setObjectName(QLatin1String(name));
    QObject::connect(box, &TTextBox::failed, box, &ShowErrorBox);
    box->setGeometry(geometry);
    // Long lines scroll sideways instead of wrapping.
    box->setLineWrapMode(QPlainTextEdit::NoWrap);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves on to the next control rather than typing a tab character.
    box->setTabChangesFocus(true);
    return box;
}

QPlainTextEdit* CreateHiddenTextBox(QWidget* parent, const char* name, QRect geometry, const QString& text) {
    QPlainTextEdit* box = CreateTextBox(parent, name, geometry);
    box->setPlainText(text);
    box->setHidden(true);
    return box;
}

QGroupBox* CreateGroupBox(QWidget* parent, const char* name, QRect geometry) {
    auto* group = new QGroupBox(parent);
    group->setObjectName(QLatin1String(name));
    group->setGeometry(geometry);
    return group;
}

QPushButton* CreateButton(QWidget* parent, const char* name, const QString& caption, QRect geometry) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    // Enter and Return press the focused button, as Space does.
    button->setAutoDefault(true);
    button->setGeometry(geometry);
    return button;
}

QRadioButton* CreateRadioButton(QWidget* parent, const char* name, const QString& caption, QRect geometry) {
    auto* button = new QRadioButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    return button;
}

}  // namespace

TForm1::TForm1(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("Form1"));
    page_ = new QWidget;
    page_->setObjectName(QStringLiteral("Form1Page"));
    page_->setFixedSize(kDesignSize);
    scroller_ = new QScrollArea;
    scroller_->setObjectName(QStringLiteral("Form1Scroller"));
    scroller_->setFrameShape(QFrame::NoFrame);
    scroller_->setFocusPolicy(Qt::NoFocus);  // no stop of the Tab cycle
    scroller_->setWidget(page_);
    // The window's own background shows through, as it did without the
    // scroll area, which fills its viewport and makes its widget fill too.
    scroller_->viewport()->setAutoFillBackground(false);
    page_->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroller_);
    setFixedSize(kDesignSize);
    // Under a style sheet the pages of PageControl1 don't inherit the window's
    // font but take the application's, so both are set.
    QApplication::setFont(WindowFont());
    setFont(WindowFont());
    setWindowIcon(QIcon(QStringLiteral(":/quillbeck/quillbeck.svg")));

    createControls();
    setTabCycle();
    connectHandlers();
    SetAccessibleTexts({.upperBox = Memo1,
                        .lowerBox = Memo2,
                        .encodeButton = Button3,
                        .decodeButton = Button6,
                        .percentMode = RadioButton1,
                        .backslashMode = RadioButton2,
                        .upperGroup = GroupBox1,
                        .lowerGroup = GroupBox2,
                        .lookupButton = Button4,
                        .updateButton = Button2,
                        .exitButton = Button1});
    FormCreate();
    centreOnScreen();
}

TForm1::~TForm1() = default;

void TForm1::createControls() {
    PageControl1 = new QTabWidget(page_);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setGeometry(0, 0, 605, 503);
    createConversionPage();
    createAboutPage();
    PageControl1->setCurrentWidget(TabSheet1);
    createBottomRow();
}

void TForm1::createConversionPage() {
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    PageControl1->addTab(TabSheet1, QString());

    GroupBox1 = CreateGroupBox(TabSheet1, "GroupBox1", QRect(0, 0, 597, 217));
    Memo1 = CreateTextBox(GroupBox1, "Memo1", QRect(2, 15, 593, 200));
    Memo1->setPlainText(kSampleSentence);

    Button3 = CreateButton(TabSheet1, "Button3", QStringLiteral("加密↓"), QRect(18, 225, 109, 25));
    Button6 = CreateButton(TabSheet1, "Button6", QStringLiteral("解密↑"), QRect(133, 225, 109, 25));
    RadioButton1 = CreateRadioButton(TabSheet1, "RadioButton1", QStringLiteral("%模式"), QRect(288, 228, 113, 17));
    RadioButton2 = CreateRadioButton(TabSheet1, "RadioButton2", QStringLiteral("\\模式"), QRect(424, 228, 113, 17));
    RadioButton1->setChecked(true);

    GroupBox2 = CreateGroupBox(TabSheet1, "GroupBox2", QRect(0, 256, 597, 215));
    Memo2 = CreateTextBox(GroupBox2, "Memo2", QRect(2, 15, 593, 198));

    KeepLongLinesUsable(*Memo1);
    KeepLongLinesUsable(*Memo2);
}

void TForm1::createAboutPage() {
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    PageControl1->addTab(TabSheet2, QStringLiteral("关于"));

    Label1 = new QLabel(kPublisherSiteName + QLatin1Char(' ') + kPublisherHost + QStringLiteral("      ") +
                            QStringLiteral("我为人人 人人为我"),
                        TabSheet2);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(168, 128, 126, 39);
    Label1->setWordWrap(true);
    // Three lines of the 13 px font overflow the 39 px box when drawn at twice
    // the scale (the font's line spacing grows faster than the box); 12 px fits.
    QFont labelFont = font();
    labelFont.setPixelSize(12);
    Label1->setFont(labelFont);

    Memo_JS = CreateHiddenTextBox(TabSheet2, "Memo_JS", QRect(16, 244, 449, 89), QStringLiteral("Memo_JS"));
    Memo_JS_escape = CreateHiddenTextBox(TabSheet2, "Memo_JS_escape", QRect(24, 30, 209, 179),
                                         FunctionText(conversion::EscapeFunctionText()));
    Memo_JS_unescape = CreateHiddenTextBox(TabSheet2, "Memo_JS_unescape", QRect(256, 30, 220, 179),
                                           FunctionText(conversion::UnescapeFunctionText()));
}

void TForm1::createBottomRow() {
    // The version lives in this hidden edit; the caption and the web links
    // read it from here.
    Edit_SoftVer = new QLineEdit(QString::fromLatin1(quillbeck::kVersion), page_);
    Edit_SoftVer->setObjectName(QStringLiteral("Edit_SoftVer"));
    Edit_SoftVer->setGeometry(90, 509, 121, 21);
    Edit_SoftVer->setHidden(true);

    Button4 = CreateButton(page_, "Button4", QStringLiteral("Lumiqa"), QRect(301, 509, 75, 25));
    Button2 = CreateButton(page_, "Button2", QStringLiteral("软件更新"), QRect(389, 509, 75, 25));
    Button1 = CreateButton(page_, "Button1", QStringLiteral("退出"), QRect(479, 509, 75, 25));

    StatusBar1 = new QStatusBar(page_);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setGeometry(0, 540, 605, 19);
    StatusBar1->setSizeGripEnabled(false);  // the window has a fixed size
}

// Button1, Button2, the page tabs, the controls of the shown page, Button4,
// and round again.
void TForm1::setTabCycle() {
    QWidget* const cycle[] = {Button1, Button2, PageControl1, Memo1,        Memo2,
                              Button3, Button6, RadioButton1, RadioButton2, Button4};
    for (std::size_t i = 0; i + 1 < std::size(cycle); ++i) setTabOrder(cycle[i], cycle[i + 1]);

    QWidget* const hidden[] = {Memo_JS, Memo_JS_escape, Memo_JS_unescape, Edit_SoftVer};
    for (QWidget* widget : hidden) widget->setFocusPolicy(Qt::NoFocus);
    keepTabOnSelectedRadioButton();
}

// Of the two radio buttons only the selected one is a stop of the Tab cycle;
// the other one can still be clicked.
void TForm1::keepTabOnSelectedRadioButton() {
    for (QRadioButton* button : {RadioButton1, RadioButton2}) {
        button->setFocusPolicy(button->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

void TForm1::connectHandlers() {
    connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(Button6, &QPushButton::clicked, this, &TForm1::Button6Click);
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
    connect(RadioButton1, &QRadioButton::toggled, this, &TForm1::keepTabOnSelectedRadioButton);
    // Mouse events of a text box arrive at its viewport.
    Memo1->viewport()->installEventFilter(this);
    // A text file dropped onto Memo1 replaces its text; the box owns the loader.
    new FileDropLoader(Memo1);
}

void TForm1::centreOnScreen() {
    fitToScreen();
    move(CentredTopLeft(screen()->availableGeometry(), frameGeometry().size()));
}

bool TForm1::fitToScreen() {
    fittedFrame_ = windowHandle() != nullptr ? windowHandle()->frameMargins() : QMargins();
    const QSize room = screen()->availableGeometry().size().shrunkBy(fittedFrame_);
    const QSize fitted =
        FittedWindowSize(kDesignSize, room, style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroller_));
    if (fitted == size()) return false;
    setFixedSize(fitted);
    return true;
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The platform may know the window's frame by now.
    if (fitToScreen()) move(CentredTopLeft(screen()->availableGeometry(), frameGeometry().size()));
    if (screenWatched_ || windowHandle() == nullptr) return;
    screenWatched_ = true;
    // Moved to another screen, the window takes the size that fits there.
    connect(windowHandle(), &QWindow::screenChanged, this, &TForm1::fitToScreen);
}

void TForm1::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // Once the window manager has framed the window, the frame takes room
    // too: a window that no longer fits shrinks and opens in the middle.
    if (isVisible() && windowHandle() != nullptr && windowHandle()->frameMargins() != fittedFrame_ && fitToScreen())
        move(CentredTopLeft(screen()->availableGeometry(), frameGeometry().size()));
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Memo1->viewport() && event->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        Memo1DblClick();
        return true;  // no word selection on the box that was just emptied
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (conversion_) conversion_->Cancel();
    Memo1->CancelLongWork();
    Memo2->CancelLongWork();
    QWidget::closeEvent(event);
}

void TForm1::FormCreate() {
    SoftCode = QStringLiteral("Vornel");
    SoftTitle = QStringLiteral("Quillbeck");
    setWindowTitle(SoftTitle + Edit_SoftVer->text());
    PageControl1->setTabText(PageControl1->indexOf(TabSheet1), SoftTitle);
}

void TForm1::SetConverters(EncodeFunction encode, DecodeFunction decode) {
    encodeLines_ = std::move(encode);
    decodeLines_ = std::move(decode);
}

bool TForm1::IsBusy() const {
    return conversion_ || Memo1->IsBusy() || Memo2->IsBusy();
}

void TForm1::Button3Click() {
    const conversion::EscapeMode mode =
        RadioButton2->isChecked() ? conversion::EscapeMode::Backslash : conversion::EscapeMode::Percent;
    // An escape of a unit is at most six units long (%uXXXX).
    startConversion(*Memo1, *Memo2,
                    [encode = encodeLines_, mode](std::span<const std::u16string_view> lines,
                                                  conversion::JoinedResults& results) { encode(lines, mode, results); },
                    QStringLiteral("正在加密…"), 6, QStringLiteral("加密"));
}

void TForm1::Button6Click() {
    // Decoding never lengthens a line.
    startConversion(*Memo2, *Memo1, decodeLines_, QStringLiteral("正在解密…"), 1, QStringLiteral("解密"));
}

void TForm1::startConversion(TTextBox& source, TTextBox& target, LineConversion convert,
                             const QString& busyLabel, qsizetype longestGrowth, const QString& resultName) {
    // A click while a run lasts starts nothing, and nothing waits for later.
    if (IsBusy()) return;
    // The source's document size counts its units and the breaks between
    // its lines; the result ends every line, the last too, with a break.
    const qsizetype longestResult = (source.document()->characterCount() - 1) * longestGrowth + 1;
    if (!FitsInBox(longestResult)) {
        ShowTextTooLong(this, QStringLiteral("%1的结果最多可有 %2 个字符，超过了文本框能容纳的 %3 个字符。")
                                  .arg(resultName)
                                  .arg(longestResult)
                                  .arg(LargestBoxText()));
        return;
    }
    conversion_ = std::make_unique<ConversionRun>(source, target, std::move(convert), busyLabel, *this);
    connect(conversion_.get(), &ConversionRun::finished, this, &TForm1::endConversion);
    conversion_->Start();
}

void TForm1::endConversion() {
    // This runs inside the run's own signal: it goes once that returns.
    conversion_.release()->deleteLater();
    emit conversionFinished();
}

void TForm1::Memo1DblClick() {
    if (IsBusy()) return;
    // One undo step, so that Ctrl+Z brings the text back.
    Memo1->Clear();
}

void TForm1::Button1Click() {
    close();
}

void TForm1::Button2Click() {
    OpenInBrowser(this, QStringLiteral("http://") + kPublisherHost + QStringLiteral("/?qq=") + SoftCode +
                            Edit_SoftVer->text());
}

void TForm1::Button4Click() {
    OpenInBrowser(this, QStringLiteral("http://") + kLookupHost + QStringLiteral("/?q=") + SoftCode +
                            Edit_SoftVer->text());
}
