// One edit of a box's text kept as the units it changed: the step in which
// typing, a small paste or a small removal lives in the box's history
// (box_history.h), beside the whole-text snapshots.
#pragma once

#include <vector>

#include <QString>

class QTextDocument;

// At unit `unit` of the box's text, `before` became `after`. Units of the
// text, not positions of the document: a long line's segments may lie
// elsewhere once a snapshot of the text has gone back in, and the joins
// between them are no units. Line breaks are LF.
struct TextEditStep {
    qsizetype unit = 0;
    QString before;
    QString after;

    // Puts `before` back in place of `after` (undoing) or `after` in place of
    // `before`, keeping long lines in segments. Returns the document position
    // after the text put in, where the toolkit leaves the cursor after its
    // own undo and redo.
    int Apply(QTextDocument& document, bool undoing) const;
    qsizetype Bytes() const { return (before.size() + after.size()) * qsizetype{sizeof(QChar)}; }
};

// The toolkit's undo and redo steps of a document, taken out of it.
struct ToolkitSteps {
    // Oldest first; the last is the one undo takes back first.
    std::vector<TextEditStep> undo;
    // The next to redo first.
    std::vector<TextEditStep> redo;
};

// Takes the document's own undo and redo steps out of it as edit steps, with
// the document's text and the stacks' order as they were, and empties its
// stacks. Each step is read by going over it and back once. The box's cursor
// is the caller's to keep.
ToolkitSteps TakeToolkitSteps(QTextDocument& document);
