// Replaces text in a document as one undo step: at once for a box's whole
// text, or piece by piece over several turns of the event loop, so that the
// window keeps painting and answering while millions of lines go in.
#pragma once

#include <QObject>
#include <QString>
#include <QTextCursor>
#include <QTimer>

class TTextBox;

// Replaces the whole text of the box in one edit that one undo takes back,
// and leaves the cursor at the start as setPlainText() does.
void ReplaceBoxText(TTextBox& box, const QString& text);

class TextReplacement : public QObject {
    Q_OBJECT

public:
    // Units inserted at a time: a few milliseconds of the toolkit's work.
    static constexpr qsizetype kDefaultPieceUnits = qsizetype{1} << 18;
    // How long one turn of the event loop goes on inserting pieces before
    // the window gets to paint and take input again.
    static constexpr int kTurnMs = 40;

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
    TextReplacement(const QTextCursor& range, QString text, qsizetype pieceUnits = kDefaultPieceUnits,
                    qsizetype largestTextRemovedFirst = kLargestTextRemovedFirst);

    // Removes and writes the first turn's pieces now and the others on later turns of
    // the event loop; finished() follows the last turn, also when it is the
    // first.
    void Start();

    // Stops, and undoes what was written: the document holds its text from
    // before Start() again, and nothing of this replacement is left to redo.
    void Cancel();

    bool IsFinished() const { return finished_; }
    // Just after the text written so far.
    QTextCursor EndCursor() const { return cursor_; }

signals:
    // `done` of `total` units removed or written.
    void progressed(qsizetype done, qsizetype total);
    void finished();

private:
    void writeForOneTurn();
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
    bool finished_ = false;
    QTimer nextTurn_;
};
