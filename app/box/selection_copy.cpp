#include "selection_copy.h"

#include <algorithm>
#include <utility>

#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QTextDocument>

#include "busy_feedback.h"
#include "line_segments.h"
#include "selection_mime_data.h"

SelectionCopy::SelectionCopy(QPlainTextEdit& box, qsizetype pieceUnits)
    : QObject(&box), box_(box), pieceUnits_(std::max<qsizetype>(pieceUnits, 1)),
      turns_([this] { return readPiece(); }) {
    const QTextCursor selection = box_.textCursor();
    start_ = selection.selectionStart();
    next_ = start_;
    end_ = selection.selectionEnd();
    turns_.KeepReadOnly(box_);
    turns_.ShowFeedback(*box_.window(), QStringLiteral("正在复制…"), false);
    connect(&turns_, &TimedTurns::turnEnded, this, [this] {
        turns_.SetProgress(static_cast<double>(next_ - start_) / (end_ - start_));
    });
    connect(&turns_, &TimedTurns::ended, this, &SelectionCopy::endCopy);
}

// The box's own destruction takes the copy with it, the box untouched.
SelectionCopy::~SelectionCopy() = default;

void SelectionCopy::Start() {
    if (turns_.IsRunning()) return;
    text_.reserve(end_ - start_);
    utf8_.reserve(end_ - start_);
    // Reading a large selection takes as long as writing it: the cursor
    // shows at once, the dialog only if the first turn did not read it all.
    const BusyCursor busy(end_ - start_ >= BusyCursor::kUnits);
    turns_.Start();
}

bool SelectionCopy::readPiece() {
    QTextCursor piece(box_.document());
    const int pieceEnd = static_cast<int>(std::min<qsizetype>(end_, next_ + pieceUnits_));
    piece.setPosition(next_);
    piece.setPosition(pieceEnd, QTextCursor::KeepAnchor);
    // The segments of a line are joined across the pieces' ends too: a
    // join is the paragraph break that ends a piece or lies inside it.
    const QString text = SelectedBoxText(piece);
    text_ += text;
    holdsSurrogates_ = holdsSurrogates_ || std::any_of(text.cbegin(), text.cend(), [](QChar unit) {
        return unit.isSurrogate();
    });
    const qsizetype used = utf8_.size();
    utf8_.resize(used + encoder_.requiredSpace(text.size()));
    utf8_.truncate(encoder_.appendToBuffer(utf8_.data() + used, text) - utf8_.constData());
    next_ = pieceEnd;
    if (next_ < end_) return false;
    // UTF-8 makes the text again when asked for, except where it can't
    // hold a unit: a lone surrogate (pairs are kept with them, which is
    // simpler to tell and costs only memory).
    QString units = holdsSurrogates_ ? std::move(text_) : QString();
    text_ = QString();
    QGuiApplication::clipboard()->setMimeData(new CopiedText(std::move(utf8_), std::move(units)));
    return true;
}

void SelectionCopy::endCopy(bool completed) {
    text_ = QString();
    utf8_ = QByteArray();
    emit ended(completed);
    deleteLater();
}
