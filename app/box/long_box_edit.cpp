#include "long_box_edit.h"

#include <utility>

#include <QPlainTextEdit>
#include <QTextDocument>

#include "box_history.h"
#include "box_text_reading.h"
#include "busy_feedback.h"
#include "memory_release.h"
#include "text_replacement.h"
#include "text_snapshot.h"
#include "text_box.h"

LongBoxEdit::LongBoxEdit(TTextBox& box, const QTextCursor& range, QString text, QString busyLabel, Step step)
    : QObject(&box), box_(box), step_(step), range_(range), text_(std::move(text)),
      replacedUnits_(range.selectionEnd() - range.selectionStart()), changedUnits_(replacedUnits_ + text_.size()),
      wholeText_(range.selectionStart() == 0 && range.selectionEnd() == box.document()->characterCount() - 1),
      busyLabel_(std::move(busyLabel)) {
    if (step_ == Step::Restoring) return;
    // Taking the document's own steps goes over them, which moves `range`:
    // it is found again by its positions, the same once the steps are back.
    const int anchor = range.anchor();
    const int position = range.position();
    box.History().TakeToolkitSteps();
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
    box_.SetRunningEdit(this);
    wasReadOnly_ = box_.isReadOnly();
    box_.setReadOnly(true);
    progressDone_ = progressDone;
    feedback_ = std::move(feedback);
    if (feedback_) {
        // Its Cancel now takes back this edit.
        disconnect(feedback_.get(), &BusyFeedback::canceled, nullptr, nullptr);
    } else if (changedUnits_ >= kFeedbackUnits) {
        // The cursor changes before the first piece, which takes a turn's time.
        feedback_ = std::make_unique<BusyFeedback>(*box_.window(), busyLabel_);
    }
    if (feedback_) connect(feedback_.get(), &BusyFeedback::canceled, this, &LongBoxEdit::Cancel);
    if (boxText_) {
        replace(std::move(*boxText_));
    } else if (step_ == Step::Recorded && box_.History().ReadsLongText()) {
        readFirst();
    } else {
        replace(std::nullopt);
    }
}

void LongBoxEdit::SetBoxText(TextSnapshot current) {
    boxText_ = std::make_unique<TextSnapshot>(std::move(current));
}

void LongBoxEdit::readFirst() {
    if (!feedback_) {
        feedback_ = std::make_unique<BusyFeedback>(*box_.window(), busyLabel_);
        connect(feedback_.get(), &BusyFeedback::canceled, this, &LongBoxEdit::Cancel);
    }
    // The reading's part of the bar: as many units are read as replaced
    // and written.
    const double readShare =
        (1 - progressDone_) * static_cast<double>(box_.document()->characterCount() - 1) /
        static_cast<double>(box_.document()->characterCount() - 1 + changedUnits_);
    reading_ = std::make_unique<BoxTextReading>(box_);
    connect(reading_.get(), &BoxTextReading::progressed, this, [this, readShare](double done) {
        if (feedback_) feedback_->SetProgress(progressDone_ + readShare * done);
    });
    connect(reading_.get(), &BoxTextReading::ended, this, [this, readShare](bool completed) {
        if (!completed) return;
        progressDone_ += readShare;
        replace(reading_->TakeSnapshot());
    });
    reading_->Start();
}

void LongBoxEdit::replace(std::optional<TextSnapshot> current) {
    QTextCursor replaced = range_;
    if (step_ == Step::Recorded) {
        // The history keeps the text from before as this step's undo. For an
        // edit of the whole text it empties the box first, which moves every
        // cursor of the document to its start.
        BeginWholeTextStep(box_, replacedUnits_, std::move(current));
        if (box_.document()->isEmpty()) replaced = QTextCursor(box_.document());
    }
    replacement_ = std::make_unique<TextReplacement>(replaced, text_);
    connect(replacement_.get(), &TextReplacement::progressed, this, [this](qsizetype written, qsizetype total) {
        if (feedback_ && total > 0) {
            feedback_->SetProgress(progressDone_ + (1 - progressDone_) * static_cast<double>(written) / total);
        }
    });
    connect(replacement_.get(), &TextReplacement::finished, this, [this] { end(true); });
    replacement_->Start();
    if (!running_ || feedback_) return;
    // A small edit that the first turn did not finish.
    feedback_ = std::make_unique<BusyFeedback>(*box_.window(), busyLabel_);
    connect(feedback_.get(), &BusyFeedback::canceled, this, &LongBoxEdit::Cancel);
}

void LongBoxEdit::Cancel() {
    if (!running_) return;
    // Before the step began nothing has changed: the reading just stops.
    if (reading_) reading_->Cancel();
    if (replacement_) replacement_->Cancel();
    end(false);
}

QTextCursor LongBoxEdit::EndCursor() const {
    return replacement_ ? replacement_->EndCursor() : range_;
}

void LongBoxEdit::end(bool completed) {
    if (!running_) return;
    running_ = false;
    ended_ = true;
    if (box_.RunningEdit() == this) box_.SetRunningEdit(nullptr);
    box_.setReadOnly(wasReadOnly_);
    // After a Cancel, the history takes its snapshot back.
    if (step_ == Step::Recorded) EndWholeTextStep(box_, false);
    // The box now holds the text as written, which the next step need not
    // read again.
    if (completed && wholeText_) box_.History().RememberWrittenText(text_);
    text_ = QString();
    // The replaced text, or the canceled part of the new one, is freed.
    if (changedUnits_ >= kReleaseAfterUnits) ReleaseFreedMemorySoon();
    EndBusyFeedback(feedback_);
    emit ended(completed);
    // This may run inside a signal of the replacement or of the dialog.
    deleteLater();
}
