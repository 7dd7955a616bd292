// A copy of a box's selection to the clipboard that reads the selection in
// pieces over turns of the event loop: a million lines take seconds to read,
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
#include <QTimer>

class BusyFeedback;
class TTextBox;

class SelectionCopy : public QObject {
    Q_OBJECT

public:
    // Units read at a time: a few milliseconds of the toolkit's work.
    static constexpr qsizetype kPieceUnits = qsizetype{1} << 18;
    // How long one turn of the event loop goes on reading pieces.
    static constexpr int kTurnMs = 40;

    // A copy of the selection of `box`'s text cursor. The copy is a child of
    // the box and deletes itself once it has ended; while it runs, it is the
    // box's RunningCopy().
    SelectionCopy(TTextBox& box, qsizetype pieceUnits = kPieceUnits);
    ~SelectionCopy() override;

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

    TTextBox& box_;
    int next_;
    int end_;
    int start_;
    qsizetype pieceUnits_;
    QString text_;
    QStringEncoder encoder_{QStringEncoder::Utf8};  // keeps a surrogate pair cut by a piece's end
    QByteArray utf8_;
    bool holdsSurrogates_ = false;
    std::unique_ptr<BusyFeedback> feedback_;
    QTimer nextTurn_;
    bool wasReadOnly_ = false;
    bool running_ = false;
    bool ended_ = false;
};
