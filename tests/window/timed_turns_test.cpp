// The helper that runs long work in timed turns: the read-only state it
// gives back, when its busy feedback shows, and how Cancel stops it, whoever
// first showed the feedback.
#include <memory>

#include <QApplication>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include "box/busy_feedback.h"
#include "box/timed_turns.h"

class TimedTurnsTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void readOnlyStateComesBack_data();
    void readOnlyStateComesBack();
    void feedbackShowsWhenTheWorkTakesLong_data();
    void feedbackShowsWhenTheWorkTakesLong();
    void handedOnFeedbackCancelsTheWorkHoldingIt();
};

namespace {

// Work of `pieces` pieces, counting the pieces done.
struct CountedWork {
    int pieces;
    int done = 0;
    std::function<bool()> Piece() {
        return [this] { return ++done >= pieces; };
    }
};

// More pieces than a turn of the event loop gets through.
constexpr int kEndless = 1 << 30;

}  // namespace

void TimedTurnsTest::cleanup() {
    // The feedback of a test leaves no cursor behind for the next.
    QVERIFY(!QApplication::overrideCursor());
}

void TimedTurnsTest::readOnlyStateComesBack_data() {
    QTest::addColumn<bool>("readOnlyBefore");
    QTest::addColumn<int>("pieces");
    QTest::addColumn<bool>("cancel");
    QTest::newRow("editable, done in the first turn") << false << 1 << false;
    QTest::newRow("read-only, done in the first turn") << true << 1 << false;
    QTest::newRow("editable, canceled") << false << kEndless << true;
    QTest::newRow("read-only, canceled") << true << kEndless << true;
    QTest::newRow("editable, done over several turns") << false << 3 << false;
}

// Read-only from Start() to the end, each box given back the state it had,
// the one the work kept twice included; ended() once, saying how it ended.
void TimedTurnsTest::readOnlyStateComesBack() {
    QFETCH(bool, readOnlyBefore);
    QFETCH(int, pieces);
    QFETCH(bool, cancel);
    QPlainTextEdit box;
    QPlainTextEdit other;
    box.setReadOnly(readOnlyBefore);
    CountedWork work{pieces};
    // Each piece but the last takes a whole turn, so that three take three.
    TimedTurns turns([&] {
        const bool done = work.Piece()();
        if (!done && pieces < kEndless) QTest::qSleep(TimedTurns::kTurnMs);
        return done;
    });
    turns.KeepReadOnly(box);
    turns.KeepReadOnly(box);
    turns.KeepReadOnly(other);
    QSignalSpy ended(&turns, &TimedTurns::ended);
    QVERIFY(!box.isReadOnly() || readOnlyBefore);
    turns.Start();
    if (cancel) {
        QVERIFY(turns.IsRunning());
        QVERIFY(box.isReadOnly());
        QVERIFY(other.isReadOnly());
        const int doneBefore = work.done;
        turns.Cancel();
        // No piece after a Cancel, nor a second end.
        QTest::qWait(2 * TimedTurns::kTurnMs);
        QCOMPARE(work.done, doneBefore);
        turns.Cancel();
    } else if (pieces > 1) {
        QVERIFY(box.isReadOnly());
        QVERIFY(ended.wait(60000));
    }
    QCOMPARE(ended.size(), 1);
    QCOMPARE(ended.front().front().toBool(), !cancel);
    QVERIFY(!turns.IsRunning());
    QCOMPARE(box.isReadOnly(), readOnlyBefore);
    QVERIFY(!other.isReadOnly());
    if (!cancel) QCOMPARE(work.done, pieces);
    // Ended work does not start again.
    turns.Start();
    QCOMPARE(ended.size(), 1);
}

void TimedTurnsTest::feedbackShowsWhenTheWorkTakesLong_data() {
    QTest::addColumn<bool>("atStart");
    QTest::addColumn<int>("pieces");
    QTest::addColumn<bool>("busyAtFirstPiece");
    QTest::addColumn<bool>("busyAfterStart");
    QTest::newRow("at start, done at once") << true << 1 << true << false;
    QTest::newRow("at start, long") << true << kEndless << true << true;
    QTest::newRow("if long, done at once") << false << 1 << false << false;
    QTest::newRow("if long, long") << false << kEndless << false << true;
}

// The busy cursor from the first piece when asked for at start; otherwise
// only once the first turn has left work to do. It goes with the work.
void TimedTurnsTest::feedbackShowsWhenTheWorkTakesLong() {
    QFETCH(bool, atStart);
    QFETCH(int, pieces);
    QFETCH(bool, busyAtFirstPiece);
    QFETCH(bool, busyAfterStart);
    QWidget window;
    CountedWork work{pieces};
    std::optional<bool> busyAtFirst;
    TimedTurns turns([&] {
        if (!busyAtFirst) busyAtFirst = QApplication::overrideCursor() != nullptr;
        return work.Piece()();
    });
    turns.ShowFeedback(window, QStringLiteral("正在复制…"), atStart);
    turns.Start();
    QCOMPARE(*busyAtFirst, busyAtFirstPiece);
    QCOMPARE(QApplication::overrideCursor() != nullptr, busyAfterStart);
    turns.Cancel();
    QVERIFY(!QApplication::overrideCursor());
}

// Feedback taken from one work and handed to the next stays on screen; its
// Cancel now stops the work that holds it, and not the one before.
void TimedTurnsTest::handedOnFeedbackCancelsTheWorkHoldingIt() {
    QWidget window;
    CountedWork firstWork{1};
    TimedTurns first(firstWork.Piece());
    first.ShowFeedback(window, QStringLiteral("正在撤销…"), true);
    CountedWork secondWork{kEndless};
    TimedTurns second(secondWork.Piece());
    QSignalSpy secondEnded(&second, &TimedTurns::ended);
    BusyFeedback* handedOn = nullptr;
    connect(&first, &TimedTurns::ended, &second, [&](bool completed) {
        QVERIFY(completed);
        std::unique_ptr<BusyFeedback> feedback = first.TakeFeedback();
        handedOn = feedback.get();
        second.ContinueFeedback(std::move(feedback));
        second.Start();
    });
    QSignalSpy firstEnded(&first, &TimedTurns::ended);
    first.Start();
    QCOMPARE(firstEnded.size(), 1);
    QVERIFY(handedOn != nullptr);
    QVERIFY(second.IsRunning());
    QVERIFY(QApplication::overrideCursor());
    emit handedOn->canceled();
    QCOMPARE(secondEnded.size(), 1);
    QCOMPARE(secondEnded.front().front().toBool(), false);
    QCOMPARE(firstEnded.size(), 1);
    QVERIFY(!QApplication::overrideCursor());
}

QTEST_MAIN(TimedTurnsTest)

#include "timed_turns_test.moc"
