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
#include <optional>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringView>

class QTextDocument;
class QPlainTextEdit;

// Bytes of snapshots that a box's history may hold, undo and redo together.
inline constexpr qsizetype kHistoryBudgetBytes = qsizetype{1} << 26;

// A box's whole text, one byte a unit when every unit is below U+0100 (as in
// every Encode result), UTF-16 otherwise.
class TextSnapshot {
public:
    TextSnapshot() = default;
    // The box's text, lines ended by LF as the box reads them, read
    // paragraph by paragraph with the segments of a long line joined again:
    // no UTF-16 copy of the whole text is made.
    static TextSnapshot OfDocument(const QTextDocument& document);

    QString Text() const;
    qsizetype Bytes() const;
    // Whether the text is held one byte a unit.
    bool IsCompact() const { return compact_; }

private:
    void reserve(qsizetype units);
    void append(QStringView units);
    QByteArray latin1_;
    QString utf16_;
    bool compact_ = true;
};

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

    std::deque<TextSnapshot> undo_;
    std::deque<TextSnapshot> redo_;
    qsizetype budget_;
};

// The history of one box, kept as a child of it.
class BoxHistory : public QObject {
    Q_OBJECT

public:
    static BoxHistory& Of(QPlainTextEdit& box);

    // Before a whole-text edit that replaces `replacedUnits` units of the box.
    void BeginStep(qsizetype replacedUnits);
    // After it, also when it was canceled: a canceled edit that had emptied
    // the box gets the text back (over several turns for a large text).
    void EndStep();

    // Undo and redo as Ctrl+Z and Ctrl+Y do them: the toolkit's own steps
    // first, then the snapshots. A snapshot goes back over several turns of
    // the event loop, behind the busy feedback, the box read-only meanwhile.
    void Undo();
    void Redo();
    bool CanUndo() const;
    bool CanRedo() const;

    // Whether a snapshot is going back into the box.
    bool IsRestoring() const { return restoringText_ || recoveryDue_; }
    const SnapshotStack& Snapshots() const { return snapshots_; }

private:
    explicit BoxHistory(QPlainTextEdit& box);

    enum class Kind { Undo, Redo, Recovery };
    TextSnapshot currentText() const;
    // Puts `text` back as the box's text. `before`: the snapshots as they
    // were, for a Cancel.
    void restore(const QString& text, Kind kind, SnapshotStack before);
    void endRestore(bool done);

    // A whole-text edit under way, its snapshot already the latest undo step.
    struct PendingStep {
        bool emptiedFirst = false;
        bool undone = false;
    };

    QPlainTextEdit& box_;
    SnapshotStack snapshots_;
    std::optional<PendingStep> pending_;
    SnapshotStack beforeRestore_;
    TextSnapshot recovered_;
    Kind restoreKind_ = Kind::Undo;
    bool recoveryDue_ = false;
    // While a snapshot goes in: its edits end no redo.
    bool restoringText_ = false;
};

// The calls around a whole-text edit of `box`; `releaseMemory` after a large
// one hands the freed memory back to the system.
void BeginWholeTextStep(QPlainTextEdit& box, qsizetype replacedUnits);
void EndWholeTextStep(QPlainTextEdit& box, bool releaseMemory);
