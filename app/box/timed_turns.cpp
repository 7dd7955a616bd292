#include "timed_turns.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QWidget>

#include "busy_feedback.h"

void KeptReadOnly::Keep(QPlainTextEdit& box) {
    boxes_.emplace_back(&box, box.isReadOnly());
    box.setReadOnly(true);
}

void KeptReadOnly::Restore() {
    // Backwards: a box kept twice ends with its state from before the first.
    for (auto kept = boxes_.rbegin(); kept != boxes_.rend(); ++kept) {
        if (kept->first) kept->first->setReadOnly(kept->second);
    }
    boxes_.clear();
}

TimedTurns::TimedTurns(std::function<bool()> piece, std::function<void()> afterTurn, QObject* parent)
    : QObject(parent), piece_(std::move(piece)), afterTurn_(std::move(afterTurn)) {
    nextTurn_.setSingleShot(true);
    nextTurn_.setInterval(0);
    nextTurn_.callOnTimeout(this, &TimedTurns::doOneTurn);
}

TimedTurns::~TimedTurns() = default;

void TimedTurns::KeepReadOnly(QPlainTextEdit& box) {
    boxesToKeep_.emplace_back(&box);
}

void TimedTurns::ShowFeedback(QWidget& window, QString label, bool atStart) {
    feedbackWindow_ = &window;
    feedbackLabel_ = std::move(label);
    feedbackAtStart_ = atStart;
}

void TimedTurns::ContinueFeedback(std::unique_ptr<BusyFeedback> feedback) {
    if (feedback) adopt(std::move(feedback));
}

void TimedTurns::adopt(std::unique_ptr<BusyFeedback> feedback) {
    feedback_ = std::move(feedback);
    // Its Cancel stopped the work before this one.
    disconnect(feedback_.get(), &BusyFeedback::canceled, nullptr, nullptr);
    connect(feedback_.get(), &BusyFeedback::canceled, this, &TimedTurns::Cancel);
}

std::unique_ptr<BusyFeedback> TimedTurns::TakeFeedback() {
    if (feedback_) disconnect(feedback_.get(), &BusyFeedback::canceled, this, nullptr);
    return std::move(feedback_);
}

void TimedTurns::SetProgress(double done) {
    if (feedback_) feedback_->SetProgress(done);
}

void TimedTurns::showFeedback() {
    if (feedback_ || !feedbackWindow_) return;
    adopt(std::make_unique<BusyFeedback>(*feedbackWindow_, feedbackLabel_));
}

void TimedTurns::Start() {
    if (running_ || ended_) return;
    running_ = true;
    for (const QPointer<QPlainTextEdit>& box : boxesToKeep_) {
        if (box) readOnly_.Keep(*box);
    }
    // The cursor changes before the first piece, which takes a turn's time.
    if (feedbackAtStart_) showFeedback();
    doOneTurn();
    if (running_) showFeedback();
}

void TimedTurns::Cancel() {
    if (!running_) return;
    nextTurn_.stop();
    endWork(false);
}

void TimedTurns::doOneTurn() {
    QElapsedTimer turn;
    turn.start();
    bool done = false;
    do {
        done = piece_();
    } while (!done && turn.elapsed() < kTurnMs);
    if (afterTurn_) afterTurn_();
    if (done) {
        endWork(true);
        return;
    }
    nextTurn_.start();
    // Last: a receiver may cancel from here.
    emit turnEnded();
}

void TimedTurns::endWork(bool completed) {
    running_ = false;
    ended_ = true;
    readOnly_.Restore();
    // A receiver may take the feedback on to the work that follows, or
    // delete this work.
    const QPointer<TimedTurns> alive(this);
    emit ended(completed);
    if (alive) EndBusyFeedback(feedback_);
}
