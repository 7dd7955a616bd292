#include "conversion_run.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <new>
#include <stdexcept>
#include <utility>

#include <QPlainTextEdit>
#include <QPromise>
#include <QTextCursor>
#include <QTextDocument>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>

#include "application.h"
#include "box/box_history.h"
#include "box/box_text_reading.h"
#include "box/busy_feedback.h"
#include "box/line_segments.h"
#include "box/long_box_edit.h"
#include "box/memory_release.h"
#include "box/text_box.h"
#include "box/timed_turns.h"

namespace {

// The part of the progress bar for converting; writing into the box is the
// larger part of the work.
constexpr double kConvertingShare = 0.2;

QTextCursor WholeText(QPlainTextEdit& box) {
    QTextCursor cursor(box.document());
    cursor.select(QTextCursor::Document);
    return cursor;
}

}  // namespace

ConversionRun::ConversionRun(TTextBox& source, TTextBox& target, LineConversion convert,
                             QString busyLabel, QWidget& window)
    : source_(source), target_(target), convert_(std::move(convert)), busyLabel_(std::move(busyLabel)),
      window_(window) {
    connect(&worker_, &QFutureWatcher<Result>::finished, this, &ConversionRun::onConverted);
    connect(&worker_, &QFutureWatcher<Result>::progressValueChanged, this, [this](int done) {
        const int total = worker_.progressMaximum();
        if (feedback_ && total > 0) feedback_->SetProgress(kConvertingShare * done / total);
    });
}

ConversionRun::~ConversionRun() {
    if (targetReading_) targetReading_->Cancel();
    if (worker_.isRunning()) {
        worker_.cancel();
        worker_.waitForFinished();
    }
}

void ConversionRun::Start() {
    source_.Marks().Clear();
    target_.Marks().Clear();
    try {
        // Reading a large box takes a while before the run's own feedback.
        const BusyCursor busy(source_.document()->characterCount() > kInlineUnits);
        const QString sourceText = BoxRawText(*source_.document());
        if (sourceText.size() > kInlineUnits) {
            startWorker(sourceText);
            return;
        }
        const Result result = ConvertBoxText(sourceText, convert_, [](std::size_t, std::size_t) { return true; });
        if (!result.error.isEmpty()) {
            fail(result.error);
            return;
        }
        ReplaceBoxText(target_, result.text);
        faults_ = result.faults;
        markFaults();
        finish();
    } catch (const std::bad_alloc& error) {
        // The toolkit ran out of memory copying a box's text.
        fail(QString::fromLocal8Bit(error.what()));
    }
}

void ConversionRun::startWorker(const QString& sourceText) {
    readOnly_.Keep(source_);
    readOnly_.Keep(target_);
    feedback_ = std::make_unique<BusyFeedback>(window_, busyLabel_);
    connect(feedback_.get(), &BusyFeedback::canceled, this, &ConversionRun::Cancel);
    worker_.setFuture(QtConcurrent::run(
        [sourceText, convert = convert_](QPromise<Result>& promise) {
            promise.addResult(ConvertBoxText(sourceText, convert, [&promise](std::size_t done, std::size_t total) {
                promise.setProgressRange(0, static_cast<int>(std::min<std::size_t>(total, INT_MAX)));
                promise.setProgressValue(static_cast<int>(std::min<std::size_t>(done, INT_MAX)));
                return !promise.isCanceled();
            }));
        }));
    readTarget();
}

void ConversionRun::readTarget() {
    if (target_.History().KnowsBoxText()) return;
    // The window's thread waits for the worker anyway.
    targetReading_ = std::make_unique<BoxTextReading>(target_);
    connect(targetReading_.get(), &BoxTextReading::ended, this, &ConversionRun::onTargetRead);
    targetReading_->Start();
}

void ConversionRun::onTargetRead(bool completed) {
    if (!completed || !waitingResult_) return;
    const QString result = *std::exchange(waitingResult_, std::nullopt);
    writeResult(result);
}

void ConversionRun::onConverted() {
    if (finished_) return;
    if (worker_.isCanceled() || worker_.future().resultCount() == 0) {
        finish();
        return;
    }
    const Result result = worker_.result();
    if (!result.error.isEmpty()) {
        fail(result.error);
        return;
    }
    try {
        faults_ = result.faults;
        if (targetReading_ && targetReading_->IsRunning()) {
            waitingResult_ = result.text;
            return;
        }
        writeResult(result.text);
    } catch (const std::bad_alloc& error) {
        Cancel();
        fail(QString::fromLocal8Bit(error.what()));
    }
}

void ConversionRun::writeResult(const QString& text) {
    edit_ = new LongBoxEdit(target_, target_.History(), WholeText(target_), text, busyLabel_);
    if (targetReading_) {
        edit_->SetBoxText(targetReading_->TakeSnapshot());
        // This may run inside a signal of the reading.
        targetReading_.release()->deleteLater();
    }
    connect(edit_, &LongBoxEdit::ended, this, [this](bool completed) {
        if (completed) {
            // As after setPlainText(): the cursor and the view at the start.
            target_.moveCursor(QTextCursor::Start);
            markFaults();
        }
        finish();
    });
    // The dialog of the conversion stays up while the result goes in.
    edit_->Start(std::move(feedback_), kConvertingShare);
}

void ConversionRun::markFaults() {
    source_.Marks().Show(faults_);
}

void ConversionRun::Cancel() {
    if (finished_) return;
    // The reading of the target stops, and gives it back its read-only state.
    if (targetReading_) targetReading_->Cancel();
    if (edit_) {
        // finish() follows from its ended().
        edit_->Cancel();
    } else if (waitingResult_) {
        waitingResult_.reset();
        finish();
    } else {
        // The worker stops at its next batch; onConverted() then finishes.
        worker_.cancel();
    }
}

void ConversionRun::fail(const QString& error) {
    // The window is usable again while the error box shows.
    finish();
    ShowErrorBox(error);
}

void ConversionRun::finish() {
    if (finished_) return;
    finished_ = true;
    // The worker's copies of the lines are gone; the long edit releases
    // what the target's old text held.
    if (feedback_) ReleaseFreedMemorySoon();
    readOnly_.Restore();
    EndBusyFeedback(feedback_);
    emit finished();
}
