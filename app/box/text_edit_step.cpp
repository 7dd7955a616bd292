#include "text_edit_step.h"

#include <algorithm>
#include <optional>

#include <QObject>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "line_segments.h"

namespace {

// The box's text from document position `from` to `to`, segments joined.
QString TextBetween(QTextDocument& document, int from, int to) {
    QTextCursor range(&document);
    range.setPosition(from);
    range.setPosition(to, QTextCursor::KeepAnchor);
    return SelectedBoxText(range);
}

// The range that one or more contents changes of a document touched: from
// `from`, `oldUnits` before them became `newUnits`.
class ChangedRange {
public:
    void Add(int from, int removed, int added) {
        if (!touched_) {
            touched_ = true;
            from_ = from;
            oldUnits_ = removed;
            newUnits_ = added;
            return;
        }
        // Both in the positions of the text between the two changes.
        const int start = std::min(from_, from);
        const int endBefore = std::max(from_ + newUnits_, from + removed);
        oldUnits_ += (from_ - start) + (endBefore - (from_ + newUnits_));
        newUnits_ = endBefore - start + added - removed;
        from_ = start;
    }
    bool Touched() const { return touched_; }
    int From() const { return from_; }
    int OldUnits() const { return oldUnits_; }
    int NewUnits() const { return newUnits_; }

private:
    bool touched_ = false;
    int from_ = 0;
    int oldUnits_ = 0;
    int newUnits_ = 0;
};

// Runs the document's undo (or redo) and returns the range it changed.
ChangedRange Step(QTextDocument& document, bool undoing) {
    ChangedRange range;
    const QMetaObject::Connection watch = QObject::connect(
        &document, &QTextDocument::contentsChange,
        [&range](int from, int removed, int added) { range.Add(from, removed, added); });
    if (undoing) {
        document.undo();
    } else {
        document.redo();
    }
    QObject::disconnect(watch);
    return range;
}

// Goes over the next undo (redo) step and back, and reads it on the way.
// Null when the document has no such step: its counts of steps can be
// larger than the steps that undo finds.
std::optional<TextEditStep> ReadStep(QTextDocument& document, bool undoing) {
    const auto stepsLeft = [&] {
        return undoing ? document.availableUndoSteps() : document.availableRedoSteps();
    };
    const int stepsBefore = stepsLeft();
    if (stepsBefore == 0) return std::nullopt;
    const ChangedRange range = Step(document, undoing);
    if (stepsLeft() == stepsBefore) return std::nullopt;
    TextEditStep step;
    // A step that changed nothing the document tells of stays a step that
    // changes nothing, as undo in a plain editor finds it.
    if (!range.Touched()) {
        Step(document, !undoing);
        return step;
    }
    step.unit = UnitAtPosition(document, range.From());
    // Going over an undo step reaches the text before it, and back the text after.
    QString& reached = undoing ? step.before : step.after;
    QString& left = undoing ? step.after : step.before;
    reached = TextBetween(document, range.From(), range.From() + range.NewUnits());
    Step(document, !undoing);
    left = TextBetween(document, range.From(), range.From() + range.OldUnits());
    return step;
}

}  // namespace

int TextEditStep::Apply(QTextDocument& document, bool undoing) const {
    const QString& out = undoing ? after : before;
    const QString& in = undoing ? before : after;
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    cursor.setPosition(DocumentPositionOfUnit(document, unit));
    if (!out.isEmpty()) cursor.setPosition(DocumentPositionOfUnit(document, unit + out.size()), QTextCursor::KeepAnchor);
    InsertBoxText(cursor, in);
    cursor.endEditBlock();
    return cursor.position();
}

ToolkitSteps TakeToolkitSteps(QTextDocument& document) {
    ToolkitSteps steps;
    // Down from the current text to the oldest step, then back up.
    while (std::optional<TextEditStep> step = ReadStep(document, true)) {
        steps.undo.push_back(std::move(*step));
        Step(document, true);
    }
    std::reverse(steps.undo.begin(), steps.undo.end());
    for (std::size_t i = 0; i < steps.undo.size(); ++i) Step(document, false);
    // Up through the redo steps, then back down.
    while (std::optional<TextEditStep> step = ReadStep(document, false)) {
        steps.redo.push_back(std::move(*step));
        Step(document, false);
    }
    for (std::size_t i = 0; i < steps.redo.size(); ++i) Step(document, true);
    document.clearUndoRedoStacks();
    return steps;
}
