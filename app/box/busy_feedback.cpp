#include "busy_feedback.h"

#include <algorithm>
#include <atomic>

#include <QApplication>
#include <QCursor>
#include <QProgressBar>
#include <QProgressDialog>
#include <QWidget>

namespace {

constexpr int kProgressSteps = 1000;

// Busy cursors set and not yet restored.
std::atomic<int> busyCursorsShowing{0};

void ShowBusyCursor() {
    QApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    ++busyCursorsShowing;
}

void RestoreCursor() {
    --busyCursorsShowing;
    QApplication::restoreOverrideCursor();
}

}  // namespace

bool IsBusyCursorShowing() {
    return busyCursorsShowing.load() > 0;
}

BusyFeedback::BusyFeedback(QWidget& window, const QString& label) {
    ShowBusyCursor();

    dialog_ = new QProgressDialog(label, QStringLiteral("取消"), 0, kProgressSteps, &window);
    dialog_->setObjectName(QStringLiteral("BusyProgress"));
    dialog_->setWindowTitle(window.windowTitle());
    dialog_->setFont(window.font());
    // Wide enough for the window's caption in the dialog's title bar.
    dialog_->setMinimumWidth(320);
    // Not modal: the window's close button and 退出 must still reach the
    // window, which cancels the work and closes. Whoever runs the work keeps
    // the window from starting more meanwhile.
    dialog_->setWindowModality(Qt::NonModal);
    // The dialog stays until this object goes, whatever value it reaches.
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    bar_ = new QProgressBar;
    dialog_->setBar(bar_);
    dialog_->setRange(0, kProgressSteps);
    // The dialog shows itself once this much time has passed from here.
    dialog_->setMinimumDuration(kDialogDelayMs);
    dialog_->setValue(0);
    connect(dialog_, &QProgressDialog::canceled, this, &BusyFeedback::canceled);
}

BusyFeedback::~BusyFeedback() {
    Dismiss();
    // The window may already have deleted the dialog with its other children.
    delete dialog_.data();
}

void BusyFeedback::Dismiss() {
    if (dismissed_) return;
    dismissed_ = true;
    if (dialog_) dialog_->hide();
    RestoreCursor();
}

void BusyFeedback::SetProgress(double done) {
    if (bar_) bar_->setValue(static_cast<int>(std::clamp(done, 0.0, 1.0) * kProgressSteps));
}

BusyCursor::BusyCursor(bool show) : shown_(show) {
    if (!shown_) return;
    ShowBusyCursor();
    // Sent to the display now: the work that follows keeps the event loop
    // from doing it.
    QGuiApplication::sync();
}

BusyCursor::~BusyCursor() {
    if (shown_) RestoreCursor();
}

void EndBusyFeedback(std::unique_ptr<BusyFeedback>& feedback) {
    if (!feedback) return;
    feedback->Dismiss();
    feedback.release()->deleteLater();
}
