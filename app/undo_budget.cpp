#include "undo_budget.h"

#include <QTextDocument>
#include <QVariant>

namespace {

// Units of replaced text held by the undo history, kept on the document.
constexpr char kHeldUnitsProperty[] = "quillbeckUndoHeldUnits";

}  // namespace

qsizetype UndoHistoryUnits(const QTextDocument& document) {
    if (!document.isUndoAvailable() && !document.isRedoAvailable()) return 0;
    return document.property(kHeldUnitsProperty).toLongLong();
}

void MakeRoomInUndoHistory(QTextDocument& document, qsizetype replacedUnits) {
    // Typing and other small edits since the last whole-text step go
    // without counting.
    qsizetype held = UndoHistoryUnits(document);
    if (held + replacedUnits > kUndoBudgetUnits) {
        document.clearUndoRedoStacks();
        held = 0;
    }
    document.setProperty(kHeldUnitsProperty, QVariant::fromValue<qlonglong>(held + replacedUnits));
}
