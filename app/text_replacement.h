// Replaces text in a document as one undo step: at once for a box's whole
// text, or a slice on each turn of the event loop, so that the window keeps
// painting and answering while millions of lines go in.
#pragma once

#include <QObject>
#include <QString>
#include <QTextCursor>
#include <QTimer>

class QPlainTextEdit;

// Replaces the whole text of the box in one edit that one undo takes back,
// and leaves the cursor at the start as setPlainText() does.
void ReplaceBoxText(QPlainTextEdit& box, const QString& text);

class TextReplacement : public QObject {
    Q_OBJECT

public:
    // About 15 ms of the toolkit's work per slice.
    static constexpr qsizetype kDefaultSliceUnits = qsizetype{1} << 18;

    // Replaces the selection of `range` (or inserts at its position) with
    // `text`. A slice ends after a line break where it can, and never between
    // CR and LF or inside a surrogate pair. The slices go in before the old
    // text, which the last slice removes: Cancel then has only the new text
    // to take out, however large the old one is.
    TextReplacement(const QTextCursor& range, QString text, qsizetype sliceUnits = kDefaultSliceUnits);

    // Writes the first slice now and the others on later turns of the event
    // loop; finished() follows the last slice, also when it is the first.
    void Start();

    // Stops, and undoes what was written: the document holds its text from
    // before Start() again, and nothing of this replacement is left to redo.
    void Cancel();

    bool IsFinished() const { return finished_; }
    qsizetype Written() const { return written_; }
    qsizetype Total() const { return text_.size(); }
    // Just after the text written so far.
    QTextCursor EndCursor() const { return cursor_; }

signals:
    void progressed(qsizetype written, qsizetype total);
    void finished();

private:
    void writeNextSlice();
    qsizetype sliceEnd() const;

    // Where the next slice goes, and the text it replaces.
    QTextCursor cursor_;
    QTextCursor oldText_;
    QString text_;
    qsizetype sliceUnits_;
    qsizetype written_ = 0;
    // Undo commands of the document before the first slice: more afterwards
    // means that this replacement changed the text.
    int undoStepsBefore_ = 0;
    bool started_ = false;
    bool finished_ = false;
    QTimer nextSlice_;
};
