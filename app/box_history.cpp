#include "box_history.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include <QLatin1StringView>
#include <QPlainTextEdit>
#include <QStringEncoder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include "busy_feedback.h"
#include "line_segments.h"
#include "literal_marks.h"
#include "long_box_edit.h"
#include "memory_release.h"

void TextSnapshot::reserve(qsizetype units) {
    latin1_.reserve(units);
}

void TextSnapshot::append(QStringView units) {
    if (compact_) {
        if (QtPrivate::isLatin1(units)) {
            const qsizetype end = latin1_.size();
            latin1_.resize(end + units.size());
            QStringEncoder(QStringConverter::Latin1).appendToBuffer(latin1_.data() + end, units);
            return;
        }
        // From here on two bytes a unit, the text so far included.
        compact_ = false;
        utf16_.reserve(latin1_.capacity());
        utf16_.append(QLatin1StringView(latin1_));
        latin1_ = QByteArray();
    }
    utf16_.append(units);
}

TextSnapshot TextSnapshot::OfDocument(const QTextDocument& document) {
    // Read in pieces of a few megabytes: a paragraph at a time cost a
    // microsecond a paragraph.
    constexpr int kPieceUnits = 1 << 20;
    TextSnapshot snapshot;
    const int end = document.characterCount() - 1;
    snapshot.reserve(end);
    QTextCursor piece(const_cast<QTextDocument*>(&document));
    for (int from = 0; from < end; from += kPieceUnits) {
        piece.setPosition(from);
        piece.setPosition(std::min(end, from + kPieceUnits), QTextCursor::KeepAnchor);
        snapshot.append(SelectedBoxText(piece));
    }
    return snapshot;
}

QString TextSnapshot::Text() const {
    return compact_ ? QString::fromLatin1(latin1_) : utf16_;
}

qsizetype TextSnapshot::Bytes() const {
    return compact_ ? latin1_.size() : utf16_.size() * qsizetype{sizeof(QChar)};
}

void SnapshotStack::Record(TextSnapshot before) {
    undo_.push_back(std::move(before));
    redo_.clear();
    keepWithinBudget();
}

TextSnapshot SnapshotStack::Undo(TextSnapshot current) {
    TextSnapshot taken = std::move(undo_.back());
    undo_.pop_back();
    redo_.push_back(std::move(current));
    keepWithinBudget();
    return taken;
}

TextSnapshot SnapshotStack::Redo(TextSnapshot current) {
    TextSnapshot taken = std::move(redo_.back());
    redo_.pop_back();
    undo_.push_back(std::move(current));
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

BoxHistory::BoxHistory(QPlainTextEdit& box) : QObject(&box), box_(box) {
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

TextSnapshot BoxHistory::currentText() const {
    // Reading a large text takes a while before the restore's own feedback.
    const BusyCursor busy(box_.document()->characterCount() >= BusyCursor::kUnits);
    return TextSnapshot::OfDocument(*box_.document());
}

void BoxHistory::BeginStep(qsizetype replacedUnits) {
    QTextDocument& document = *box_.document();
    // Recorded now, so that older steps beyond the budget go before the new
    // text comes in.
    snapshots_.Record(currentText());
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

void BoxHistory::Undo() {
    if (IsRestoring() || pending_) return;
    QTextDocument& document = *box_.document();
    if (document.isUndoAvailable()) {
        const BusyCursor busy(document.characterCount() >= BusyCursor::kUnits);
        box_.undo();
        return;
    }
    if (!snapshots_.CanUndo()) return;
    SnapshotStack before = snapshots_;
    // The toolkit's steps undone before go with the snapshot: redo brings
    // the text back as it was with them.
    while (document.isRedoAvailable()) document.redo();
    const TextSnapshot earlier = snapshots_.Undo(currentText());
    restore(earlier.Text(), Kind::Undo, std::move(before));
}

void BoxHistory::Redo() {
    if (IsRestoring() || pending_) return;
    QTextDocument& document = *box_.document();
    if (document.isRedoAvailable()) {
        const BusyCursor busy(document.characterCount() >= BusyCursor::kUnits);
        box_.redo();
        return;
    }
    if (!snapshots_.CanRedo()) return;
    SnapshotStack before = snapshots_;
    const TextSnapshot later = snapshots_.Redo(currentText());
    restore(later.Text(), Kind::Redo, std::move(before));
}

// The one place that puts a snapshot back: the whole text replaced by a long
// edit of the box, whose Cancel leaves the box as it was.
void BoxHistory::restore(const QString& text, Kind kind, SnapshotStack before) {
    beforeRestore_ = std::move(before);
    restoreKind_ = kind;
    restoringText_ = true;
    QTextCursor whole(box_.document());
    whole.select(QTextCursor::Document);
    auto* edit = new LongBoxEdit(box_, whole, text,
                                 kind == Kind::Redo ? QStringLiteral("正在重做…") : QStringLiteral("正在撤销…"),
                                 LongBoxEdit::Step::Restoring);
    connect(edit, &LongBoxEdit::ended, this, &BoxHistory::endRestore);
    edit->Start();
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

void BeginWholeTextStep(QPlainTextEdit& box, qsizetype replacedUnits) {
    BoxHistory::Of(box).BeginStep(replacedUnits);
}

void EndWholeTextStep(QPlainTextEdit& box, bool releaseMemory) {
    BoxHistory::Of(box).EndStep();
    if (releaseMemory) ReleaseFreedMemorySoon();
}
