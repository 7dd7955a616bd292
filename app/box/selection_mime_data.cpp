#include "selection_mime_data.h"

#include <QTextDocument>
#include <QVariant>

#include "line_segments.h"

namespace {

const QString kPlainText = QStringLiteral("text/plain");

}  // namespace

SelectionMimeData::SelectionMimeData(const QTextCursor& selection)
    : selection_(selection), revision_(selection.document()->revision()) {}

bool SelectionMimeData::hasFormat(const QString& mimeType) const {
    return mimeType == kPlainText;
}

QStringList SelectionMimeData::formats() const {
    return {kPlainText};
}

QVariant SelectionMimeData::retrieveData(const QString& mimeType, QMetaType type) const {
    if (mimeType != kPlainText) return QMimeData::retrieveData(mimeType, type);
    if (!read_) {
        const QTextDocument* document = selection_.document();
        if (document == nullptr || document->revision() != revision_) return QVariant();
        text_ = SelectedBoxText(selection_);
        read_ = true;
    }
    return text_;
}
