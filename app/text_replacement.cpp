#include "text_replacement.h"

#include <algorithm>
#include <utility>

#include <QChar>
#include <QPlainTextEdit>
#include <QTextDocument>

void ReplaceBoxText(QPlainTextEdit& box, const QString& text) {
    QTextCursor cursor(box.document());
    cursor.select(QTextCursor::Document);
    // insertText() removes the selection and inserts in one edit block.
    cursor.insertText(text);
    box.moveCursor(QTextCursor::Start);
}

TextReplacement::TextReplacement(const QTextCursor& range, QString text, qsizetype sliceUnits)
    : cursor_(range), oldText_(range), text_(std::move(text)), sliceUnits_(std::max<qsizetype>(sliceUnits, 1)) {
    // Inserting at the start of the old text moves that text, and the
    // selection of oldText_ with it, behind the new one.
    cursor_.setPosition(range.selectionStart());
    nextSlice_.setSingleShot(true);
    nextSlice_.setInterval(0);
    nextSlice_.callOnTimeout(this, &TextReplacement::writeNextSlice);
}

void TextReplacement::Start() {
    if (started_) return;
    started_ = true;
    undoStepsBefore_ = cursor_.document()->availableUndoSteps();
    writeNextSlice();
}

void TextReplacement::Cancel() {
    if (!started_ || finished_) return;
    nextSlice_.stop();
    finished_ = true;
    QTextDocument& document = *cursor_.document();
    // All slices form the document's last edit block; nothing else edits the
    // box while the slices go in.
    if (document.availableUndoSteps() > undoStepsBefore_) {
        document.undo();
        document.clearUndoRedoStacks(QTextDocument::RedoStack);
    }
}

qsizetype TextReplacement::sliceEnd() const {
    const qsizetype nominalEnd = written_ + sliceUnits_;
    if (nominalEnd >= text_.size()) return text_.size();
    const qsizetype lastBreak = QStringView(text_).sliced(written_, sliceUnits_).lastIndexOf(QLatin1Char('\n'));
    if (lastBreak >= 0) return written_ + lastBreak + 1;
    // A line longer than a slice: cut inside it, but keep CR LF (one line
    // break to the box) and surrogate pairs together.
    const QChar last = text_.at(nominalEnd - 1);
    return (last == QLatin1Char('\r') || last.isHighSurrogate()) ? nominalEnd + 1 : nominalEnd;
}

void TextReplacement::writeNextSlice() {
    const qsizetype end = sliceEnd();
    if (written_ == 0) {
        cursor_.beginEditBlock();
    } else {
        cursor_.joinPreviousEditBlock();
    }
    // insertText() needs a QString; a slice of a shared text is copied once.
    cursor_.insertText(end - written_ == text_.size() ? text_ : text_.sliced(written_, end - written_));
    if (end == text_.size()) oldText_.removeSelectedText();
    cursor_.endEditBlock();
    written_ = end;

    if (written_ == text_.size()) {
        finished_ = true;
        emit progressed(written_, text_.size());
        emit finished();
        return;
    }
    nextSlice_.start();
    // Last: a receiver may cancel from here.
    emit progressed(written_, text_.size());
}
