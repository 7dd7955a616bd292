#include "selection_copy.h"

#include <algorithm>
#include <utility>

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QTextDocument>

#include "busy_feedback.h"
#include "line_segments.h"
#include "selection_mime_data.h"
#include "text_box.h"

SelectionCopy::SelectionCopy(TTextBox& box, qsizetype pieceUnits)
    : QObject(&box), box_(box), pieceUnits_(std::max<qsizetype>(pieceUnits, 1)) {
    const QTextCursor selection = box_.textCursor();
    start_ = selection.selectionStart();
    next_ = start_;
    end_ = selection.selectionEnd();
    nextTurn_.setSingleShot(true);
    nextTurn_.setInterval(0);
    nextTurn_.callOnTimeout(this, &SelectionCopy::readForOneTurn);
}

// The box's own destruction takes the copy with it, the box untouched.
SelectionCopy::~SelectionCopy() = default;

void SelectionCopy::Start() {
    if (running_ || ended_) return;
    running_ = true;
    box_.SetRunningCopy(this);
    wasReadOnly_ = box_.isReadOnly();
    box_.setReadOnly(true);
    text_.reserve(end_ - start_);
    utf8_.reserve(end_ - start_);
    {
        // Reading a large selection takes as long as writing it.
        const BusyCursor busy(end_ - start_ >= BusyCursor::kUnits);
        readForOneTurn();
    }
    if (!running_) return;
    feedback_ = std::make_unique<BusyFeedback>(*box_.window(), QStringLiteral("正在复制…"));
    connect(feedback_.get(), &BusyFeedback::canceled, this, &SelectionCopy::Cancel);
}

void SelectionCopy::Cancel() {
    if (!running_) return;
    nextTurn_.stop();
    end(false);
}

void SelectionCopy::readForOneTurn() {
    QElapsedTimer turn;
    turn.start();
    QTextCursor piece(box_.document());
    do {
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
    } while (next_ < end_ && turn.elapsed() < kTurnMs);
    if (next_ == end_) {
        // UTF-8 makes the text again when asked for, except where it can't
        // hold a unit: a lone surrogate (pairs are kept with them, which is
        // simpler to tell and costs only memory).
        QString units = holdsSurrogates_ ? std::move(text_) : QString();
        text_ = QString();
        QGuiApplication::clipboard()->setMimeData(new CopiedText(std::move(utf8_), std::move(units)));
        end(true);
        return;
    }
    nextTurn_.start();
    if (feedback_) feedback_->SetProgress(static_cast<double>(next_ - start_) / (end_ - start_));
}

void SelectionCopy::end(bool completed) {
    running_ = false;
    ended_ = true;
    if (box_.RunningCopy() == this) box_.SetRunningCopy(nullptr);
    text_ = QString();
    utf8_ = QByteArray();
    box_.setReadOnly(wasReadOnly_);
    EndBusyFeedback(feedback_);
    emit ended(completed);
    deleteLater();
}
