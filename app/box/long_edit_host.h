// What a long edit (long_box_edit.h) needs of the box it edits beyond the
// widget: the history that records it as a whole-text step, and a place that
// knows it runs. The box's history (box_history.h) is that host; the edit
// knows nothing else of the box.
#pragma once

#include <optional>

#include <QString>

#include "text_snapshot.h"

class LongBoxEdit;

class LongEditHost {
public:
    // Moves the document's own steps into the history. Going over them moves
    // every cursor of the document but the box's: a caller holding one takes
    // the steps first.
    virtual void TakeToolkitSteps() = 0;
    // Whether a whole-text step would have to read a text long enough that
    // the caller reads it first in pieces (box_text_reading.h) and hands it
    // to BeginStep().
    virtual bool ReadsLongText() const = 0;
    // Before a whole-text edit that replaces `replacedUnits` units of the
    // box. `current`: the box's text, if the caller has read it.
    virtual void BeginStep(qsizetype replacedUnits, std::optional<TextSnapshot> current = std::nullopt) = 0;
    // After it, also when it was canceled.
    virtual void EndStep() = 0;
    // The edit has just written `text` as the box's whole text.
    virtual void RememberWrittenText(QString text) = 0;
    // The edit under way on the box, or null once it has ended.
    virtual void SetRunningEdit(LongBoxEdit* edit) = 0;

protected:
    ~LongEditHost() = default;
};
