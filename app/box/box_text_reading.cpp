/*
 * Start() fixes the range to read, then the timed turns call readPiece() until it returns true.
 * The pieces gather in one snapshot, which the owner takes after ended(true).
 */
#include "box_text_reading.h"

#include <algorithm>

#include <QPlainTextEdit>
#include <QTextDocument>

// A piece of at least one unit keeps next_ moving, so the reading can finish.
BoxTextReading::BoxTextReading(QPlainTextEdit& box, qsizetype pieceUnits)
    : box_(box), pieceUnits_(std::max<qsizetype>(pieceUnits, 1)), turns_([this] { return readPiece(); }) {
    turns_.KeepReadOnly(box_);
    connect(&turns_, &TimedTurns::turnEnded, this, [this] { emit progressed(static_cast<double>(next_) / end_); });
    connect(&turns_, &TimedTurns::ended, this, [this](bool completed) {
        // Drops the part read so far, which must not pass for the whole text.
        if (!completed) snapshot_ = TextSnapshot();
        emit ended(completed);
    });
}

BoxTextReading::~BoxTextReading() = default;

void BoxTextReading::Start() {
    if (turns_.IsRunning()) return;
    // characterCount() includes the final paragraph end: for "ab" it is 3, so end_ is 2.
    end_ = box_.document()->characterCount() - 1;
    turns_.Start();
}

bool BoxTextReading::readPiece() {
    if (end_ <= kReadAtOnceUnits) {
        // A few milliseconds at most.
        snapshot_ = TextSnapshot::OfDocument(*box_.document());
        next_ = end_;
    }
    if (next_ < end_) {
        const int pieceEnd = static_cast<int>(std::min<qsizetype>(end_, next_ + pieceUnits_));
        snapshot_.AppendDocumentText(*box_.document(), next_, pieceEnd);
        next_ = pieceEnd;
    }
    return next_ == end_;
}
