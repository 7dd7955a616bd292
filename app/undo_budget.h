// A memory budget for a box's undo history.
//
// Every conversion, large paste and clear is one undo step that holds the
// whole text it replaced; without a limit, each Encode of a million lines
// kept the previous result for good. The most recent such step is always
// undoable; older steps go once keeping them would pass the budget.
#pragma once

#include <QtGlobal>

class QTextDocument;

// Units of replaced text that a box's undo history may hold: 64 MB of UTF-16.
inline constexpr qsizetype kUndoBudgetUnits = qsizetype{1} << 25;

// Called before a step that replaces `replacedUnits` units of the document in
// one edit. Drops the document's undo and redo history first when the text
// that the history holds and this step's would together pass the budget.
void MakeRoomInUndoHistory(QTextDocument& document, qsizetype replacedUnits);

// Units of replaced text that the document's undo history holds, as counted
// by MakeRoomInUndoHistory(): what an undo may have to put back.
qsizetype UndoHistoryUnits(const QTextDocument& document);
