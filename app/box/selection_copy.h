// A copy of a box's selection to the clipboard that reads the selection in
// pieces over turns of the event loop: a million lines take seconds to read,
// and the window keeps painting meanwhile, behind the busy cursor and, past
// half a second, a progress dialog whose Cancel leaves the clipboard as it
// was. The clipboard is set once, at the end.
#pragma once

#include <memory>

#include <QObject>
#include <QString>
#include <QTextCursor>
#include <QTimer>

class BusyFeedback;
class QPlainTextEdit;

class SelectionCopy : public QObject {
    Q_OBJECT

public:
    // Units read at a time: a few milliseconds of the toolkit's work.
    static constexpr qsizetype kPieceUnits = qsizetype{1} << 18;
    // How long one turn of the event loop goes on reading pieces.
    static constexpr int kTurnMs = 40;

    // A copy of the selection of `box`'s text cursor. The copy is a child of
    // the box and deletes itself once it has ended.
    SelectionCopy(QPlainTextEdit& box, qsizetype pieceUnits = kPieceUnits);
    ~SelectionCopy() override;

    // The copy under way from `box`, or null.
    static SelectionCopy* RunningOn(const QPlainTextEdit& box);

    // Reads the first turn's pieces now, behind the busy cursor for a large
    // selection, and the others from the event loop; ended() follows, within
    // Start() when the first turn read everything. The box is read-only
    // until then, so that the selection stays what it was.
    void Start();
    // As the dialog's Cancel: the clipboard stays as it was, and ended(false)
    // follows at once.
    void Cancel();

signals:
    void ended(bool completed);

private:
    void readForOneTurn();
    void end(bool completed);

    QPlainTextEdit& box_;
    int next_;
    int end_;
    int start_;
    qsizetype pieceUnits_;
    QString text_;
    std::unique_ptr<BusyFeedback> feedback_;
    QTimer nextTurn_;
    bool wasReadOnly_ = false;
    bool running_ = false;
    bool ended_ = false;
};
