// A box's text as the clipboard and the primary selection serve it.
//
// Under X11 every change of a selection (Ctrl+A, Shift+arrows, a mouse drag)
// hands the selection to the primary selection at once; reading a million
// selected lines there froze the window for more than half a second on each
// such key, while no other program ever asked for them. So the primary
// selection's text is read only when someone asks for it. A copy to the
// clipboard reads the selection itself (selection_copy.h).
//
// Both give other programs UTF-8 made before they ask, or behind the busy
// cursor: converting a hundred megabytes while the other program waits held
// up the window for a third of a second without a sign. The window itself
// gets the box's exact units, lone surrogates included.
#pragma once

#include <QByteArray>
#include <QMimeData>
#include <QString>
#include <QStringView>
#include <QStringList>
#include <QTextCursor>

// `text` as UTF-8, each lone surrogate as U+FFFD, as a copy made in pieces
// gives it.
QByteArray ToUtf8(QStringView text);

class SelectionMimeData : public QMimeData {
    Q_OBJECT

public:
    // The selection of `selection`, as SelectedBoxText() reads it.
    explicit SelectionMimeData(const QTextCursor& selection);

    bool hasFormat(const QString& mimeType) const override;
    QStringList formats() const override;

protected:
    // The selection's text, read on the first request, behind the busy
    // cursor when it is large: the window can't answer meanwhile. Once the
    // document has changed (or gone) the selection it stood for is gone too:
    // no text, as a box that releases its selection gives none.
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    QTextCursor selection_;
    int revision_;
    mutable QString text_;
    mutable QByteArray utf8_;  // made from text_ on the first request for bytes
    mutable bool read_ = false;
};

// A text read already: what a copy puts on the clipboard. `utf8` is the
// text as UTF-8; `units` the text itself, needed only where UTF-8 can't hold
// it (a lone surrogate), and otherwise made again from `utf8` when asked for,
// so that the clipboard holds the text once.
class CopiedText : public QMimeData {
    Q_OBJECT

public:
    CopiedText(QByteArray utf8, QString units);

    bool hasFormat(const QString& mimeType) const override;
    QStringList formats() const override;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    QByteArray utf8_;
    QString units_;
};
