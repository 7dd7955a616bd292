// A box's whole text kept apart from the box, for its undo history
// (box_history.h).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

class QTextDocument;

// A box's text up to this many units is read from one copy of the whole,
// the fastest read (2 ms for the 2.9 million units of 100,000 lines, where
// pieces took 30 ms); a longer one in pieces, which also lets the event loop
// run between them (box_text_reading.h).
inline constexpr qsizetype kReadAtOnceUnits = qsizetype{1} << 22;

// A box's whole text, one byte a unit when every unit is below U+0100 (as in
// every Encode result), UTF-16 otherwise.
class TextSnapshot {
public:
    TextSnapshot() = default;
    // The box's text, lines ended by LF as the box reads them, with the
    // segments of a long line joined again. A text longer than
    // kReadAtOnceUnits is read in pieces: no UTF-16 copy of it is made.
    static TextSnapshot OfDocument(const QTextDocument& document);
    // What OfDocument() reads after `written` went into an empty box through
    // InsertBoxText(): each line break it takes (CR LF, CR, U+2029, U+FDD0,
    // U+FDD1) read back as LF. Shares the units of `written` when they are
    // kept two bytes a unit. Safe on any thread.
    static TextSnapshot OfWrittenText(QString written);

    // Appends the text of `document` from position `from` to `to`, as
    // OfDocument() reads it; pieces of one text that follow each other read
    // it whole.
    void AppendDocumentText(const QTextDocument& document, int from, int to);

    QString Text() const;
    qsizetype Bytes() const;
    // Whether the text is held one byte a unit.
    bool IsCompact() const { return compact_; }

private:
    void reserveUnits(qsizetype units);
    void append(QStringView units);
    QByteArray latin1_;
    QString utf16_;
    bool compact_ = true;
};
