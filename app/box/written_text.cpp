#include "written_text.h"

#include <utility>

#include <QTextDocument>
#include <QtConcurrent/QtConcurrentRun>

WrittenText::WrittenText(const QTextDocument& document, QObject* parent) : QObject(parent) {
    // Typing, an undo, an emptied box: the text is no longer what was
    // written. A worker still running finishes into nothing.
    connect(&document, &QTextDocument::contentsChange, this, [this] { compacting_ = QFuture<TextSnapshot>(); });
}

void WrittenText::Remember(QString text) {
    compacting_ = QtConcurrent::run([written = std::move(text)]() mutable {
        return TextSnapshot::OfWrittenText(std::move(written));
    });
}

TextSnapshot WrittenText::Snapshot() const {
    return compacting_.result();
}
