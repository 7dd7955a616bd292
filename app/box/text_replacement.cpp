#include "text_replacement.h"

#include <algorithm>
#include <utility>

#include <QChar>
#include <QTextBlock>
#include <QTextDocument>

#include "line_segments.h"

TextReplacement::TextReplacement(const QTextCursor& range, QString text, qsizetype pieceUnits,
                                 qsizetype largestTextRemovedFirst)
    : cursor_(range), oldText_(range),
      removeFirst_(range.selectionEnd() - range.selectionStart() <= largestTextRemovedFirst),
      oldUnits_(range.selectionEnd() - range.selectionStart()), text_(std::move(text)),
      pieceUnits_(std::max<qsizetype>(pieceUnits, 1)),
      turns_([this] { return writePiece(); }, [this] { endTurn(); }) {
    // Inserting at the start of the old text moves that text, and the
    // selection of oldText_ with it, behind the new one.
    cursor_.setPosition(range.selectionStart());
    connect(&turns_, &TimedTurns::turnEnded, this, [this] {
        const qsizetype total = oldUnits_ + text_.size();
        emit progressed(total - (oldText_.selectionEnd() - oldText_.selectionStart()) - (text_.size() - written_),
                        total);
    });
    connect(&turns_, &TimedTurns::ended, this, &TextReplacement::endReplacement);
}

void TextReplacement::Start() {
    if (started_) return;
    started_ = true;
    undoStepsBefore_ = cursor_.document()->availableUndoSteps();
    turns_.Start();
}

void TextReplacement::endReplacement(bool completed) {
    finished_ = true;
    if (completed) {
        const qsizetype total = oldUnits_ + text_.size();
        emit progressed(total, total);
        emit finished();
        return;
    }
    QTextDocument& document = *cursor_.document();
    // All turns form the document's last edit block; nothing else edits the
    // box while they go in.
    if (document.availableUndoSteps() > undoStepsBefore_) {
        document.undo();
        document.clearUndoRedoStacks(QTextDocument::RedoStack);
    }
    emit canceled();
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

void TextReplacement::removePiece() {
    const int start = oldText_.selectionStart();
    const int end = oldText_.selectionEnd();
    int cut = start;
    if (end - start > pieceUnits_) {
        const int nominal = end - static_cast<int>(pieceUnits_);
        // From a paragraph's start the removal joins an empty rest of it to
        // the text after the piece; inside the first paragraph of the old
        // text any place does.
        const int paragraphStart = cursor_.document()->findBlock(nominal).position();
        cut = paragraphStart > start ? paragraphStart : nominal;
    }
    QTextCursor piece(cursor_.document());
    piece.setPosition(cut);
    piece.setPosition(end, QTextCursor::KeepAnchor);
    // oldText_ ends where the piece began once it has gone.
    RemoveSelectedBoxText(piece);
}

void TextReplacement::insertPiece() {
    const qsizetype end = pieceEnd();
    // A piece shares the units of the text, which stays as it is while the
    // pieces go in; the toolkit copies what it inserts.
    InsertBoxText(cursor_, end - written_ == text_.size()
                               ? text_
                               : QString::fromRawData(text_.constData() + written_, end - written_));
    written_ = end;
}

bool TextReplacement::writePiece() {
    if (!inTurn_) {
        inTurn_ = true;
        // Every turn joins the first one's edit block: one undo step.
        if (!turnsBegun_) {
            turnsBegun_ = true;
            cursor_.beginEditBlock();
        } else {
            cursor_.joinPreviousEditBlock();
        }
    }
    if (done()) return true;
    if (oldText_.hasSelection() && (removeFirst_ || written_ == text_.size())) {
        removePiece();
    } else {
        insertPiece();
    }
    return done();
}

void TextReplacement::endTurn() {
    if (!inTurn_) return;
    inTurn_ = false;
    cursor_.endEditBlock();
}
