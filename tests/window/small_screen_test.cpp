// The window on a screen smaller than its designed size (ctest runs this at
// a scale of 2 on the offscreen platform's 800x600 screen, which leaves 400x300
// for it): it shrinks to the screen, and every control stays reachable by
// scrolling, with the mouse wheel or by Tab.
#include <memory>

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QWheelEvent>

#include "window/Unit1.h"

namespace {

// Whether `widget` is within what the window shows of its content: wholly,
// or, when it is wider than that, from top to bottom.
bool Shown(QWidget* widget, QScrollArea* scroller) {
    QRect inViewport(widget->mapTo(scroller->viewport(), QPoint(0, 0)), widget->size());
    const QRect shown = scroller->viewport()->rect();
    if (inViewport.width() > shown.width()) {
        inViewport.setLeft(shown.left());
        inViewport.setWidth(shown.width());
    }
    return shown.contains(inViewport);
}

}  // namespace

class SmallScreenTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void windowFitsTheScreen();
    void tabScrollsToTheBottomRow();
    void wheelReachesTheStatusBar();

private:
    std::unique_ptr<TForm1> form_;
    QScrollArea* scroller_ = nullptr;
};

void SmallScreenTest::init() {
    form_ = std::make_unique<TForm1>();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    scroller_ = form_->findChild<QScrollArea*>();
    QVERIFY(scroller_);
}

void SmallScreenTest::cleanup() {
    form_.reset();
}

void SmallScreenTest::windowFitsTheScreen() {
    const QRect available = form_->screen()->availableGeometry();
    QVERIFY2(available.height() < 559, "this test needs a screen lower than the window");
    QVERIFY(available.contains(form_->frameGeometry()));
    // Both scroll bars show, and between them they reach the whole content.
    QVERIFY(scroller_->verticalScrollBar()->isVisible());
    QVERIFY(scroller_->horizontalScrollBar()->isVisible());
    QCOMPARE(scroller_->verticalScrollBar()->maximum() + scroller_->viewport()->height(), 559);
    QCOMPARE(scroller_->horizontalScrollBar()->maximum() + scroller_->viewport()->width(), 605);
    // The controls keep their designed places in the content.
    QCOMPARE(form_->Button1->geometry(), QRect(479, 509, 75, 25));
}

// Tab from the top of the window reaches 退出 first, which comes into view.
void SmallScreenTest::tabScrollsToTheBottomRow() {
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    form_->PageControl1->setFocus();
    QVERIFY(!Shown(form_->Button1, scroller_));
    for (int i = 0; i < 20 && !form_->Button1->hasFocus(); ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(form_->Button1->hasFocus());
    QVERIFY(Shown(form_->Button1, scroller_));
    // Shift+Tab from 退出 goes round to the lookup button at the row's left.
    QTest::keyClick(form_->Button1, Qt::Key_Tab, Qt::ShiftModifier);
    auto* lookup = qobject_cast<QPushButton*>(QApplication::focusWidget());
    QVERIFY(lookup);
    QCOMPARE(lookup->objectName(), QStringLiteral("Button4"));
    QVERIFY(Shown(lookup, scroller_));
}

// The wheel over the window's edge scrolls its content down to the status bar.
void SmallScreenTest::wheelReachesTheStatusBar() {
    QVERIFY(!Shown(form_->StatusBar1, scroller_));
    QWidget* viewport = scroller_->viewport();
    const QPoint at(viewport->width() - 2, viewport->height() - 2);
    for (int i = 0; i < 20 && !Shown(form_->StatusBar1, scroller_); ++i) {
        QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
    }
    QVERIFY(Shown(form_->StatusBar1, scroller_));
}

QTEST_MAIN(SmallScreenTest)
#include "small_screen_test.moc"
