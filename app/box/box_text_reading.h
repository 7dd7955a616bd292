// A box's whole text read into a snapshot piece by piece over turns of the
// event loop, before a whole-text step whose box held text that no edit of
// the history wrote (typing since, say): reading a million lines takes most
// of a second, and the window keeps answering meanwhile. The box is read-only
// until the reading has ended, so that the text stays what is read.
#pragma once

#include <utility>

#include <QObject>
#include <QTimer>

#include "text_snapshot.h"

class QPlainTextEdit;

class BoxTextReading : public QObject {
    Q_OBJECT

public:
    // Units read at a time: a few milliseconds of the toolkit's work.
    static constexpr qsizetype kPieceUnits = qsizetype{1} << 18;
    // How long one turn of the event loop goes on reading pieces.
    static constexpr int kTurnMs = 40;

    explicit BoxTextReading(QPlainTextEdit& box, qsizetype pieceUnits = kPieceUnits);
    ~BoxTextReading() override;

    // Reads the first turn's pieces now and the others from the event loop;
    // ended() follows, within Start() when the first turn read everything,
    // as it does a text of up to kReadAtOnceUnits, read at once.
    void Start();
    // Stops; ended(false) follows at once. Does nothing once it has ended.
    void Cancel();

    bool IsRunning() const { return running_; }
    // The text read, once ended(true) has come.
    TextSnapshot TakeSnapshot() { return std::move(snapshot_); }

signals:
    // `done`: the part read, from 0 to 1.
    void progressed(double done);
    void ended(bool completed);

private:
    void readForOneTurn();
    void end(bool completed);

    QPlainTextEdit& box_;
    int next_ = 0;
    int end_ = 0;
    qsizetype pieceUnits_;
    TextSnapshot snapshot_;
    QTimer nextTurn_;
    bool wasReadOnly_ = false;
    bool running_ = false;
    bool ended_ = false;
};
