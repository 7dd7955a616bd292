#include "box_history.h"

#include <utility>

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include "box_text_reading.h"
#include "busy_feedback.h"
#include "long_box_edit.h"

namespace {

// The part of the progress bar for reading the box's text before an undo or
// redo puts a snapshot in its place: about as long as writing.
constexpr double kReadingShare = 0.5;

}  // namespace

qsizetype StepStack::bytesOf(const HistoryStep& step) {
    return std::visit([](const auto& held) { return held.Bytes(); }, step);
}

void StepStack::push(std::deque<HistoryStep>& to, HistoryStep step) {
    held_ += bytesOf(step);
    to.push_back(std::move(step));
}

HistoryStep StepStack::pop(std::deque<HistoryStep>& from) {
    HistoryStep step = std::move(from.back());
    from.pop_back();
    held_ -= bytesOf(step);
    return step;
}

void StepStack::Record(TextSnapshot before) {
    ClearRedo();
    push(undo_, std::move(before));
    keepWithinBudget();
}

void StepStack::Append(ToolkitSteps steps) {
    if (!steps.undo.empty()) ClearRedo();
    for (TextEditStep& step : steps.undo) push(undo_, std::move(step));
    // The first to redo goes on top.
    for (auto step = steps.redo.rbegin(); step != steps.redo.rend(); ++step) push(redo_, std::move(*step));
    keepWithinBudget();
}

void StepStack::ClearRedo() {
    while (!redo_.empty()) pop(redo_);
}

TextSnapshot StepStack::Undo(TextSnapshot current) { return takeBack(undo_, redo_, std::move(current)); }

TextSnapshot StepStack::Redo(TextSnapshot current) { return takeBack(redo_, undo_, std::move(current)); }

TextSnapshot StepStack::takeBack(std::deque<HistoryStep>& from, std::deque<HistoryStep>& to,
                                 TextSnapshot current) {
    TextSnapshot taken = std::get<TextSnapshot>(pop(from));
    push(to, std::move(current));
    keepWithinBudget();
    return taken;
}

TextEditStep StepStack::moveEdit(std::deque<HistoryStep>& from, std::deque<HistoryStep>& to) {
    TextEditStep step = std::get<TextEditStep>(pop(from));
    push(to, step);
    return step;
}

TextSnapshot StepStack::TakeLatest() {
    return std::get<TextSnapshot>(pop(undo_));
}

void StepStack::keepWithinBudget() {
    while (undo_.size() > 1 && held_ > budget_) {
        held_ -= bytesOf(undo_.front());
        undo_.pop_front();
    }
}

BoxHistory::BoxHistory(QPlainTextEdit& box) : box_(box), written_(*box.document()) {
    // Cancel takes a long edit back with the toolkit's undo, which makes a
    // redo available: nothing else undoes while the edit runs.
    connect(box.document(), &QTextDocument::redoAvailable, this, [this](bool available) {
        if (available && pending_) pending_->undone = true;
    });
    // Typing or any other edit of the user's ends what redo could bring back.
    connect(box.document(), &QTextDocument::undoCommandAdded, this, [this] {
        if (!pending_ && !restoringText_) steps_.ClearRedo();
    });
}

BoxHistory::~BoxHistory() = default;

void BoxHistory::SetRunningEdit(LongBoxEdit* edit) {
    runningEdit_ = edit;
}

LongBoxEdit* BoxHistory::RunningEdit() const {
    return runningEdit_;
}

TextSnapshot BoxHistory::currentText() const {
    if (KnowsBoxText()) return written_.Snapshot();
    // Reading a large text takes a while before the restore's own feedback.
    const BusyCursor busy(box_.document()->characterCount() >= BusyCursor::kUnits);
    return TextSnapshot::OfDocument(*box_.document());
}

bool BoxHistory::ReadsLongText() const {
    return !KnowsBoxText() && box_.document()->characterCount() - 1 > kReadAtOnceUnits;
}

void BoxHistory::RememberWrittenText(QString text) {
    written_.Remember(std::move(text));
}

void BoxHistory::BeginStep(qsizetype replacedUnits, std::optional<TextSnapshot> current) {
    QTextDocument& document = *box_.document();
    TakeToolkitSteps();
    StepStack before = steps_;
    // Recorded now, so that older steps beyond the budget go before the new
    // text comes in.
    steps_.Record(current ? std::move(*current) : currentText());
    pending_ = PendingStep{replacedUnits >= document.characterCount() - 1, false, std::move(before)};
    // Frees the document's buffer, with every unit the old text and its
    // history had put there. A partial edit keeps the toolkit's steps until
    // it has ended, so that a Cancel leaves them undoable.
    if (pending_->emptiedFirst) {
        // The marks' selections are cursors into the old text: they go
        // before it does.
        emit emptying();
        document.clear();
    }
}

void BoxHistory::EndStep() {
    if (!pending_) return;
    PendingStep step = std::move(*pending_);
    pending_.reset();
    box_.document()->clearUndoRedoStacks();
    if (!step.undone) return;
    // Canceled: the history is as it was, redo steps included.
    TextSnapshot before = steps_.TakeLatest();
    steps_ = std::move(step.before);
    if (!step.emptiedFirst) return;
    // The caller gives the box back its read-only state after this; the text
    // goes back from the next turn of the event loop.
    recovered_ = std::move(before);
    recoveryDue_ = true;
    QTimer::singleShot(0, this, [this] {
        recoveryDue_ = false;
        restore(recovered_.Text(), Kind::Recovery, steps_);
    });
}

bool BoxHistory::CanUndo() const {
    return box_.document()->isUndoAvailable() || steps_.CanUndo();
}

bool BoxHistory::CanRedo() const {
    return box_.document()->isRedoAvailable() || steps_.CanRedo();
}

void BoxHistory::step(Kind kind) {
    if (IsRestoring() || pending_) return;
    const bool redoing = kind == Kind::Redo;
    // The document's own undo is not used even for its latest run: its
    // steps go into the history first, and undo walks the history alone.
    TakeToolkitSteps();
    const HistoryStep* next = redoing ? steps_.NextRedo() : steps_.NextUndo();
    if (next == nullptr) return;
    if (std::holds_alternative<TextEditStep>(*next)) {
        applyEdit(kind);
        return;
    }
    if (!ReadsLongText()) {
        // Taking the box's text, unpacking the snapshot and emptying the
        // document come before the restore's own feedback, and take tenths
        // of a second for a large text: the cursor changes first.
        const auto& snapshot = std::get<TextSnapshot>(*next);
        const BusyCursor busy(box_.document()->characterCount() >= BusyCursor::kUnits ||
                              snapshot.Bytes() >= BusyCursor::kUnits);
        restoreSnapshot(kind, currentText(), nullptr);
        return;
    }
    readingFor_ = kind;
    reading_ = std::make_unique<BoxTextReading>(box_);
    reading_->Turns().ShowFeedback(*box_.window(),
                                   redoing ? QStringLiteral("正在重做…") : QStringLiteral("正在撤销…"), true);
    connect(reading_.get(), &BoxTextReading::progressed, this, [this](double done) {
        // Reading and writing take about as long.
        reading_->Turns().SetProgress(kReadingShare * done);
    });
    connect(reading_.get(), &BoxTextReading::ended, this, &BoxHistory::endReading);
    reading_->Start();
}

void BoxHistory::TakeToolkitSteps() {
    QTextDocument& document = *box_.document();
    if (document.availableUndoSteps() + document.availableRedoSteps() == 0) return;
    // Going over the steps lays out the paragraphs they touch again.
    const BusyCursor busy(document.characterCount() >= BusyCursor::kUnits);
    const QTextCursor cursor = box_.textCursor();
    const int anchor = cursor.anchor();
    const int position = cursor.position();
    steps_.Append(::TakeToolkitSteps(document));
    QTextCursor kept(&document);
    kept.setPosition(anchor);
    kept.setPosition(position, QTextCursor::KeepAnchor);
    box_.setTextCursor(kept);
}

void BoxHistory::applyEdit(Kind kind) {
    const bool redoing = kind == Kind::Redo;
    const TextEditStep step = redoing ? steps_.RedoEdit() : steps_.UndoEdit();
    QTextDocument& document = *box_.document();
    const BusyCursor busy(step.before.size() + step.after.size() >= BusyCursor::kUnits);
    // The document keeps no step of its own for the history's.
    document.setUndoRedoEnabled(false);
    const int position = step.Apply(document, !redoing);
    document.setUndoRedoEnabled(true);
    QTextCursor cursor(&document);
    cursor.setPosition(position);
    box_.setTextCursor(cursor);
    box_.ensureCursorVisible();
}

void BoxHistory::CancelReading() {
    if (reading_) reading_->Cancel();
}

void BoxHistory::endReading(bool completed) {
    TextSnapshot current = reading_->TakeSnapshot();
    // Its feedback goes on with the restore; after a Cancel, it goes.
    std::unique_ptr<BusyFeedback> feedback = completed ? reading_->Turns().TakeFeedback() : nullptr;
    // This runs inside a signal of the reading.
    reading_.release()->deleteLater();
    if (!completed) return;
    restoreSnapshot(readingFor_, std::move(current), std::move(feedback));
}

void BoxHistory::restoreSnapshot(Kind kind, TextSnapshot current, std::unique_ptr<BusyFeedback> feedback) {
    StepStack before = steps_;
    const TextSnapshot other =
        kind == Kind::Redo ? steps_.Redo(std::move(current)) : steps_.Undo(std::move(current));
    restore(other.Text(), kind, std::move(before), std::move(feedback));
}

// The one place that puts a snapshot back: the whole text replaced by a long
// edit of the box, whose Cancel leaves the box as it was.
void BoxHistory::restore(const QString& text, Kind kind, StepStack before,
                         std::unique_ptr<BusyFeedback> feedback) {
    beforeRestore_ = std::move(before);
    restoreKind_ = kind;
    restoringText_ = true;
    QTextCursor whole(box_.document());
    whole.select(QTextCursor::Document);
    auto* edit = new LongBoxEdit(box_, *this, whole, text,
                                 kind == Kind::Redo ? QStringLiteral("正在重做…") : QStringLiteral("正在撤销…"),
                                 LongBoxEdit::Step::Restoring);
    connect(edit, &LongBoxEdit::ended, this, &BoxHistory::endRestore);
    const bool afterReading = feedback != nullptr;
    edit->Start(std::move(feedback), afterReading ? kReadingShare : 0);
}

void BoxHistory::endRestore(bool done) {
    if (!done) {
        steps_ = std::move(beforeRestore_);
        // A canceled recovery leaves the box empty: Ctrl+Z brings the text.
        if (restoreKind_ == Kind::Recovery) steps_.Record(std::move(recovered_));
    }
    restoringText_ = false;
    beforeRestore_ = StepStack();
    recovered_ = TextSnapshot();
    // The replacement itself is no step of the toolkit's.
    box_.document()->clearUndoRedoStacks();
    if (done) box_.moveCursor(QTextCursor::Start);
}
