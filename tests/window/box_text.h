// What the window tests put into a text box and read back, unit for unit.
#pragma once

#include <initializer_list>
#include <iterator>

#include <QChar>
#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QString>
#include <QStringView>
#include <QTextCursor>
#include <QTextDocument>

#include "box/line_segments.h"

// Text with any code units, including U+0000 and lone surrogates.
inline QString Units(std::initializer_list<char16_t> units) {
    return QStringView(std::data(units), static_cast<qsizetype>(units.size())).toString();
}

// Everything the box holds, unit for unit, lines joined with LF.
inline QString RawBoxText(const QPlainTextEdit* box) {
    return BoxRawText(*box->document()).replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

// Where the box's text cursor is, counted in units of RawBoxText(): the joins
// of a long line's segments take no room there.
inline qsizetype CursorUnit(const QPlainTextEdit* box) {
    QTextCursor fromStart(box->document());
    fromStart.setPosition(box->textCursor().position(), QTextCursor::KeepAnchor);
    return SelectedBoxText(fromStart).size();
}

// Replaces the text of the box as a paste from the clipboard does.
inline void PasteIntoBox(QPlainTextEdit* box, const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    box->selectAll();
    if (text.isEmpty()) {
        box->textCursor().removeSelectedText();  // an empty clipboard pastes nothing
    } else {
        box->paste();
    }
}
