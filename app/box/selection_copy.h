// A copy of a box's selection to the clipboard that reads the selection in
// pieces in timed turns of the event loop (timed_turns.h): a million lines take seconds to read,
// and the window keeps painting meanwhile, behind the busy cursor and, past
// half a second, a progress dialog whose Cancel leaves the clipboard as it
// was. Each piece goes to UTF-8 as it is read, so that the clipboard, set
// once at the end, serves other programs without converting the text then.
#pragma once

#include <memory>

#include <QObject>
#include <QByteArray>
#include <QString>
#include <QStringEncoder>
#include <QTextCursor>

#include "timed_turns.h"

class QPlainTextEdit;

class SelectionCopy : public QObject {
    Q_OBJECT

public:
    // A copy of the selection of `box`'s text cursor. The copy is a child of
    // the box and deletes itself once it has ended.
    explicit SelectionCopy(QPlainTextEdit& box, qsizetype pieceUnits = TimedTurns::kPieceUnits);
    ~SelectionCopy() override;

    // Reads the first turn's pieces now, behind the busy cursor for a large
    // selection, and the others from the event loop; ended() follows, within
    // Start() when the first turn read everything. The box is read-only
    // until then, so that the selection stays what it was.
    void Start();
    // As the dialog's Cancel: the clipboard stays as it was, and ended(false)
    // follows at once.
    void Cancel() { turns_.Cancel(); }

signals:
    void ended(bool completed);

private:
    bool readPiece();
    void endCopy(bool completed);

    QPlainTextEdit& box_;
    int next_;
    int end_;
    int start_;
    qsizetype pieceUnits_;
    QString text_;
    QStringEncoder encoder_{QStringEncoder::Utf8};  // keeps a surrogate pair cut by a piece's end
    QByteArray utf8_;
    bool holdsSurrogates_ = false;
    TimedTurns turns_;
};
