// A long edit of one box: a range of its text replaced (or text inserted) as
// one undo step, piece by piece in timed turns of the event loop
// (timed_turns.h), behind the busy cursor and, past half a second, a progress
// dialog whose Cancel leaves the box as it was. A paste, the result of an Encode or Decode, a dropped file
// and the double-click's clear all go through it.
#pragma once

#include <memory>
#include <optional>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTextCursor>

#include "timed_turns.h"

class BoxTextReading;
class BusyFeedback;
class LongEditHost;
class QPlainTextEdit;
class TextSnapshot;
class TextReplacement;

class LongBoxEdit : public QObject {
    Q_OBJECT

public:
    // Edits that insert or remove at least this many units show the busy
    // cursor before their first piece; smaller ones are done in a few
    // milliseconds, within Start().
    static constexpr qsizetype kFeedbackUnits = qsizetype{1} << 18;

    // Whether the edit is a step of the box's undo history (box_history.h),
    // or that history putting one of its own texts back.
    enum class Step { Recorded, Restoring };

    // An edit of `box` that replaces the selection of `range` (or inserts at
    // its position) with `text`. `host`: the box's history, which records the
    // edit and knows it runs. `busyLabel`: the dialog's text, e.g.
    // "正在粘贴…". The edit is a child of the box and deletes itself once it
    // has ended.
    LongBoxEdit(QPlainTextEdit& box, LongEditHost& host, const QTextCursor& range, QString text,
                QString busyLabel, Step step = Step::Recorded);
    ~LongBoxEdit() override;

    // Writes the first pieces now and the others from the event loop; ended()
    // follows, within Start() when the first turn wrote everything. The box
    // is read-only until then, so that typing can't land between two pieces.
    // A recorded step whose history must read a long text first
    // (BoxHistory::ReadsLongText()) reads it in pieces the same way before
    // anything changes; a Cancel then leaves the box and history untouched.
    // `feedback`, if given, is the feedback of work that led to this edit
    // (a conversion), kept on screen, its bar going on from `progressDone`.
    void Start(std::unique_ptr<BusyFeedback> feedback = nullptr, double progressDone = 0);

    // The box's text as it is, read by the caller while the box was
    // read-only: the history's step takes it instead of reading the box.
    // Before Start().
    void SetBoxText(TextSnapshot current);

    // As the dialog's Cancel: takes back what was written, and ended(false)
    // follows at once. Does nothing once the edit has ended.
    void Cancel();

    // Just after the text written so far.
    QTextCursor EndCursor() const;

signals:
    // `completed`: the whole text went in; otherwise the edit was canceled
    // and the box holds its text from before Start() again.
    void ended(bool completed);

private:
    // Reads the box's text in pieces for the history, before the step begins.
    void readFirst();
    // Begins the history's step with the box's text, if read, and writes.
    void writeText(std::optional<TextSnapshot> current);
    void endEdit(bool completed);

    QPlainTextEdit& box_;
    LongEditHost& host_;
    Step step_;
    QTextCursor range_;
    QString text_;
    qsizetype replacedUnits_;
    qsizetype changedUnits_;
    // Whether the edit replaces the box's whole text: the history then knows
    // the text afterwards without reading it.
    bool wholeText_;
    QString busyLabel_;
    std::unique_ptr<BoxTextReading> reading_;
    std::unique_ptr<TextSnapshot> boxText_;
    std::unique_ptr<TextReplacement> replacement_;
    // The feedback between the reading and the writing, which take it in
    // turn; null while one of them holds it.
    std::unique_ptr<BusyFeedback> feedback_;
    double progressDone_ = 0;
    // The box, from Start() to the end: also between the reading and the
    // writing, when the history's step may run the event loop.
    KeptReadOnly readOnly_;
    bool running_ = false;
    bool ended_ = false;
};
