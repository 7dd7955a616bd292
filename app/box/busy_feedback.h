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

// The busy cursor, at once and until it goes out of scope, for work that runs
// right here without returning to the event loop: a copy, an undo or a clear
// of a large text.
class BusyCursor {
public:
    // Texts of at least this many units take long enough to copy, undo or
    // clear that the user should see the cursor change.
    static constexpr qsizetype kUnits = qsizetype{1} << 21;

    // Shows the cursor only when `show`, so that callers can pass the test.
    explicit BusyCursor(bool show = true);
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    bool shown_;
};

// Whether a busy cursor of BusyFeedback or BusyCursor is showing. Safe from
// any thread, unlike QApplication::overrideCursor(): a watchdog that finds
// the window's thread stalled asks it to tell a freeze from busy work.
bool IsBusyCursorShowing();

// Dismisses the feedback at once and deletes it from the event loop, so that
// this can run inside a signal of its dialog. Does nothing when it is gone.
void EndBusyFeedback(std::unique_ptr<BusyFeedback>& feedback);
