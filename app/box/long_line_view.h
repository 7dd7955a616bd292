// Keeps a multi-line box responsive, and every part of its text reachable and
// legible, when it holds lines of hundreds of thousands or millions of units.
#pragma once

class QPlainTextEdit;

// Looks after the lines of `box` from now on, through every change of its
// document:
// - a paragraph longer than a few thousand units keeps its shaped glyphs
//   between repaints, so that a repaint does not lay it out again;
// - while some line is longer than kLongestParagraph (and so held in
//   segments, see line_segments.h), the box wraps all its lines at its width
//   instead of scrolling sideways. Scrolled, each segment would be a row of
//   its own; wrapped, the line reads on from row to row, with a short row
//   where a segment ends. Once no such line is left (when the event that
//   removed it has been handled) the box scrolls again.
// The text itself is never changed.
void KeepLongLinesUsable(QPlainTextEdit& box);
