// The text that a whole-text edit wrote into a box, kept as the snapshot that
// the box's next whole-text step records, for as long as nothing else has
// changed the box: that step then need not read the box, which takes most of
// a second for a million lines. The snapshot is made (line breaks as the box
// reads them, one byte a unit where every unit fits) on a worker thread.
#pragma once

#include <QFuture>
#include <QObject>
#include <QString>

#include "text_snapshot.h"

class QTextDocument;

class WrittenText : public QObject {
    Q_OBJECT

public:
    // Forgets the text at any change of `document`'s contents.
    explicit WrittenText(const QTextDocument& document, QObject* parent = nullptr);

    // `text` has just been written as the document's whole text.
    void Remember(QString text);
    // Whether the document's text is known, as written and not changed since.
    bool IsKnown() const { return compacting_.isValid(); }
    // The snapshot of the document's text, waiting for the worker if it is
    // still making it. Only while IsKnown().
    TextSnapshot Snapshot() const;

private:
    QFuture<TextSnapshot> compacting_;
};
