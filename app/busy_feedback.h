// What the user sees while long work runs: a busy cursor at once, and a
// progress dialog with Cancel once the work has taken about half a second.
#pragma once

#include <memory>

#include <QObject>
#include <QPointer>
#include <QString>

class QProgressBar;
class QProgressDialog;
class QWidget;

class BusyFeedback : public QObject {
    Q_OBJECT

public:
    // How long work runs before the dialog shows.
    static constexpr int kDialogDelayMs = 500;

    // `label`: what runs, e.g. "正在加密…". The dialog stays over `window`
    // and drawn in its font.
    BusyFeedback(QWidget& window, const QString& label);
    // Dismisses the feedback if that has not happened yet.
    ~BusyFeedback() override;

    // `done`: the part of the work done, from 0 to 1.
    void SetProgress(double done);

    // Hides the dialog and gives the cursor back at once; also from inside
    // canceled(), where the dialog itself can't be deleted yet.
    void Dismiss();

signals:
    // The user pressed Cancel (or closed the dialog).
    void canceled();

private:
    QPointer<QProgressDialog> dialog_;
    // Set directly: the dialog's own setValue() runs the event loop when the
    // dialog is modal, which would re-enter the work that reports progress.
    QPointer<QProgressBar> bar_;
    bool dismissed_ = false;
};

// Dismisses the feedback at once and deletes it from the event loop, so that
// this can run inside a signal of its dialog. Does nothing when it is gone.
void EndBusyFeedback(std::unique_ptr<BusyFeedback>& feedback);
