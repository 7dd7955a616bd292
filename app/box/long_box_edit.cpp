#include "long_box_edit.h"

#include <utility>

#include <QPlainTextEdit>
#include <QTextDocument>

#include "box_text_reading.h"
#include "busy_feedback.h"
#include "long_edit_host.h"
#include "memory_release.h"
#include "text_replacement.h"
#include "text_snapshot.h"

LongBoxEdit::LongBoxEdit(QPlainTextEdit& box, LongEditHost& host, const QTextCursor& range, QString text,
                         QString busyLabel, Step step)
    : QObject(&box), box_(box), host_(host), step_(step), range_(range), text_(std::move(text)),
      replacedUnits_(range.selectionEnd() - range.selectionStart()), changedUnits_(replacedUnits_ + text_.size()),
      wholeText_(range.selectionStart() == 0 && range.selectionEnd() == box.document()->characterCount() - 1),
      busyLabel_(std::move(busyLabel)) {
    if (step_ == Step::Restoring) return;
    // Taking the document's own steps goes over them, which moves `range`:
    // it is found again by its positions, the same once the steps are back.
    const int anchor = range.anchor();
    const int position = range.position();
    host_.TakeToolkitSteps();
    range_ = QTextCursor(box.document());
    range_.setPosition(anchor);
    range_.setPosition(position, QTextCursor::KeepAnchor);
}

// The box's own destruction takes the edit with it: nothing of the box is
// touched then, and the feedback goes with its destructor.
LongBoxEdit::~LongBoxEdit() = default;

void LongBoxEdit::Start(std::unique_ptr<BusyFeedback> feedback, double progressDone) {
    if (running_ || ended_) return;
    running_ = true;
    host_.SetRunningEdit(this);
    readOnly_.Keep(box_);
    progressDone_ = progressDone;
    feedback_ = std::move(feedback);
    // The cursor changes before the history's step and the first piece,
    // which take a turn's time.
    if (!feedback_ && changedUnits_ >= kFeedbackUnits) {
        feedback_ = std::make_unique<BusyFeedback>(*box_.window(), busyLabel_);
    }
    if (boxText_) {
        writeText(std::move(*boxText_));
    } else if (step_ == Step::Recorded && host_.ReadsLongText()) {
        readFirst();
    } else {
        writeText(std::nullopt);
    }
}

void LongBoxEdit::SetBoxText(TextSnapshot current) {
    boxText_ = std::make_unique<TextSnapshot>(std::move(current));
}

void LongBoxEdit::readFirst() {
    // The reading's part of the bar: as many units are read as replaced
    // and written.
    const double readShare =
        (1 - progressDone_) * static_cast<double>(box_.document()->characterCount() - 1) /
        static_cast<double>(box_.document()->characterCount() - 1 + changedUnits_);
    reading_ = std::make_unique<BoxTextReading>(box_);
    TimedTurns& turns = reading_->Turns();
    if (feedback_) {
        turns.ContinueFeedback(std::move(feedback_));
    } else {
        turns.ShowFeedback(*box_.window(), busyLabel_, true);
    }
    connect(reading_.get(), &BoxTextReading::progressed, this,
            [this, readShare](double done) { reading_->Turns().SetProgress(progressDone_ + readShare * done); });
    connect(reading_.get(), &BoxTextReading::ended, this, [this, readShare](bool completed) {
        if (!completed) {
            // Before the step began nothing has changed.
            endEdit(false);
            return;
        }
        progressDone_ += readShare;
        feedback_ = reading_->Turns().TakeFeedback();
        writeText(reading_->TakeSnapshot());
    });
    reading_->Start();
}

void LongBoxEdit::writeText(std::optional<TextSnapshot> current) {
    QTextCursor replaced = range_;
    if (step_ == Step::Recorded) {
        // The history keeps the text from before as this step's undo. For an
        // edit of the whole text it empties the box first, which moves every
        // cursor of the document to its start.
        host_.BeginStep(replacedUnits_, std::move(current));
        if (box_.document()->isEmpty()) replaced = QTextCursor(box_.document());
    }
    replacement_ = std::make_unique<TextReplacement>(replaced, text_);
    TimedTurns& turns = replacement_->Turns();
    if (feedback_) {
        turns.ContinueFeedback(std::move(feedback_));
    } else {
        // For a small edit that the first turn did not finish.
        turns.ShowFeedback(*box_.window(), busyLabel_, false);
    }
    connect(replacement_.get(), &TextReplacement::progressed, this, [this](qsizetype written, qsizetype total) {
        if (total > 0) {
            replacement_->Turns().SetProgress(progressDone_ +
                                              (1 - progressDone_) * static_cast<double>(written) / total);
        }
    });
    connect(replacement_.get(), &TextReplacement::finished, this, [this] { endEdit(true); });
    connect(replacement_.get(), &TextReplacement::canceled, this, [this] { endEdit(false); });
    replacement_->Start();
}

void LongBoxEdit::Cancel() {
    if (!running_) return;
    // Each ends this edit in turn; before the writing began nothing has
    // changed, and the reading just stops.
    if (reading_) reading_->Cancel();
    if (replacement_) replacement_->Cancel();
    endEdit(false);
}

QTextCursor LongBoxEdit::EndCursor() const {
    return replacement_ ? replacement_->EndCursor() : range_;
}

void LongBoxEdit::endEdit(bool completed) {
    if (!running_) return;
    running_ = false;
    ended_ = true;
    host_.SetRunningEdit(nullptr);
    readOnly_.Restore();
    // After a Cancel, the history takes its snapshot back.
    if (step_ == Step::Recorded) host_.EndStep();
    // The box now holds the text as written, which the next step need not
    // read again.
    if (completed && wholeText_) host_.RememberWrittenText(text_);
    text_ = QString();
    // The replaced text, or the canceled part of the new one, is freed.
    if (changedUnits_ >= kReleaseAfterUnits) ReleaseFreedMemorySoon();
    // Held here when the edit ends between the reading and the writing.
    EndBusyFeedback(feedback_);
    emit ended(completed);
    // This may run inside a signal of the replacement or of the dialog.
    deleteLater();
}
