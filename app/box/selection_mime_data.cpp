/*
 * Answers requests for plain text from either a live selection or a finished copy. The selection
 * class keeps a cursor, reads the document on the first request, and then answers from its cached
 * text and bytes. The copy class holds its data from construction. Both pass other formats to
 * QMimeData.
 */
#include "selection_mime_data.h"

#include <utility>

#include <QStringEncoder>
#include <QTextDocument>
#include <QVariant>

#include "busy_feedback.h"
#include "line_segments.h"

namespace {

const QString kPlainText = QStringLiteral("text/plain");

}  // namespace

QByteArray ToUtf8(QStringView text) {
    return QStringEncoder(QStringEncoder::Utf8).encode(text);
}

// `selection` must have a document, since its revision is read here.
SelectionMimeData::SelectionMimeData(const QTextCursor& selection)
    : selection_(selection), revision_(selection.document()->revision()) {}

bool SelectionMimeData::hasFormat(const QString& mimeType) const {
    return mimeType == kPlainText;
}

QStringList SelectionMimeData::formats() const {
    return {kPlainText};
}

// data() asks for bytes, which other programs get; text() for the text.
QVariant SelectionMimeData::retrieveData(const QString& mimeType, QMetaType type) const {
    if (mimeType != kPlainText) return QMimeData::retrieveData(mimeType, type);
    const bool bytes = type == QMetaType::fromType<QByteArray>();
    // After a text request, the first one for bytes falls through to convert text_.
    if (read_ && (!bytes || !utf8_.isNull())) return bytes ? QVariant(utf8_) : QVariant(text_);
    // Only an unread selection needs its document unchanged; cached text outlives later edits.
    if (!read_) {
        const QTextDocument* document = selection_.document();
        if (document == nullptr || document->revision() != revision_) return QVariant();
    }
    // Lives until the return, so it covers both reading and encoding.
    const BusyCursor busy(selection_.selectionEnd() - selection_.selectionStart() >= BusyCursor::kUnits);
    if (!read_) {
        text_ = SelectedBoxText(selection_);
        read_ = true;
    }
    if (!bytes) return text_;
    utf8_ = ToUtf8(text_);
    return utf8_;
}

CopiedText::CopiedText(QByteArray utf8, QString units) : utf8_(std::move(utf8)), units_(std::move(units)) {}

bool CopiedText::hasFormat(const QString& mimeType) const {
    return mimeType == kPlainText;
}

QStringList CopiedText::formats() const {
    return {kPlainText};
}

QVariant CopiedText::retrieveData(const QString& mimeType, QMetaType type) const {
    if (mimeType != kPlainText) return QMimeData::retrieveData(mimeType, type);
    // QMimeData makes the text of the bytes when asked for it.
    if (units_.isNull() || type == QMetaType::fromType<QByteArray>()) return utf8_;
    // Reached only for a non-byte request with units_ set.
    return units_;
}
