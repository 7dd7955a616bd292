#include "undo_budget.h"

#include <QTextDocument>
#include <QVariant>

namespace {

// Units of replaced text held by the undo history, kept on the document.
constexpr char kHeldUnitsProperty[] = "quillbeckUndoHeldUnits";

}  // namespace

void MakeRoomInUndoHistory(QTextDocument& document, qsizetype replacedUnits) {
    qsizetype held = document.property(kHeldUnitsProperty).toLongLong();
    // Typing and other small edits since the last whole-text step went
    // without counting; an empty history holds nothing, whatever was counted.
    if (!document.isUndoAvailable() && !document.isRedoAvailable()) held = 0;
    if (held + replacedUnits > kUndoBudgetUnits) {
        document.clearUndoRedoStacks();
        held = 0;
    }
    document.setProperty(kHeldUnitsProperty, QVariant::fromValue<qlonglong>(held + replacedUnits));
}
