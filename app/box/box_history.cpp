#include "box_history.h"

#include <numeric>
#include <utility>

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include "box_text_reading.h"
#include "busy_feedback.h"
#include "literal_marks.h"
#include "long_box_edit.h"
#include "memory_release.h"

namespace {

// The part of the progress bar for reading the box's text before an undo or
// redo puts a snapshot in its place: about as long as writing.
constexpr double kReadingShare = 0.5;

}  // namespace

void SnapshotStack::Record(TextSnapshot before) {
    undo_.push_back(std::move(before));
    redo_.clear();
    keepWithinBudget();
}

TextSnapshot SnapshotStack::Undo(TextSnapshot current) { return takeBack(undo_, redo_, std::move(current)); }

TextSnapshot SnapshotStack::Redo(TextSnapshot current) { return takeBack(redo_, undo_, std::move(current)); }

TextSnapshot SnapshotStack::takeBack(std::deque<TextSnapshot>& from, std::deque<TextSnapshot>& to,
                                     TextSnapshot current) {
    TextSnapshot taken = std::move(from.back());
    from.pop_back();
    to.push_back(std::move(current));
    keepWithinBudget();
    return taken;
}

TextSnapshot SnapshotStack::TakeLatest() {
    TextSnapshot taken = std::move(undo_.back());
    undo_.pop_back();
    return taken;
}

qsizetype SnapshotStack::HeldBytes() const {
    const auto add = [](qsizetype sum, const TextSnapshot& snapshot) { return sum + snapshot.Bytes(); };
    return std::accumulate(redo_.cbegin(), redo_.cend(), std::accumulate(undo_.cbegin(), undo_.cend(), qsizetype{0}, add),
                           add);
}

void SnapshotStack::keepWithinBudget() {
    while (undo_.size() > 1 && HeldBytes() > budget_) undo_.pop_front();
}

BoxHistory& BoxHistory::Of(QPlainTextEdit& box) {
    if (auto* history = box.findChild<BoxHistory*>(QString(), Qt::FindDirectChildrenOnly)) return *history;
    return *new BoxHistory(box);
}

BoxHistory::BoxHistory(QPlainTextEdit& box) : QObject(&box), box_(box), written_(*box.document()) {
    // Cancel takes a long edit back with the toolkit's undo, which makes a
    // redo available: nothing else undoes while the edit runs.
    connect(box.document(), &QTextDocument::redoAvailable, this, [this](bool available) {
        if (available && pending_) pending_->undone = true;
    });
    // Typing or any other edit of the user's ends what redo could bring back.
    connect(box.document(), &QTextDocument::undoCommandAdded, this, [this] {
        if (!pending_ && !restoringText_) snapshots_.ClearRedo();
    });
}

BoxHistory::~BoxHistory() = default;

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
    // Recorded now, so that older steps beyond the budget go before the new
    // text comes in.
    snapshots_.Record(current ? std::move(*current) : currentText());
    pending_ = PendingStep{replacedUnits >= document.characterCount() - 1};
    // Frees the document's buffer, with every unit the old text and its
    // history had put there. A partial edit keeps the toolkit's steps until
    // it has ended, so that a Cancel leaves them undoable.
    if (pending_->emptiedFirst) {
        // The marks' selections are cursors into the old text: they go
        // before it does.
        LiteralMarks::Of(box_).Clear();
        document.clear();
    }
}

void BoxHistory::EndStep() {
    if (!pending_) return;
    PendingStep step = std::move(*pending_);
    pending_.reset();
    box_.document()->clearUndoRedoStacks();
    if (!step.undone) return;
    TextSnapshot before = snapshots_.TakeLatest();
    if (!step.emptiedFirst) return;
    // The caller gives the box back its read-only state after this; the text
    // goes back from the next turn of the event loop.
    recovered_ = std::move(before);
    recoveryDue_ = true;
    QTimer::singleShot(0, this, [this] {
        recoveryDue_ = false;
        restore(recovered_.Text(), Kind::Recovery, snapshots_);
    });
}

bool BoxHistory::CanUndo() const {
    return box_.document()->isUndoAvailable() || snapshots_.CanUndo();
}

bool BoxHistory::CanRedo() const {
    return box_.document()->isRedoAvailable() || snapshots_.CanRedo();
}

void BoxHistory::step(Kind kind) {
    if (IsRestoring() || pending_) return;
    const bool redoing = kind == Kind::Redo;
    QTextDocument& document = *box_.document();
    if (redoing ? document.isRedoAvailable() : document.isUndoAvailable()) {
        const BusyCursor busy(document.characterCount() >= BusyCursor::kUnits);
        if (redoing) {
            box_.redo();
        } else {
            box_.undo();
        }
        return;
    }
    if (!(redoing ? snapshots_.CanRedo() : snapshots_.CanUndo())) return;
    // The toolkit's steps undone before go with the snapshot: redo brings
    // the text back as it was with them.
    if (!redoing) {
        while (document.isRedoAvailable()) document.redo();
    }
    if (!ReadsLongText()) {
        restoreSnapshot(kind, currentText(), nullptr);
        return;
    }
    readingFor_ = kind;
    readingFeedback_ = std::make_unique<BusyFeedback>(
        *box_.window(), redoing ? QStringLiteral("正在重做…") : QStringLiteral("正在撤销…"));
    connect(readingFeedback_.get(), &BusyFeedback::canceled, this, &BoxHistory::CancelReading);
    reading_ = std::make_unique<BoxTextReading>(box_);
    connect(reading_.get(), &BoxTextReading::progressed, this, [this](double done) {
        // Reading and writing take about as long.
        if (readingFeedback_) readingFeedback_->SetProgress(kReadingShare * done);
    });
    connect(reading_.get(), &BoxTextReading::ended, this, &BoxHistory::endReading);
    reading_->Start();
}

void BoxHistory::CancelReading() {
    if (reading_) reading_->Cancel();
}

void BoxHistory::endReading(bool completed) {
    TextSnapshot current = reading_->TakeSnapshot();
    // This runs inside a signal of the reading.
    reading_.release()->deleteLater();
    std::unique_ptr<BusyFeedback> feedback = std::move(readingFeedback_);
    if (!completed) {
        EndBusyFeedback(feedback);
        return;
    }
    restoreSnapshot(readingFor_, std::move(current), std::move(feedback));
}

void BoxHistory::restoreSnapshot(Kind kind, TextSnapshot current, std::unique_ptr<BusyFeedback> feedback) {
    SnapshotStack before = snapshots_;
    const TextSnapshot other =
        kind == Kind::Redo ? snapshots_.Redo(std::move(current)) : snapshots_.Undo(std::move(current));
    restore(other.Text(), kind, std::move(before), std::move(feedback));
}

// The one place that puts a snapshot back: the whole text replaced by a long
// edit of the box, whose Cancel leaves the box as it was.
void BoxHistory::restore(const QString& text, Kind kind, SnapshotStack before,
                         std::unique_ptr<BusyFeedback> feedback) {
    beforeRestore_ = std::move(before);
    restoreKind_ = kind;
    restoringText_ = true;
    QTextCursor whole(box_.document());
    whole.select(QTextCursor::Document);
    auto* edit = new LongBoxEdit(box_, whole, text,
                                 kind == Kind::Redo ? QStringLiteral("正在重做…") : QStringLiteral("正在撤销…"),
                                 LongBoxEdit::Step::Restoring);
    connect(edit, &LongBoxEdit::ended, this, &BoxHistory::endRestore);
    const bool afterReading = feedback != nullptr;
    edit->Start(std::move(feedback), afterReading ? kReadingShare : 0);
}

void BoxHistory::endRestore(bool done) {
    if (!done) {
        snapshots_ = std::move(beforeRestore_);
        // A canceled recovery leaves the box empty: Ctrl+Z brings the text.
        if (restoreKind_ == Kind::Recovery) snapshots_.Record(std::move(recovered_));
    }
    restoringText_ = false;
    beforeRestore_ = SnapshotStack();
    recovered_ = TextSnapshot();
    // The replacement itself is no step of the toolkit's.
    box_.document()->clearUndoRedoStacks();
    if (done) box_.moveCursor(QTextCursor::Start);
}

void BeginWholeTextStep(QPlainTextEdit& box, qsizetype replacedUnits, std::optional<TextSnapshot> current) {
    BoxHistory::Of(box).BeginStep(replacedUnits, std::move(current));
}

void EndWholeTextStep(QPlainTextEdit& box, bool releaseMemory) {
    BoxHistory::Of(box).EndStep();
    if (releaseMemory) ReleaseFreedMemorySoon();
}
