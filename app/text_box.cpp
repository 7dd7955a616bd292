#include "text_box.h"

#include <new>
#include <stdexcept>
#include <utility>

#include <QKeyEvent>
#include <QKeySequence>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>

#include "application.h"
#include "busy_feedback.h"
#include "line_segments.h"
#include "text_replacement.h"

TTextBox::TTextBox(QWidget* parent) : QPlainTextEdit(parent) {}

TTextBox::~TTextBox() = default;

void TTextBox::insertFromMimeData(const QMimeData* source) {
    if (IsPasting()) return;
    try {
        // A QPlainTextEdit pastes only plain text; the toolkit's own path
        // handles a source without any.
        if (!source->hasText()) {
            QPlainTextEdit::insertFromMimeData(source);
            return;
        }
        QString text = source->text();
        if (text.size() > kInlinePasteUnits) {
            pasteInSlices(std::move(text));
            return;
        }
        // Like the toolkit, an empty text leaves even the selection alone. A
        // small text goes in at once, its long lines cut into segments.
        if (text.isEmpty()) return;
        QTextCursor cursor = textCursor();
        InsertBoxText(cursor, text);
        setTextCursor(cursor);
        ensureCursorVisible();
    } catch (const std::bad_alloc& error) {
        ShowErrorBox(QString::fromLocal8Bit(error.what()));
    } catch (const std::length_error& error) {
        ShowErrorBox(QString::fromLocal8Bit(error.what()));
    }
}

QMimeData* TTextBox::createMimeDataFromSelection() const {
    auto* data = new QMimeData;
    data->setText(SelectedBoxText(textCursor()));
    return data;
}

void TTextBox::keyPressEvent(QKeyEvent* event) {
    if (!isReadOnly() && editAtSegmentJoin(*event)) {
        event->accept();
        return;
    }
    const QTextCursor before = textCursor();
    QPlainTextEdit::keyPressEvent(event);
    stepOverJoin(*event, before);
}

void TTextBox::stepOverJoin(const QKeyEvent& event, const QTextCursor& before) {
    const bool selecting =
        event.matches(QKeySequence::SelectNextChar) || event.matches(QKeySequence::SelectPreviousChar);
    if (!selecting && !event.matches(QKeySequence::MoveToNextChar) &&
        !event.matches(QKeySequence::MoveToPreviousChar)) {
        return;
    }
    QTextCursor cursor = textCursor();
    const int moved = cursor.position() - before.position();
    const bool crossedForward = moved == 1 && cursor.atBlockStart() && ContinuesLine(cursor.block());
    const bool crossedBackward = moved == -1 && before.atBlockStart() && ContinuesLine(before.block());
    if (!crossedForward && !crossedBackward) return;
    cursor.movePosition(crossedForward ? QTextCursor::NextCharacter : QTextCursor::PreviousCharacter,
                        selecting ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
    setTextCursor(cursor);
}

bool TTextBox::editAtSegmentJoin(const QKeyEvent& event) {
    QTextCursor cursor = textCursor();
    if (event.matches(QKeySequence::InsertParagraphSeparator)) {
        // The toolkit gives the new break the format of the unit before it,
        // which after text typed into an empty segment is the join's.
        if (!CarriesJoinMark(cursor.charFormat())) return false;
        cursor.beginEditBlock();
        cursor.removeSelectedText();
        InsertLineBreak(cursor);
        cursor.endEditBlock();
    } else if (event.key() == Qt::Key_Backspace && !(event.modifiers() & ~Qt::ShiftModifier)) {
        // The toolkit would remove only the join, which is no unit of the
        // text; the unit before it goes too, as one step.
        if (cursor.hasSelection() || !cursor.atBlockStart() || !ContinuesLine(cursor.block())) return false;
        cursor.beginEditBlock();
        while (cursor.atBlockStart() && !cursor.atStart() && ContinuesLine(cursor.block())) {
            cursor.deletePreviousChar();
        }
        cursor.deletePreviousChar();
        cursor.endEditBlock();
    } else if (event.matches(QKeySequence::Delete)) {
        const auto beforeJoin = [](const QTextCursor& at) {
            return at.atBlockEnd() && at.block().next().isValid() && ContinuesLine(at.block().next());
        };
        if (cursor.hasSelection() || !beforeJoin(cursor)) return false;
        cursor.beginEditBlock();
        while (beforeJoin(cursor)) cursor.deleteChar();
        cursor.deleteChar();
        cursor.endEditBlock();
    } else {
        return false;
    }
    setTextCursor(cursor);
    ensureCursorVisible();
    return true;
}

void TTextBox::pasteInSlices(QString text) {
    wasReadOnly_ = isReadOnly();
    // Typing between two turns would land in the middle of the paste.
    setReadOnly(true);
    feedback_ = std::make_unique<BusyFeedback>(*window(), QStringLiteral("正在粘贴…"));
    paste_ = std::make_unique<TextReplacement>(textCursor(), std::move(text));
    connect(paste_.get(), &TextReplacement::progressed, feedback_.get(),
            [this](qsizetype written, qsizetype total) { feedback_->SetProgress(static_cast<double>(written) / total); });
    connect(paste_.get(), &TextReplacement::finished, this, [this] {
        // As after the toolkit's paste: the cursor after the pasted text.
        setTextCursor(paste_->EndCursor());
        ensureCursorVisible();
        endPaste();
    });
    connect(feedback_.get(), &BusyFeedback::canceled, this, [this] {
        paste_->Cancel();
        endPaste();
    });
    paste_->Start();
}

void TTextBox::endPaste() {
    setReadOnly(wasReadOnly_);
    EndBusyFeedback(feedback_);
    // This runs inside a signal of the replacement: it goes once that returns.
    paste_.release()->deleteLater();
}
