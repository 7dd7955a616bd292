#include "text_box.h"

#include <algorithm>
#include <functional>
#include <new>
#include <stdexcept>
#include <utility>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QKeySequence>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>

#include "box_capacity.h"
#include "box_history.h"
#include "busy_feedback.h"
#include "line_segments.h"
#include "literal_marks.h"
#include "long_box_edit.h"
#include "memory_release.h"
#include "selection_copy.h"
#include "selection_mime_data.h"
#include "timed_turns.h"

TTextBox::TTextBox(QWidget* parent) : QPlainTextEdit(parent), history_(std::make_unique<BoxHistory>(*this)) {
    connect(history_.get(), &BoxHistory::emptying, this, [this] {
        if (marks_) marks_->Clear();
    });
}

// The history and the marks go before the box's document and viewport.
TTextBox::~TTextBox() = default;

LiteralMarks& TTextBox::Marks() {
    if (!marks_) marks_ = std::make_unique<LiteralMarks>(*this);
    return *marks_;
}

LongBoxEdit* TTextBox::RunningEdit() const { return history_->RunningEdit(); }

SelectionCopy* TTextBox::NewCopy(qsizetype pieceUnits) {
    runningCopy_ = new SelectionCopy(*this, pieceUnits);
    connect(runningCopy_, &SelectionCopy::ended, this, [this] { runningCopy_ = nullptr; });
    return runningCopy_;
}

void TTextBox::insertFromMimeData(const QMimeData* source) {
    if (IsBusy()) return;
    try {
        // A QPlainTextEdit pastes only plain text; the toolkit's own path
        // handles a source without any.
        if (!source->hasText()) {
            QPlainTextEdit::insertFromMimeData(source);
            return;
        }
        QString text;
        {
            // Another program's clipboard comes over the display connection:
            // a million lines take a few tenths of a second, before their
            // size is known.
            const BusyCursor busy;
            text = source->text();
        }
        const QTextCursor at = textCursor();
        const qsizetype unitsAfter =
            document()->characterCount() - 1 - (at.selectionEnd() - at.selectionStart()) + text.size();
        if (!FitsInBox(unitsAfter)) {
            ShowTextTooLong(window(), QStringLiteral("粘贴后框中将有 %1 个字符，超过了文本框能容纳的 %2 个字符。")
                                          .arg(unitsAfter)
                                          .arg(LargestBoxText()));
            return;
        }
        if (text.size() > kInlinePasteUnits) {
            pasteInPieces(std::move(text));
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
        emit failed(QString::fromLocal8Bit(error.what()));
    } catch (const std::length_error& error) {
        emit failed(QString::fromLocal8Bit(error.what()));
    }
}

QMimeData* TTextBox::createMimeDataFromSelection() const {
    return new SelectionMimeData(textCursor());
}

void TTextBox::keyPressEvent(QKeyEvent* event) {
    // Ctrl+Y redoes as Ctrl+Shift+Z does, for those used to it from Windows.
    const bool redoKey = event->matches(QKeySequence::Redo) ||
                         (event->key() == Qt::Key_Y && event->modifiers() == Qt::ControlModifier);
    if (redoKey || event->matches(QKeySequence::Undo)) {
        if (!isReadOnly()) undoOrRedo(redoKey);
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Copy)) {
        copyInPieces();
        event->accept();
        return;
    }
    // The toolkit's cut would hand over the selection to be read later, by
    // when it is gone.
    if (event->matches(QKeySequence::Cut)) {
        if (textCursor().hasSelection()) removeSelection(true);
        event->accept();
        return;
    }
    if (!isReadOnly() && editAtSegmentJoin(*event)) {
        event->accept();
        return;
    }
    if (!isReadOnly() && editKeepingSegmentsShort(*event)) {
        event->accept();
        return;
    }
    const QTextCursor before = textCursor();
    QPlainTextEdit::keyPressEvent(event);
    stepOverJoin(*event, before);
    dropSelectionOfJoinsOnly();
}

bool TTextBox::editKeepingSegmentsShort(const QKeyEvent& event) {
    QTextCursor cursor = textCursor();
    const bool acrossParagraphs = cursor.hasSelection() && document()->findBlock(cursor.selectionStart()) !=
                                                               document()->findBlock(cursor.selectionEnd());
    const bool backspace = event.key() == Qt::Key_Backspace && !(event.modifiers() & ~Qt::ShiftModifier);
    const QString typed = event.text();
    const bool typing = !typed.isEmpty() && typed.front().unicode() >= 0x20 && typed.front().unicode() != 0x7F &&
                        !(event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (typing) {
        // Into a full segment, or over a selection whose two ends would make
        // one long paragraph.
        const qsizetype kept = cursor.block().length() - 1 - (acrossParagraphs ? 0 : cursor.selectedText().size());
        if (!acrossParagraphs && kept + typed.size() <= kLongestParagraph) return false;
        InsertBoxText(cursor, typed);
    } else if (acrossParagraphs && event.matches(QKeySequence::InsertParagraphSeparator)) {
        // The toolkit's undo of its own Enter over a join turns the join into
        // a line break.
        cursor.beginEditBlock();
        RemoveSelectedBoxText(cursor);
        InsertLineBreak(cursor);
        cursor.endEditBlock();
    } else if (acrossParagraphs && (event.matches(QKeySequence::Cut) || event.matches(QKeySequence::Delete) || backspace)) {
        removeSelection(event.matches(QKeySequence::Cut));
        return true;
    } else if (!cursor.hasSelection() && (event.matches(QKeySequence::Delete) || backspace)) {
        // A line break whose removal would join two long lines into one
        // paragraph; the break at a join is editAtSegmentJoin()'s.
        const QTextBlock first = backspace ? cursor.block().previous() : cursor.block();
        const bool atBreak = backspace ? cursor.atBlockStart() : cursor.atBlockEnd();
        if (!atBreak || !first.isValid() || !first.next().isValid() ||
            first.length() + first.next().length() - 2 <= kLongestParagraph) {
            return false;
        }
        cursor.movePosition(backspace ? QTextCursor::PreviousCharacter : QTextCursor::NextCharacter,
                            QTextCursor::KeepAnchor);
        RemoveSelectedBoxText(cursor);
    } else {
        return false;
    }
    setTextCursor(cursor);
    ensureCursorVisible();
    return true;
}

namespace {

// Whether the position is the end of a segment that the next one continues.
bool BeforeJoin(const QTextCursor& at) {
    return at.atBlockEnd() && at.block().next().isValid() && ContinuesLine(at.block().next());
}

// Whether going from `from` to `to`, one position on, crossed nothing but the
// join of two segments.
bool CrossedOnlyAJoin(int from, const QTextCursor& to) {
    if (to.position() == from + 1) return to.atBlockStart() && ContinuesLine(to.block());
    if (to.position() == from - 1) return BeforeJoin(to);
    return false;
}

}  // namespace

void TTextBox::stepOverJoin(const QKeyEvent& event, const QTextCursor& before) {
    const bool selecting =
        event.matches(QKeySequence::SelectNextChar) || event.matches(QKeySequence::SelectPreviousChar);
    if (!selecting && !event.matches(QKeySequence::MoveToNextChar) &&
        !event.matches(QKeySequence::MoveToPreviousChar)) {
        return;
    }
    QTextCursor cursor = textCursor();
    int from = before.position();
    if (!CrossedOnlyAJoin(from, cursor)) return;
    // Moves on until it has passed a unit: an emptied segment puts two joins
    // at one place of the text.
    const bool forward = cursor.position() > from;
    do {
        from = cursor.position();
        if (!cursor.movePosition(forward ? QTextCursor::NextCharacter : QTextCursor::PreviousCharacter,
                                 selecting ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor)) {
            break;
        }
    } while (CrossedOnlyAJoin(from, cursor));
    setTextCursor(cursor);
}

void TTextBox::dropSelectionOfJoinsOnly() {
    QTextCursor cursor = textCursor();
    if (!cursor.hasSelection()) return;
    // Only joins between the two ends: each is the end of a segment that
    // the next one continues.
    QTextCursor at(document());
    at.setPosition(cursor.selectionStart());
    while (at.position() < cursor.selectionEnd()) {
        if (!BeforeJoin(at)) return;
        at.movePosition(QTextCursor::NextBlock);
    }
    cursor.clearSelection();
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
        KeepParagraphShort(cursor);
        cursor.endEditBlock();
    } else if (event.matches(QKeySequence::Delete)) {
        if (cursor.hasSelection() || !BeforeJoin(cursor)) return false;
        cursor.beginEditBlock();
        while (BeforeJoin(cursor)) cursor.deleteChar();
        cursor.deleteChar();
        KeepParagraphShort(cursor);
        cursor.endEditBlock();
    } else {
        return false;
    }
    setTextCursor(cursor);
    ensureCursorVisible();
    return true;
}

void TTextBox::copyInPieces() {
    // As the toolkit's copy: no selection leaves the clipboard alone.
    if (IsBusy() || !textCursor().hasSelection()) return;
    NewCopy(TimedTurns::kPieceUnits)->Start();
}

void TTextBox::undoOrRedo(bool redoing) {
    BoxHistory& history = *history_;
    if (redoing) {
        history.Redo();
    } else {
        history.Undo();
    }
}

void TTextBox::removeSelection(bool copyFirst) {
    if (isReadOnly()) return;
    // Read now: the text goes right after.
    if (copyFirst) QGuiApplication::clipboard()->setText(SelectedBoxText(textCursor()));
    // Removing a large text is a whole-text step, so that its units leave
    // the document's buffer when it is the whole text.
    const qsizetype removed = textCursor().selectionEnd() - textCursor().selectionStart();
    const bool large = removed > kInlinePasteUnits;
    // Emptying a large document takes tenths of a second: the cursor
    // changes before the step begins.
    const BusyCursor busy(large && document()->characterCount() >= BusyCursor::kUnits);
    if (large) history_->BeginStep(removed);
    // Taken after the step began, which may have gone over the document's
    // own steps.
    QTextCursor cursor = textCursor();
    RemoveSelectedBoxText(cursor);
    if (large) {
        history_->EndStep();
        ReleaseFreedMemorySoon();
    }
    setTextCursor(cursor);
    ensureCursorVisible();
}

QMenu* TTextBox::CreateContextMenu(const QPoint& position) {
    QMenu* menu = createStandardContextMenu(position);
    const auto rewire = [&](const QString& name, std::function<void()> handler) {
        auto* action = menu->findChild<QAction*>(name);
        if (action == nullptr) return;
        QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
        connect(action, &QAction::triggered, this, std::move(handler));
    };
    rewire(QStringLiteral("edit-cut"), [this] { removeSelection(true); });
    rewire(QStringLiteral("edit-delete"), [this] { removeSelection(false); });
    rewire(QStringLiteral("edit-copy"), [this] { copyInPieces(); });
    rewire(QStringLiteral("edit-undo"), [this] { undoOrRedo(false); });
    rewire(QStringLiteral("edit-redo"), [this] { undoOrRedo(true); });
    // The toolkit knows only its own steps, not the whole-text ones.
    const BoxHistory& history = *history_;
    const bool editable = !isReadOnly();
    if (auto* undoAction = menu->findChild<QAction*>(QStringLiteral("edit-undo")))
        undoAction->setEnabled(editable && history.CanUndo());
    if (auto* redoAction = menu->findChild<QAction*>(QStringLiteral("edit-redo")))
        redoAction->setEnabled(editable && history.CanRedo());
    return menu;
}

void TTextBox::contextMenuEvent(QContextMenuEvent* event) {
    const std::unique_ptr<QMenu> menu(CreateContextMenu(event->pos()));
    menu->exec(event->globalPos());
}

bool TTextBox::IsBusy() const {
    return history_->RunningEdit() != nullptr || runningCopy_ != nullptr || history_->IsRestoring();
}

void TTextBox::CancelLongWork() {
    if (LongBoxEdit* edit = history_->RunningEdit()) edit->Cancel();
    if (SelectionCopy* copy = runningCopy_) copy->Cancel();
    history_->CancelReading();
}

void TTextBox::pasteInPieces(QString text) {
    auto* paste = new LongBoxEdit(*this, *history_, textCursor(), std::move(text), QStringLiteral("正在粘贴…"));
    connect(paste, &LongBoxEdit::ended, this, [this, paste](bool completed) {
        if (!completed) return;
        // As after the toolkit's paste: the cursor after the pasted text.
        setTextCursor(paste->EndCursor());
        ensureCursorVisible();
    });
    paste->Start();
}

void TTextBox::Clear() {
    if (IsBusy()) return;
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    (new LongBoxEdit(*this, *history_, all, QString(), QStringLiteral("正在清空…")))->Start();
}

void ReplaceBoxText(TTextBox& box, const QString& text) {
    const qsizetype replaced = box.document()->characterCount();
    BoxHistory& history = box.History();
    history.BeginStep(replaced);
    QTextCursor cursor(box.document());
    cursor.select(QTextCursor::Document);
    InsertBoxText(cursor, text);
    box.moveCursor(QTextCursor::Start);
    history.EndStep();
    if (replaced + text.size() >= kReleaseAfterUnits) ReleaseFreedMemorySoon();
}
