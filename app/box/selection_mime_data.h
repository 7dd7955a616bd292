// The text of a box's selection, read only when someone asks for it. Under
// X11 every change of a selection (Ctrl+A, Shift+arrows, a mouse drag) hands
// the selection to the primary selection at once; reading a million selected
// lines there froze the window for more than half a second on each such key,
// while no other program ever asked for them. A copy to the clipboard reads
// the selection itself (selection_copy.h).
#pragma once

#include <QMimeData>
#include <QString>
#include <QStringList>
#include <QTextCursor>

class SelectionMimeData : public QMimeData {
    Q_OBJECT

public:
    // The selection of `selection`, as SelectedBoxText() reads it.
    explicit SelectionMimeData(const QTextCursor& selection);

    bool hasFormat(const QString& mimeType) const override;
    QStringList formats() const override;

protected:
    // The selection's text, read on the first request. Once the document
    // has changed (or gone) the selection it stood for is gone too: no text,
    // as a box that releases its selection gives none.
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    QTextCursor selection_;
    int revision_;
    mutable QString text_;
    mutable bool read_ = false;
};
