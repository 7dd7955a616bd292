// Long work on a box done in timed turns of the event loop, so that the
// window keeps painting and answering: each turn does pieces of the work for
// up to kTurnMs, then lets the event loop run. The work's boxes stay
// read-only until it has ended and then get their state back; its feedback
// (the busy cursor at once, a progress dialog with Cancel past half a second,
// busy_feedback.h) goes with it, and the dialog's Cancel stops it. A paste, a
// replacement, the reading of a box's text, a copy and the restore of a
// snapshot all run this way.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class BusyFeedback;
class QPlainTextEdit;
class QWidget;

// Boxes made read-only for a while, so that no typing or drop lands in the
// middle of work on them; each gets back the state it had before.
class KeptReadOnly {
public:
    // Makes `box` read-only now.
    void Keep(QPlainTextEdit& box);
    // Gives each box kept its state from before Keep(); then holds none.
    // A box deleted meanwhile is skipped.
    void Restore();

private:
    std::vector<std::pair<QPointer<QPlainTextEdit>, bool>> boxes_;
};

class TimedTurns : public QObject {
    Q_OBJECT

public:
    // Units of a box's text handled in one piece: a few milliseconds of the
    // toolkit's work.
    static constexpr qsizetype kPieceUnits = qsizetype{1} << 18;
    // How long one turn of the event loop goes on doing pieces before the
    // window gets to paint and take input again.
    static constexpr int kTurnMs = 40;

    // `piece` does the next piece of the work and returns whether the whole
    // work is done. It is called at least once, from Start(). `afterTurn`,
    // if given, follows the last piece of each turn.
    explicit TimedTurns(std::function<bool()> piece, std::function<void()> afterTurn = {},
                        QObject* parent = nullptr);
    // Touches no box: the work's owner, a child of the box, may go with it.
    ~TimedTurns() override;

    // Before Start(): `box` is read-only from Start() until the work ends.
    void KeepReadOnly(QPlainTextEdit& box);
    // Before Start(): the busy feedback over `window`, labelled `label`
    // (e.g. "正在复制…"), shown from Start() when `atStart`, or else only
    // when the first turn did not finish the work.
    void ShowFeedback(QWidget& window, QString label, bool atStart);
    // The feedback of work that led to this one, kept on screen; its Cancel
    // now stops this work.
    void ContinueFeedback(std::unique_ptr<BusyFeedback> feedback);
    // Hands the feedback over to work that follows, e.g. from within
    // ended(); otherwise it goes once ended() has been handled.
    std::unique_ptr<BusyFeedback> TakeFeedback();
    // Puts the progress bar at `done`, from 0 to 1, if there is one.
    void SetProgress(double done);

    // Does the first turn now and the others from the event loop; ended()
    // follows, within Start() when the first turn did everything.
    void Start();
    // As the dialog's Cancel: stops, and ended(false) follows at once. Does
    // nothing unless the work runs.
    void Cancel();
    bool IsRunning() const { return running_; }

signals:
    // After each turn that left work to do; a receiver may Cancel().
    void turnEnded();
    // `completed`: the piece said the work was done; otherwise canceled.
    // The boxes are given back their state before this comes.
    void ended(bool completed);

private:
    void doOneTurn();
    void adopt(std::unique_ptr<BusyFeedback> feedback);
    void showFeedback();
    void endWork(bool completed);

    std::function<bool()> piece_;
    std::function<void()> afterTurn_;
    KeptReadOnly readOnly_;
    std::vector<QPointer<QPlainTextEdit>> boxesToKeep_;
    std::unique_ptr<BusyFeedback> feedback_;
    QPointer<QWidget> feedbackWindow_;
    QString feedbackLabel_;
    bool feedbackAtStart_ = false;
    QTimer nextTurn_;
    bool running_ = false;
    bool ended_ = false;
};
