// The main window of Quillbeck: two text boxes with Encode and Decode between
// them, an about page, and buttons for the update page, the lookup site and
// exit.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string_view>

#include <QMargins>
#include <QString>
#include <QWidget>

#include "box/box_text_conversion.h"
#include "conversion/conversion.h"
#include "box/text_box.h"

class ConversionRun;
class QCloseEvent;
class QEvent;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QShowEvent;
class QMoveEvent;
class QStatusBar;
class QTabWidget;

// The tool's short code, sent with the web links.
extern QString SoftCode;
// The tool's display title, the first part of the window caption.
extern QString SoftTitle;

class TForm1 : public QWidget {
    Q_OBJECT

public:
    // The conversion core's functions on views of the lines, which append
    // the results to one JoinedResults.
    using EncodeSignature = void(std::span<const std::u16string_view>, conversion::EscapeMode,
                                 conversion::JoinedResults&);
    using DecodeSignature = void(std::span<const std::u16string_view>, conversion::JoinedResults&);
    using EncodeFunction = std::function<EncodeSignature>;
    using DecodeFunction = std::function<DecodeSignature>;

    explicit TForm1(QWidget* parent = nullptr);
    // Stops a running Encode or Decode before the boxes go.
    ~TForm1() override;

    // Replaces the conversion core's functions (tests make them slow or
    // fail). They run on a worker thread for a large text.
    void SetConverters(EncodeFunction encode, DecodeFunction decode);

    // Whether an Encode, a Decode or a long edit or copy of a box is under
    // way; clicks on Encode and Decode meanwhile start nothing.
    bool IsBusy() const;

    // The controls, named as in the window's design. The window owns them.
    QTabWidget* PageControl1;
    QWidget* TabSheet1;
    QGroupBox* GroupBox1;
    TTextBox* Memo1;
    QPushButton* Button3;
    QPushButton* Button6;
    QRadioButton* RadioButton1;
    QRadioButton* RadioButton2;
    QGroupBox* GroupBox2;
    TTextBox* Memo2;
    QWidget* TabSheet2;
    QLabel* Label1;
    QPlainTextEdit* Memo_JS;
    QPlainTextEdit* Memo_JS_escape;
    QPlainTextEdit* Memo_JS_unescape;
    QLineEdit* Edit_SoftVer;
    QPushButton* Button2;
    QPushButton* Button1;
    QStatusBar* StatusBar1;

public slots:
    void Button3Click();
    void Button6Click();
    void Memo1DblClick();
    void Button1Click();
    void Button2Click();
    void Button4Click();

signals:
    // An Encode or Decode has ended: done, canceled or failed.
    void conversionFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Closing while an Encode, a Decode or a long edit or copy runs cancels
    // it, as its Cancel does, and closes at once.
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    // The lookup site's button, which only the window itself uses.
    QPushButton* Button4;

    // The window's creation event: sets the unit-level texts and the
    // captions. Runs once, at the end of the constructor.
    void FormCreate();
    void createControls();
    void createConversionPage();
    void createAboutPage();
    void createBottomRow();
    void setTabCycle();
    void connectHandlers();
    void keepTabOnSelectedRadioButton();
    void centreOnScreen();
    // Gives the window its designed size where the screen has room for it,
    // and otherwise what room there is, the content scrolling inside.
    // Returns whether the size changed.
    bool fitToScreen();
    // `longestGrowth` bounds the result's length as a multiple of the
    // source's; a result that might not fit in `target` is refused up front.
    void startConversion(TTextBox& source, TTextBox& target, LineConversion convert,
                         const QString& busyLabel, qsizetype longestGrowth, const QString& resultName);
    void endConversion();

    // The window's content at its designed size, inside a scroll area that
    // shows scroll bars only on a screen too small for it.
    QScrollArea* scroller_;
    QWidget* page_;
    // The frame around the window when it was last fitted: the window
    // manager adds it after the window first shows.
    QMargins fittedFrame_;
    bool screenWatched_ = false;

    EncodeFunction encodeLines_ = static_cast<EncodeSignature*>(conversion::EncodeLines);
    DecodeFunction decodeLines_ = static_cast<DecodeSignature*>(conversion::DecodeLines);
    std::unique_ptr<ConversionRun> conversion_;
};
