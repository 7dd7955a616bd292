#include "box_text_reading.h"

#include <algorithm>

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTextDocument>

BoxTextReading::BoxTextReading(QPlainTextEdit& box, qsizetype pieceUnits)
    : box_(box), pieceUnits_(std::max<qsizetype>(pieceUnits, 1)) {
    nextTurn_.setSingleShot(true);
    nextTurn_.setInterval(0);
    nextTurn_.callOnTimeout(this, &BoxTextReading::readForOneTurn);
}

BoxTextReading::~BoxTextReading() = default;

void BoxTextReading::Start() {
    if (running_ || ended_) return;
    running_ = true;
    wasReadOnly_ = box_.isReadOnly();
    box_.setReadOnly(true);
    end_ = box_.document()->characterCount() - 1;
    readForOneTurn();
}

void BoxTextReading::Cancel() {
    if (!running_) return;
    nextTurn_.stop();
    snapshot_ = TextSnapshot();
    end(false);
}

void BoxTextReading::readForOneTurn() {
    QElapsedTimer turn;
    turn.start();
    if (end_ <= kReadAtOnceUnits) {
        // A few milliseconds at most.
        snapshot_ = TextSnapshot::OfDocument(*box_.document());
        next_ = end_;
    }
    while (next_ < end_ && turn.elapsed() < kTurnMs) {
        const int pieceEnd = static_cast<int>(std::min<qsizetype>(end_, next_ + pieceUnits_));
        snapshot_.AppendDocumentText(*box_.document(), next_, pieceEnd);
        next_ = pieceEnd;
    }
    if (next_ == end_) {
        end(true);
        return;
    }
    nextTurn_.start();
    // Last: a receiver may cancel from here.
    emit progressed(static_cast<double>(next_) / end_);
}

void BoxTextReading::end(bool completed) {
    running_ = false;
    ended_ = true;
    box_.setReadOnly(wasReadOnly_);
    emit ended(completed);
}
