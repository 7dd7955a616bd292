// Replaces text in a document as one undo step, piece by piece in timed
// turns of the event loop (timed_turns.h), so that the window keeps painting
// and answering while millions of lines go in.
#pragma once

#include <QObject>
#include <QString>
#include <QTextCursor>

#include "timed_turns.h"

class TextReplacement : public QObject {
    Q_OBJECT

public:
    // The largest text that a replacement removes before it inserts; see
    // the constructor. Cancel's undo restores this much in up to two seconds.
    static constexpr qsizetype kLargestTextRemovedFirst = qsizetype{1} << 24;

    // Replaces the selection of `range` (or inserts at its position) with
    // `text`, inserted as InsertBoxText() does. A piece ends after a line
    // break (LF), or inside a line longer than a piece, whose segments keep
    // each turn's layout short. The selection goes in pieces too, from its
    // end backwards and cut at paragraph starts, so that no removal merges
    // paragraphs but the last: one removal of a million lines holds the
    // window for most of a second. It goes before the first inserted piece:
    // the toolkit inserts into a shorter document faster (README, Long
    // lines). A selection larger than kLargestTextRemovedFirst goes only
    // after the last piece, so that Cancel takes out just the new text
    // written so far rather than restoring the old one, which is slow for a
    // large one.
    TextReplacement(const QTextCursor& range, QString text, qsizetype pieceUnits = TimedTurns::kPieceUnits,
                    qsizetype largestTextRemovedFirst = kLargestTextRemovedFirst);

    // Removes and writes the first turn's pieces now and the others on later turns of
    // the event loop; finished() follows the last turn, also when it is the
    // first.
    void Start();

    // Stops, and undoes what was written: the document holds its text from
    // before Start() again, and nothing of this replacement is left to redo;
    // canceled() follows. Also from the Cancel of the turns' feedback.
    void Cancel() { turns_.Cancel(); }

    bool IsFinished() const { return finished_; }
    // The turns the replacement runs in, for the feedback and the boxes
    // that stay read-only meanwhile.
    TimedTurns& Turns() { return turns_; }
    // Just after the text written so far.
    QTextCursor EndCursor() const { return cursor_; }

signals:
    // `done` of `total` units removed or written.
    void progressed(qsizetype done, qsizetype total);
    void finished();
    void canceled();

private:
    // Removes or writes the next piece; returns whether all is done.
    bool writePiece();
    // Ends the turn's edit block: the box lays out what the turn changed.
    void endTurn();
    void endReplacement(bool completed);
    // Removes the last piece of what is left of the old text.
    void removePiece();
    void insertPiece();
    qsizetype pieceEnd() const;
    bool done() const { return written_ == text_.size() && !oldText_.hasSelection(); }

    // Where the next piece goes.
    QTextCursor cursor_;
    // What is left of the text that the replacement replaces.
    QTextCursor oldText_;
    // Whether the old text goes before the first piece of the new one.
    bool removeFirst_;
    qsizetype oldUnits_;
    QString text_;
    qsizetype pieceUnits_;
    qsizetype written_ = 0;
    // Undo commands of the document before the first turn: more afterwards
    // means that this replacement changed the text.
    int undoStepsBefore_ = 0;
    bool started_ = false;
    bool turnsBegun_ = false;
    // Whether the current turn's edit block is open.
    bool inTurn_ = false;
    bool finished_ = false;
    TimedTurns turns_;
};
