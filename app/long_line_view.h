// Keeps a multi-line box responsive, and every part of its text reachable and
// legible, when it holds lines of hundreds of thousands or millions of units.
#pragma once

#include <QStringView>

class QPlainTextEdit;

// The longest line, in UTF-16 units, that a box still shows on one line and
// scrolls sideways. The toolkit draws a one-line paragraph item by item from
// its start, parts outside the box included, so the cost of every repaint (a
// cursor blink, a key, a click) grows with the line; from some millions of
// units on, positions overflow its fixed-point layout altogether.
inline constexpr int kLongestScrolledLine = 50000;

// Looks after the lines of `box` from now on, through every change of its
// document:
// - a line longer than a few thousand units keeps its shaped glyphs between
//   repaints, so that a repaint does not lay the whole line out again;
// - while some line is longer than kLongestScrolledLine, the box wraps all
//   its lines at its width instead of scrolling sideways, so that a repaint
//   draws only the rows in view; once no such line is left it scrolls again
//   (when the event that removed it has been handled).
// The text itself is never changed.
void KeepLongLinesUsable(QPlainTextEdit& box);

// Wraps the box before `text` is put in, when a line of it is too long to
// scroll. Switched during the change instead, the box lays such a line out
// twice: once to keep the cursor in view as it switches, once for the change.
void WrapBeforeLongLines(QPlainTextEdit& box, QStringView text);
