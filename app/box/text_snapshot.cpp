#include "text_snapshot.h"

#include <algorithm>
#include <utility>

#include <QLatin1StringView>
#include <QStringEncoder>
#include <QTextCursor>
#include <QTextDocument>

#include "line_segments.h"
#include "timed_turns.h"

namespace {

// Whether every unit is below U+0100. In blocks without an early exit, which
// the compiler turns into vector instructions.
bool IsLatin1(QStringView units) {
    constexpr qsizetype kBlock = 64;
    const char16_t* data = units.utf16();
    qsizetype at = 0;
    for (; at + kBlock <= units.size(); at += kBlock) {
        char16_t high = 0;
        for (qsizetype i = 0; i < kBlock; ++i) high |= data[at + i];
        if (high > 0xFF) return false;
    }
    char16_t high = 0;
    for (; at < units.size(); ++at) high |= data[at];
    return high <= 0xFF;
}

}  // namespace

void TextSnapshot::reserveUnits(qsizetype units) {
    latin1_.reserve(units);
}

void TextSnapshot::append(QStringView units) {
    if (compact_) {
        if (IsLatin1(units)) {
            const qsizetype end = latin1_.size();
            latin1_.resize(end + units.size());
            QStringEncoder(QStringConverter::Latin1).appendToBuffer(latin1_.data() + end, units);
            return;
        }
        // From here on two bytes a unit, the text so far included.
        compact_ = false;
        utf16_.reserve(latin1_.capacity());
        utf16_.append(QLatin1StringView(latin1_));
        latin1_ = QByteArray();
    }
    utf16_.append(units);
}

TextSnapshot TextSnapshot::OfDocument(const QTextDocument& document) {
    const int end = document.characterCount() - 1;
    if (end <= kReadAtOnceUnits) {
        // The document holds no other line break than its paragraphs'.
        return OfWrittenText(BoxRawText(document));
    }
    // Read in the pieces of long work: a paragraph at a time cost a
    // microsecond a paragraph.
    constexpr int kPieceUnits = static_cast<int>(TimedTurns::kPieceUnits);
    TextSnapshot snapshot;
    for (int from = 0; from < end; from += kPieceUnits) {
        snapshot.AppendDocumentText(document, from, std::min(end, from + kPieceUnits));
    }
    return snapshot;
}

void TextSnapshot::AppendDocumentText(const QTextDocument& document, int from, int to) {
    // Room for the whole text once, with its first piece.
    if (from == 0) reserveUnits(document.characterCount() - 1);
    QTextCursor piece(const_cast<QTextDocument*>(&document));
    piece.setPosition(from);
    piece.setPosition(to, QTextCursor::KeepAnchor);
    append(SelectedBoxText(piece));
}

namespace {

// The line breaks other than LF that InsertBoxText() takes, which the box
// reads back as LF.
bool IsBreakReadAsLineFeed(QChar unit) {
    return unit != u'\n' && IsLineBreak(unit);
}

}  // namespace

TextSnapshot TextSnapshot::OfWrittenText(QString written) {
    if (std::any_of(written.cbegin(), written.cend(), IsBreakReadAsLineFeed)) {
        // CR LF is one break.
        written.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        std::replace_if(written.begin(), written.end(), IsBreakReadAsLineFeed, QChar(u'\n'));
    }
    TextSnapshot snapshot;
    if (IsLatin1(written)) {
        snapshot.latin1_ = written.toLatin1();
    } else {
        snapshot.compact_ = false;
        snapshot.utf16_ = std::move(written);
    }
    return snapshot;
}

QString TextSnapshot::Text() const {
    return compact_ ? QString::fromLatin1(latin1_) : utf16_;
}

qsizetype TextSnapshot::Bytes() const {
    return compact_ ? latin1_.size() : utf16_.size() * qsizetype{sizeof(QChar)};
}
