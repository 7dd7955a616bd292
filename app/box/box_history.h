// The one undo history of a box: every edit of its text is a step of it,
// walked back to the window's first text and forward to the last as long as
// the budget holds (docs/window.md has the picture).
//
// Two kinds of step. A whole-text edit (an Encode or Decode result, a large
// paste, a clear, a dropped file, the removal of a large selection) keeps the
// whole text from before it as a snapshot, one byte a unit where every unit
// fits: the toolkit's own undo would keep every unit ever inserted in the
// document's buffer for as long as any of its steps exists. Typing, small
// pastes and small removals are edit steps holding just the units they
// changed. The toolkit's document records them first, so that they merge as
// a plain QPlainTextEdit merges typed runs; before any other step of the
// history (a whole-text edit, an undo or a redo) they are taken out of the
// document into edit steps, and its stacks are emptied. So the document's
// undo only ever records the latest run of small edits, and is never what
// Ctrl+Z walks. All steps share one budget of bytes, the oldest going first; undo
// then stops at the oldest kept, whose text was there.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <variant>

#include <QObject>
#include <QPointer>
#include <QString>

#include "long_edit_host.h"
#include "text_edit_step.h"
#include "text_snapshot.h"
#include "written_text.h"

class BoxTextReading;
class BusyFeedback;
class LongBoxEdit;
class QPlainTextEdit;

// Bytes of steps that a box's history may hold, undo and redo together.
inline constexpr qsizetype kHistoryBudgetBytes = qsizetype{1} << 26;

// One step of a box's history: the whole text before a whole-text edit, or
// the units that a small edit changed.
using HistoryStep = std::variant<TextSnapshot, TextEditStep>;

// Undo and redo steps within a budget of bytes. A snapshot step holds the
// text on the other side of it, which undo and redo swap for the box's text;
// an edit step holds both sides and moves between the two stacks.
class StepStack {
public:
    explicit StepStack(qsizetype budgetBytes = kHistoryBudgetBytes) : budget_(budgetBytes) {}

    // A whole-text edit replaced `before`: one more undo step, and no redo.
    // Older undo steps go while the steps pass the budget.
    void Record(TextSnapshot before);
    // The document's own steps, taken out of it: newer than every undo step
    // here, and their redo steps come before any redo step here.
    void Append(ToolkitSteps steps);

    // The step that undo (redo) would take back, or null.
    const HistoryStep* NextUndo() const { return undo_.empty() ? nullptr : &undo_.back(); }
    const HistoryStep* NextRedo() const { return redo_.empty() ? nullptr : &redo_.back(); }
    // Takes the latest undo snapshot back; `current` becomes the next redo.
    TextSnapshot Undo(TextSnapshot current);
    // Takes the latest redo snapshot back; `current` becomes the next undo.
    TextSnapshot Redo(TextSnapshot current);
    // Moves the latest undo (redo) edit step to the other stack and returns it.
    TextEditStep UndoEdit() { return moveEdit(undo_, redo_); }
    TextEditStep RedoEdit() { return moveEdit(redo_, undo_); }
    // Takes the latest undo snapshot back without a redo: its edit did not
    // happen after all.
    TextSnapshot TakeLatest();
    // A new edit makes the redo steps meaningless.
    void ClearRedo();

    bool CanUndo() const { return !undo_.empty(); }
    bool CanRedo() const { return !redo_.empty(); }
    qsizetype UndoSteps() const { return static_cast<qsizetype>(undo_.size()); }
    qsizetype RedoSteps() const { return static_cast<qsizetype>(redo_.size()); }
    qsizetype HeldBytes() const { return held_; }

private:
    static qsizetype bytesOf(const HistoryStep& step);
    void push(std::deque<HistoryStep>& to, HistoryStep step);
    HistoryStep pop(std::deque<HistoryStep>& from);
    void keepWithinBudget();
    // Takes the latest snapshot of `from` back and keeps `current` in `to`.
    TextSnapshot takeBack(std::deque<HistoryStep>& from, std::deque<HistoryStep>& to, TextSnapshot current);
    TextEditStep moveEdit(std::deque<HistoryStep>& from, std::deque<HistoryStep>& to);

    std::deque<HistoryStep> undo_;
    std::deque<HistoryStep> redo_;
    qsizetype held_ = 0;
    qsizetype budget_;
};

// The history of one box, a member of it, and the host of the box's long
// edits (long_edit_host.h).
class BoxHistory : public QObject, public LongEditHost {
    Q_OBJECT

public:
    explicit BoxHistory(QPlainTextEdit& box);
    ~BoxHistory() override;

    // Whether a whole-text step would have to read a text long enough that
    // the caller reads it first in pieces (box_text_reading.h) and hands it
    // to BeginStep(): no edit of the history wrote the box's text as it is.
    bool ReadsLongText() const override;
    // Whether the box holds the text that the last whole-text edit or
    // restore wrote, unchanged since: the next step need not read it.
    bool KnowsBoxText() const { return written_.IsKnown(); }
    // Before a whole-text edit that replaces `replacedUnits` units of the box.
    // `current`: the box's text, if the caller has read it.
    void BeginStep(qsizetype replacedUnits, std::optional<TextSnapshot> current = std::nullopt) override;
    // After it, also when it was canceled: a canceled edit that had emptied
    // the box gets the text back (over several turns for a large text).
    void EndStep() override;
    // A whole-text edit or a restore has just written `text` as the box's
    // whole text: the next step takes it as the box's text, unless the box
    // changes first.
    void RememberWrittenText(QString text) override;
    // Moves the document's own steps into the history, the box's cursor
    // kept. Going over them moves every other cursor of the document: a
    // caller holding one takes the steps first.
    void TakeToolkitSteps() override;
    // The long edit (long_box_edit.h) under way on the box, or null.
    void SetRunningEdit(LongBoxEdit* edit) override;
    LongBoxEdit* RunningEdit() const;

    // Undo and redo as Ctrl+Z and Ctrl+Y do them, after taking the
    // document's own steps into the history. An edit step goes back at once;
    // a snapshot over several turns of the event loop, behind the busy
    // feedback, the box read-only meanwhile; so does the reading of a long
    // text that the snapshot replaces.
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
    const StepStack& Steps() const { return steps_; }

signals:
    // The box's document is about to be emptied for a whole-text step:
    // cursors into its text (the fault marks') must go first.
    void emptying();

private:
    enum class Kind { Undo, Redo, Recovery };
    TextSnapshot currentText() const;
    // Undoes or redoes the next edit step at once.
    void applyEdit(Kind kind);
    // Undo or redo: the toolkit's own step if there is one, else a snapshot.
    void step(Kind kind);
    // Swaps the box's text `current` for the latest undo or redo snapshot.
    void restoreSnapshot(Kind kind, TextSnapshot current, std::unique_ptr<BusyFeedback> feedback);
    void endReading(bool completed);
    // Puts `text` back as the box's text. `before`: the snapshots as they
    // were, for a Cancel. `feedback`: that of the reading before, if any.
    void restore(const QString& text, Kind kind, StepStack before,
                 std::unique_ptr<BusyFeedback> feedback = nullptr);
    void endRestore(bool done);

    // A whole-text edit under way, its snapshot already the latest undo step.
    struct PendingStep {
        bool emptiedFirst = false;
        bool undone = false;
        // The history without the step, for a Cancel.
        StepStack before;
    };

    QPlainTextEdit& box_;
    StepStack steps_;
    WrittenText written_;
    std::optional<PendingStep> pending_;
    StepStack beforeRestore_;
    TextSnapshot recovered_;
    Kind restoreKind_ = Kind::Undo;
    bool recoveryDue_ = false;
    // While a snapshot goes in: its edits end no redo.
    bool restoringText_ = false;
    // The reading of the box's text before an undo or redo.
    std::unique_ptr<BoxTextReading> reading_;
    Kind readingFor_ = Kind::Undo;
    QPointer<LongBoxEdit> runningEdit_;
};
