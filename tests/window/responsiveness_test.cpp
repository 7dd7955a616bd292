// The window never freezes for long without saying so: with a million lines,
// a paste, Encode, a copy, the double-click's clear, its undo and redo and
// Decode each leave no stretch longer than half a second in which the
// window's thread answered nothing and no busy cursor showed, and all but
// Encode and Decode, which read the source box in one step, answer within
// half a second throughout: also when the box was typed into since its text
// was written, so that its text is read in pieces before the step. A watcher
// thread times a heartbeat timer of the window's thread, as a user's clicks
// would be answered.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QList>
#include <QStringList>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include "window/Unit1.h"
#include "window/application.h"
#include "box_lines.h"
#include "box/busy_feedback.h"
#include "box/line_segments.h"

namespace {

using Clock = std::chrono::steady_clock;

std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// Measures how long the window's thread goes without answering while no busy
// cursor shows. The heartbeat runs on the window's thread; the watcher thread
// samples the time since its last beat and whether a busy cursor shows.
class StallWatcher {
public:
    // A user takes a pause this long without the busy cursor for a freeze.
    static constexpr std::int64_t kLongestSilentNs = 500'000'000;

    StallWatcher() {
        heartbeat_.setTimerType(Qt::PreciseTimer);
        heartbeat_.setInterval(5);
        heartbeat_.callOnTimeout([this] { beat(); });
        beat();
        heartbeat_.start();
        watcher_ = std::thread([this] { watch(); });
    }
    ~StallWatcher() {
        stop_ = true;
        watcher_.join();
    }

    // Starts the figures of the next step afresh.
    void Reset() {
        beat();
        longestSilentNs_ = 0;
        longestGapNs_ = 0;
    }
    // The longest time without an answer and without the busy cursor.
    double LongestSilentSeconds() const { return longestSilentNs_.load() / 1e9; }
    // The longest time without an answer, busy cursor or not.
    double LongestGapSeconds() const { return longestGapNs_.load() / 1e9; }
    // Beats at which the toolkit's override cursor and the program's own
    // account of its busy cursors disagreed: the watcher would be misled.
    int Mismatches() const { return mismatches_; }

private:
    void beat() {
        const QCursor* shown = QApplication::overrideCursor();
        const bool busy = shown != nullptr && shown->shape() == Qt::BusyCursor;
        if (busy != IsBusyCursorShowing()) ++mismatches_;
        lastBeatNs_ = NowNs();
    }

    void watch() {
        std::int64_t busySeenNs = 0;
        while (!stop_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            const std::int64_t now = NowNs();
            if (IsBusyCursorShowing()) busySeenNs = now;
            const std::int64_t gap = now - lastBeatNs_.load();
            const std::int64_t silent = now - std::max(lastBeatNs_.load(), busySeenNs);
            if (gap > longestGapNs_) longestGapNs_ = gap;
            if (silent > longestSilentNs_) longestSilentNs_ = silent;
        }
    }

    QTimer heartbeat_;
    std::thread watcher_;
    std::atomic<bool> stop_{false};
    std::atomic<std::int64_t> lastBeatNs_{0};
    std::atomic<std::int64_t> longestSilentNs_{0};
    std::atomic<std::int64_t> longestGapNs_{0};
    int mismatches_ = 0;
};

// The time limits hold unless QUILLBECK_TIMING_LIMITS=0, which
// scripts/stress-tests.sh sets while it loads the processor on purpose; the
// figures are printed and everything else is checked either way.
bool TimingLimitsApply() {
    return qEnvironmentVariable("QUILLBECK_TIMING_LIMITS") != QStringLiteral("0");
}

// What the user does, in this order, each on the text the one before left.
enum class Action { Paste, TypeInSource, Encode, CopyResult, ClearByDoubleClick, UndoInSource, RedoInSource, Decode };

// Whether the action goes in pieces from its first moment, so that the
// window answers throughout, busy cursor or not. Encode and Decode read the
// source box in one step before their worker starts. The whole-text steps
// take the box's text as it was written, or read it in pieces, and then
// empty the box at once (which frees the document's memory) in a tenth of a
// second or two.
bool AnswersThroughout(Action action) {
    return action != Action::Encode && action != Action::Decode;
}

const char* NameOf(Action action) {
    switch (action) {
        case Action::Paste: return "paste";
        case Action::TypeInSource: return "x typed at the end";
        case Action::Encode: return "Encode";
        case Action::CopyResult: return "Ctrl+C of the result";
        case Action::ClearByDoubleClick: return "double-click clear";
        case Action::UndoInSource: return "Ctrl+Z in the upper box";
        case Action::RedoInSource: return "Ctrl+Y in the upper box";
        case Action::Decode: return "Decode";
    }
    return "";
}

// Lines of a few kinds of unit that Decode gives back as they were, numbered
// so that no two are alike.
QString NumberedLines(int count) {
    QString text;
    text.reserve(qsizetype{count} * 16);
    for (int i = 0; i < count; ++i) text += QStringLiteral("行 %1 a\u00E9\n").arg(i);
    return text;
}

// What the upper box should hold: whole-text edits with undo and redo, and
// typing as the toolkit's own steps, which a whole-text edit takes into its
// snapshot and which an undo of a snapshot first redoes.
struct SourceModel {
    QString text;
    QStringList undo;
    QStringList redo;
    QStringList typed;
    QStringList typingUndone;

    void Edit(const QString& next) {
        undo.append(text);
        redo.clear();
        typed.clear();
        typingUndone.clear();
        text = next;
    }
    void Type(const QString& units) {
        typed.append(units);
        typingUndone.clear();
        redo.clear();
        text += units;
    }
    void Undo() {
        if (!typed.isEmpty()) {
            text.chop(typed.last().size());
            typingUndone.prepend(typed.takeLast());
            return;
        }
        text += typingUndone.join(QString());
        typingUndone.clear();
        redo.append(text);
        text = undo.takeLast();
    }
    void Redo() {
        undo.append(text);
        text = redo.takeLast();
    }
};

}  // namespace

Q_DECLARE_METATYPE(Action)

class ResponsivenessTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void noSilentFreeze_data();
    void noSilentFreeze();

private:
    bool waitUntilIdle() const;
    void act(Action action);
    std::unique_ptr<TForm1> form_;
};

void ResponsivenessTest::init() {
    form_ = std::make_unique<TForm1>();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
}

void ResponsivenessTest::cleanup() {
    form_.reset();
    QTest::qWait(1);
}

bool ResponsivenessTest::waitUntilIdle() const {
    return QTest::qWaitFor([this] { return !form_->IsBusy(); }, 120000);
}

void ResponsivenessTest::act(Action action) {
    switch (action) {
        case Action::Paste:
            form_->Memo1->setFocus();
            QTest::keyClick(form_->Memo1, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(form_->Memo1, Qt::Key_V, Qt::ControlModifier);
            break;
        case Action::TypeInSource:
            form_->Memo1->setFocus();
            QTest::keyClick(form_->Memo1, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClick(form_->Memo1, Qt::Key_X);
            break;
        case Action::Encode: QTest::mouseClick(form_->Button3, Qt::LeftButton); break;
        case Action::CopyResult:
            form_->Memo2->setFocus();
            QTest::keyClick(form_->Memo2, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(form_->Memo2, Qt::Key_C, Qt::ControlModifier);
            break;
        case Action::ClearByDoubleClick:
            QTest::mouseDClick(form_->Memo1->viewport(), Qt::LeftButton, {}, QPoint(10, 5));
            break;
        case Action::UndoInSource: QTest::keyClick(form_->Memo1, Qt::Key_Z, Qt::ControlModifier); break;
        case Action::RedoInSource: QTest::keyClick(form_->Memo1, Qt::Key_Y, Qt::ControlModifier); break;
        case Action::Decode: QTest::mouseClick(form_->Button6, Qt::LeftButton); break;
    }
}

void ResponsivenessTest::noSilentFreeze_data() {
    QTest::addColumn<int>("lines");
    // The last paste puts the copied result in place of the decoded lines:
    // the old text goes too.
    const QList<Action> actions{Action::Paste,        Action::Encode,       Action::CopyResult,
                                Action::ClearByDoubleClick, Action::UndoInSource, Action::RedoInSource,
                                Action::Decode,       Action::Paste};
    QTest::addColumn<QList<Action>>("actions");
    QTest::newRow("1,000 lines") << 1000 << actions;
    QTest::newRow("1,000,000 lines") << 1000000 << actions;
    // The box's text then is no longer the one written: each whole-text step
    // reads it first. The last Ctrl+Z redoes the typing the one before undid.
    const QList<Action> typedInto{Action::Paste,        Action::TypeInSource, Action::ClearByDoubleClick,
                                  Action::UndoInSource, Action::TypeInSource, Action::Paste,
                                  Action::TypeInSource, Action::UndoInSource, Action::UndoInSource};
    QTest::newRow("1,000,000 lines, typed into before each step") << 1000000 << typedInto;
}

void ResponsivenessTest::noSilentFreeze() {
    QFETCH(int, lines);
    QFETCH(QList<Action>, actions);
    const QString text = NumberedLines(lines);
    QGuiApplication::clipboard()->setText(text);
    SourceModel source;
    // The upper box's text at the last Encode, which Decode gives back.
    QString encodedSource;
    StallWatcher watcher;
    for (const Action action : actions) {
        const QString pasted = QGuiApplication::clipboard()->text();
        watcher.Reset();
        const auto started = Clock::now();
        act(action);
        QVERIFY2(waitUntilIdle(), NameOf(action));
        const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
        qInfo("%s: %.2f s in all, longest wait without an answer %.3f s, without one or the busy cursor %.3f s",
              NameOf(action), seconds, watcher.LongestGapSeconds(), watcher.LongestSilentSeconds());
        QVERIFY2(!TimingLimitsApply() || watcher.LongestSilentSeconds() * 1e9 < StallWatcher::kLongestSilentNs,
                 qPrintable(QStringLiteral("%1 froze the window for %2 s with no busy cursor")
                                .arg(QLatin1String(NameOf(action)))
                                .arg(watcher.LongestSilentSeconds())));
        if (TimingLimitsApply() && AnswersThroughout(action)) {
            // The progress dialog and its Cancel can come up.
            QVERIFY2(watcher.LongestGapSeconds() * 1e9 < StallWatcher::kLongestSilentNs,
                     qPrintable(QStringLiteral("%1 left the window without an answer for %2 s")
                                    .arg(QLatin1String(NameOf(action)))
                                    .arg(watcher.LongestGapSeconds())));
        }

        // Each action did its work, so that the next one meets what a user
        // would.
        switch (action) {
            case Action::Paste: source.Edit(pasted); break;
            case Action::TypeInSource: source.Type(QStringLiteral("x")); break;
            case Action::ClearByDoubleClick: source.Edit(QString()); break;
            case Action::UndoInSource: source.Undo(); break;
            case Action::RedoInSource: source.Redo(); break;
            case Action::Decode: source.Edit(encodedSource); break;
            case Action::Encode:
                encodedSource = source.text;
                QCOMPARE(form_->Memo2->document()->blockCount(), source.text.count(u'\n') + 1);
                break;
            case Action::CopyResult:
                QCOMPARE(QGuiApplication::clipboard()->text(),
                         BoxRawText(*form_->Memo2->document()).replace(QChar::ParagraphSeparator, u'\n'));
                break;
        }
        QCOMPARE(BoxRawText(*form_->Memo1->document()), QString(source.text).replace(u'\n', QChar::ParagraphSeparator));
    }
    QCOMPARE(watcher.Mismatches(), 0);
}

int main(int argc, char* argv[]) {
    TApplication app(argc, argv);
    ResponsivenessTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "responsiveness_test.moc"
