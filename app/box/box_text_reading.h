// A box's whole text read into a snapshot piece by piece in timed turns of
// the event loop (timed_turns.h), before a whole-text step whose box held
// text that no edit of the history wrote (typing since, say): reading a
// million lines takes most of a second, and the window keeps answering
// meanwhile. The box is read-only until the reading has ended, so that the
// text stays what is read.
#pragma once

#include <utility>

#include <QObject>

#include "text_snapshot.h"
#include "timed_turns.h"

class QPlainTextEdit;

class BoxTextReading : public QObject {
    Q_OBJECT

public:
    explicit BoxTextReading(QPlainTextEdit& box, qsizetype pieceUnits = TimedTurns::kPieceUnits);
    ~BoxTextReading() override;

    // Reads the first turn's pieces now and the others from the event loop;
    // ended() follows, within Start() when the first turn read everything,
    // as it does a text of up to kReadAtOnceUnits, read at once.
    void Start();
    // Stops; ended(false) follows at once. Does nothing once it has ended.
    void Cancel() { turns_.Cancel(); }

    bool IsRunning() const { return turns_.IsRunning(); }
    // The turns the reading runs in, for its feedback.
    TimedTurns& Turns() { return turns_; }
    // The text read, once ended(true) has come.
    TextSnapshot TakeSnapshot() { return std::move(snapshot_); }

signals:
    // `done`: the part read, from 0 to 1.
    void progressed(double done);
    void ended(bool completed);

private:
    bool readPiece();

    QPlainTextEdit& box_;
    int next_ = 0;
    int end_ = 0;
    qsizetype pieceUnits_;
    TextSnapshot snapshot_;
    TimedTurns turns_;
};
