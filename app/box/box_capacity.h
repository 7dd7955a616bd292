// How much text a box can hold, and the refusal of a text that would not fit.
//
// A QTextDocument counts its positions in int, and the window's code does
// arithmetic on them. A text that would take a box past that range is
// refused before anything is changed, rather than corrupting the document.
#pragma once

#include <QString>
#include <QtGlobal>

class QWidget;

// The most UTF-16 units a box may hold: int's range, less room for the
// joins of long lines' segments and the document's closing paragraph end.
qsizetype LargestBoxText();

// Replaces the limit (tests set a small one); a negative value restores the
// default.
void SetLargestBoxText(qsizetype units);

// Whether a box would stay within LargestBoxText() holding `units` units.
bool FitsInBox(qsizetype units);

// Tells the user that `reason` kept a text out of a box, in a window-modal
// message (object name "TextTooLongBox") that does not block the caller.
void ShowTextTooLong(QWidget* window, const QString& reason);
