// One Encode or Decode: the lines of the source box are converted and the
// results written to the target box as one undo step. A short text is done at
// once; a longer one is converted on a worker thread behind a busy cursor and
// a progress dialog, and written as a long edit of the box (long_box_edit.h)
// that keeps the same dialog; its Cancel leaves the target box as it was. Once written, the source lines that
// gave the empty text for being no valid literal body are marked
// (literal_marks.h).
#pragma once

#include <memory>
#include <optional>

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QString>

#include "box/box_text_conversion.h"
#include "box/literal_marks.h"
#include "box/timed_turns.h"

class BoxTextReading;
class BusyFeedback;
class LongBoxEdit;
class TTextBox;
class QWidget;

class ConversionRun : public QObject {
    Q_OBJECT

public:
    using LineConversion = ::LineConversion;

    // Source texts up to this many units are converted on the window's
    // thread without a worker (a few milliseconds of work).
    static constexpr qsizetype kInlineUnits = qsizetype{1} << 16;

    // Outcome of the conversion: the target box's new text, or the text of
    // the error that stopped it.
    using Result = ConvertedText;

    // `busyLabel`: the dialog's text, e.g. "正在加密…". Both boxes stay
    // read-only while the run lasts, so that nothing edits them under it.
    ConversionRun(TTextBox& source, TTextBox& target, LineConversion convert, QString busyLabel,
                  QWidget& window);
    // Cancels the worker and waits for it; what was written stays.
    ~ConversionRun() override;

    // Runs to the end at once for a short text; otherwise returns and goes on
    // from the event loop. finished() follows in either case, also after
    // Cancel or an error (shown in the application's error box).
    void Start();

    // As the dialog's Cancel: stops the worker or undoes what was written, and
    // finished() follows (at once, or when the worker has stopped).
    void Cancel();

signals:
    void finished();

private:
    void startWorker(const QString& sourceText);
    // Reads the target box's text for its history while the worker runs,
    // when no edit of the history wrote it.
    void readTarget();
    void onConverted();
    void onTargetRead(bool completed);
    void writeResult(const QString& text);
    void markFaults();
    void fail(const QString& error);
    void finish();

    TTextBox& source_;
    TTextBox& target_;
    LineConversion convert_;
    QString busyLabel_;
    QWidget& window_;
    // Both boxes while the worker runs or the result goes in.
    KeptReadOnly readOnly_;
    bool finished_ = false;
    std::unique_ptr<BusyFeedback> feedback_;
    QFutureWatcher<Result> worker_;
    // The writing of the result, once the worker is done; it ends itself.
    QPointer<LongBoxEdit> edit_;
    std::unique_ptr<BoxTextReading> targetReading_;
    // The result, when the worker ended before the reading of the target.
    std::optional<QString> waitingResult_;
    LineFaults faults_;
};
