// The undo history of a box's whole-text edits: an Encode or Decode result, a
// large paste, a clear, a dropped file, the removal of a large selection.
//
// The toolkit's own undo keeps every unit ever inserted in the document's one
// buffer for as long as any undo step exists, and it cannot drop single old
// steps: each Encode of a million lines kept its result for good. So such an
// edit is no step of the toolkit's. Before it, the box keeps its text as a
// snapshot (one byte a unit where every unit fits); an edit that replaces the
// whole text first empties the document, which frees its buffer; afterwards
// the toolkit's history is dropped. Typing and small pastes stay the
// toolkit's steps until the next whole-text edit, which takes the text with
// them into its snapshot. Snapshots are kept within a budget of bytes, the
// oldest going first; the latest is always kept.
#pragma once

#include <deque>
#include <memory>
#include <optional>

#include <QObject>
#include <QString>

#include "text_snapshot.h"
#include "written_text.h"

class BoxTextReading;
class BusyFeedback;
class QPlainTextEdit;

// Bytes of snapshots that a box's history may hold, undo and redo together.
inline constexpr qsizetype kHistoryBudgetBytes = qsizetype{1} << 26;

// Undo and redo snapshots within a budget of bytes.
class SnapshotStack {
public:
    explicit SnapshotStack(qsizetype budgetBytes = kHistoryBudgetBytes) : budget_(budgetBytes) {}

    // A whole-text edit replaced `before`: one more undo step, and no redo.
    // Older undo steps go while the snapshots pass the budget.
    void Record(TextSnapshot before);
    // Takes the latest undo snapshot back; `current` becomes the next redo.
    TextSnapshot Undo(TextSnapshot current);
    // Takes the latest redo snapshot back; `current` becomes the next undo.
    TextSnapshot Redo(TextSnapshot current);
    // Takes the latest undo snapshot back without a redo: its edit did not
    // happen after all.
    TextSnapshot TakeLatest();
    // A new edit makes the redo snapshots meaningless.
    void ClearRedo() { redo_.clear(); }

    bool CanUndo() const { return !undo_.empty(); }
    bool CanRedo() const { return !redo_.empty(); }
    qsizetype UndoSteps() const { return static_cast<qsizetype>(undo_.size()); }
    qsizetype RedoSteps() const { return static_cast<qsizetype>(redo_.size()); }
    qsizetype HeldBytes() const;

private:
    void keepWithinBudget();
    // Takes the latest snapshot of `from` back and keeps `current` in `to`.
    TextSnapshot takeBack(std::deque<TextSnapshot>& from, std::deque<TextSnapshot>& to, TextSnapshot current);

    std::deque<TextSnapshot> undo_;
    std::deque<TextSnapshot> redo_;
    qsizetype budget_;
};

// The history of one box, kept as a child of it.
class BoxHistory : public QObject {
    Q_OBJECT

public:
    static BoxHistory& Of(QPlainTextEdit& box);
    ~BoxHistory() override;

    // Whether a whole-text step would have to read a text long enough that
    // the caller reads it first in pieces (box_text_reading.h) and hands it
    // to BeginStep(): no edit of the history wrote the box's text as it is.
    bool ReadsLongText() const;
    // Whether the box holds the text that the last whole-text edit or
    // restore wrote, unchanged since: the next step need not read it.
    bool KnowsBoxText() const { return written_.IsKnown(); }
    // Before a whole-text edit that replaces `replacedUnits` units of the box.
    // `current`: the box's text, if the caller has read it.
    void BeginStep(qsizetype replacedUnits, std::optional<TextSnapshot> current = std::nullopt);
    // After it, also when it was canceled: a canceled edit that had emptied
    // the box gets the text back (over several turns for a large text).
    void EndStep();
    // A whole-text edit or a restore has just written `text` as the box's
    // whole text: the next step takes it as the box's text, unless the box
    // changes first.
    void RememberWrittenText(QString text);

    // Undo and redo as Ctrl+Z and Ctrl+Y do them: the toolkit's own steps
    // first, then the snapshots. A snapshot goes back over several turns of
    // the event loop, behind the busy feedback, the box read-only meanwhile;
    // so does the reading of a long text that the snapshot replaces.
    void Undo() { step(Kind::Undo); }
    void Redo() { step(Kind::Redo); }
    bool CanUndo() const;
    bool CanRedo() const;
    // As the dialog's Cancel of the reading before an undo or redo: the box
    // and its history stay as they were.
    void CancelReading();

    // Whether a snapshot is going back into the box, or the text it replaces
    // is being read.
    bool IsRestoring() const { return restoringText_ || recoveryDue_ || reading_ != nullptr; }
    const SnapshotStack& Snapshots() const { return snapshots_; }

private:
    explicit BoxHistory(QPlainTextEdit& box);

    enum class Kind { Undo, Redo, Recovery };
    TextSnapshot currentText() const;
    // Undo or redo: the toolkit's own step if there is one, else a snapshot.
    void step(Kind kind);
    // Swaps the box's text `current` for the latest undo or redo snapshot.
    void restoreSnapshot(Kind kind, TextSnapshot current, std::unique_ptr<BusyFeedback> feedback);
    void endReading(bool completed);
    // Puts `text` back as the box's text. `before`: the snapshots as they
    // were, for a Cancel. `feedback`: that of the reading before, if any.
    void restore(const QString& text, Kind kind, SnapshotStack before,
                 std::unique_ptr<BusyFeedback> feedback = nullptr);
    void endRestore(bool done);

    // A whole-text edit under way, its snapshot already the latest undo step.
    struct PendingStep {
        bool emptiedFirst = false;
        bool undone = false;
    };

    QPlainTextEdit& box_;
    SnapshotStack snapshots_;
    WrittenText written_;
    std::optional<PendingStep> pending_;
    SnapshotStack beforeRestore_;
    TextSnapshot recovered_;
    Kind restoreKind_ = Kind::Undo;
    bool recoveryDue_ = false;
    // While a snapshot goes in: its edits end no redo.
    bool restoringText_ = false;
    // The reading of the box's text before an undo or redo, and its feedback.
    std::unique_ptr<BoxTextReading> reading_;
    std::unique_ptr<BusyFeedback> readingFeedback_;
    Kind readingFor_ = Kind::Undo;
};

// The calls around a whole-text edit of `box`; `releaseMemory` after a large
// one hands the freed memory back to the system. `current`: the box's text,
// if the caller has read it.
void BeginWholeTextStep(QPlainTextEdit& box, qsizetype replacedUnits,
                        std::optional<TextSnapshot> current = std::nullopt);
void EndWholeTextStep(QPlainTextEdit& box, bool releaseMemory);
