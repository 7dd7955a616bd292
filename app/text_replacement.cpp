#include "text_replacement.h"

#include <algorithm>
#include <utility>

#include <QChar>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTextDocument>

#include "box_history.h"
#include "line_segments.h"
#include "memory_release.h"

void ReplaceBoxText(QPlainTextEdit& box, const QString& text) {
    const qsizetype replaced = box.document()->characterCount();
    BeginWholeTextStep(box, replaced);
    QTextCursor cursor(box.document());
    cursor.select(QTextCursor::Document);
    InsertBoxText(cursor, text);
    box.moveCursor(QTextCursor::Start);
    EndWholeTextStep(box, replaced + text.size() >= kReleaseAfterUnits);
}

TextReplacement::TextReplacement(const QTextCursor& range, QString text, qsizetype pieceUnits,
                                 qsizetype largestTextRemovedFirst)
    : cursor_(range), text_(std::move(text)), pieceUnits_(std::max<qsizetype>(pieceUnits, 1)) {
    if (range.selectionEnd() - range.selectionStart() > largestTextRemovedFirst) {
        // Inserting at the start of the old text moves that text, and the
        // selection of oldText_ with it, behind the new one.
        oldText_ = range;
        cursor_.setPosition(range.selectionStart());
    }
    nextTurn_.setSingleShot(true);
    nextTurn_.setInterval(0);
    nextTurn_.callOnTimeout(this, &TextReplacement::writeForOneTurn);
}

void TextReplacement::Start() {
    if (started_) return;
    started_ = true;
    undoStepsBefore_ = cursor_.document()->availableUndoSteps();
    writeForOneTurn();
}

void TextReplacement::Cancel() {
    if (!started_ || finished_) return;
    nextTurn_.stop();
    finished_ = true;
    QTextDocument& document = *cursor_.document();
    // All turns form the document's last edit block; nothing else edits the
    // box while they go in.
    if (document.availableUndoSteps() > undoStepsBefore_) {
        document.undo();
        document.clearUndoRedoStacks(QTextDocument::RedoStack);
    }
}

qsizetype TextReplacement::pieceEnd() const {
    const qsizetype nominalEnd = written_ + pieceUnits_;
    if (nominalEnd >= text_.size()) return text_.size();
    const qsizetype lastBreak = QStringView(text_).sliced(written_, pieceUnits_).lastIndexOf(QLatin1Char('\n'));
    if (lastBreak >= 0) return written_ + lastBreak + 1;
    // Inside a line longer than a piece, which goes in as segments and so
    // can be cut anywhere, except inside CR LF, which would become two line
    // breaks, or a surrogate pair.
    const QChar last = text_[nominalEnd - 1];
    const bool splitsPair = last == u'\r' || (last.isHighSurrogate() && text_[nominalEnd].isLowSurrogate());
    return splitsPair && pieceUnits_ > 1 ? nominalEnd - 1 : nominalEnd + (splitsPair ? 1 : 0);
}

void TextReplacement::writeForOneTurn() {
    QElapsedTimer turn;
    turn.start();
    if (written_ == 0) {
        cursor_.beginEditBlock();
    } else {
        cursor_.joinPreviousEditBlock();
    }
    do {
        const qsizetype end = pieceEnd();
        // A piece shares the units of the text, which stays as it is while
        // the pieces go in; the toolkit copies what it inserts.
        InsertBoxText(cursor_, end - written_ == text_.size()
                                   ? text_
                                   : QString::fromRawData(text_.constData() + written_, end - written_));
        written_ = end;
    } while (written_ < text_.size() && turn.elapsed() < kTurnMs);
    if (written_ == text_.size()) oldText_.removeSelectedText();
    // The box lays out and shows what the turn inserted.
    cursor_.endEditBlock();

    if (written_ == text_.size()) {
        finished_ = true;
        emit progressed(written_, text_.size());
        emit finished();
        return;
    }
    nextTurn_.start();
    // Last: a receiver may cancel from here.
    emit progressed(written_, text_.size());
}
