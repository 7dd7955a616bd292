// How a box holds a line too long for the toolkit to lay out on every key.
//
// The toolkit lays a paragraph out whole whenever it changes: one typed unit
// in a line of a million units costs a tenth of a second, ten million a second
// and a half. So a line longer than kLongestParagraph is held as several
// paragraphs of the document, its segments, and the paragraph break before
// each segment but the first is marked, in its character format, as a join
// rather than a line break. A key then lays out one segment.
//
// The mark sits on the break itself, so every edit keeps it right: removing
// text removes the breaks inside it and leaves the others as they were,
// undo and redo bring marks back with the text, and a break that the toolkit
// inserts takes the format of the unit before it, which is never marked.
//
// Everything that reads a box's text joins the segments again (BoxRawText,
// SelectedBoxText); everything that writes a box's text inserts through
// InsertBoxText, which cuts the lines it inserts into segments.
#pragma once

#include <QString>
#include <QStringView>
#include <QTextBlock>

class QTextCharFormat;
class QTextCursor;
class QTextDocument;

// The longest paragraph that a box holds: a longer line is held in segments
// of at most this many units. A key in a segment lays the whole segment out
// again, wrapped at the box's width; at this length that takes about a
// millisecond, so that typing into a line of ten million units stays well
// within a key's time under a real X server.
inline constexpr qsizetype kLongestParagraph = 8192;

// Whether the unit breaks a line as the box takes text in: LF, CR (CR LF
// is one break), U+2029, and U+FDD0 and U+FDD1, the document's frame markers.
bool IsLineBreak(QChar unit);

// Whether the paragraph continues the line of the paragraph before it.
bool ContinuesLine(const QTextBlock& block);

// Whether text of this format would make a break inserted after it a join.
// Only text typed into an empty segment takes the join's format.
bool CarriesJoinMark(const QTextCharFormat& format);

// Inserts a line break at the cursor that is never a join.
void InsertLineBreak(QTextCursor& cursor);
// Inserts a join at the cursor: the paragraph after it continues the line.
void InsertJoin(QTextCursor& cursor);

// The document's raw text (QTextDocument::toRawText(): paragraphs separated
// by U+2029, every other unit as the box holds it), with the segments of each
// line joined again.
QString BoxRawText(const QTextDocument& document);

// The text of the cursor's selection, every unit as the box holds it, with LF
// between lines and the segments of a line joined: what a copy holds.
QString SelectedBoxText(const QTextCursor& selection);

// The unit of the box's text at document position `position`: the joins
// before it are no units.
qsizetype UnitAtPosition(const QTextDocument& document, int position);
// The document position of unit `unit` of the box's text; at a join, the
// end of the segment before it.
int DocumentPositionOfUnit(const QTextDocument& document, qsizetype unit);

// Whether a line with a paragraph from `first` to `last` is longer than
// `longest` units, all its segments together.
bool HoldsLineLongerThan(QTextBlock first, const QTextBlock& last, qsizetype longest);

// The start of the first line of `text` longer than `longest` units, or -1.
// Lines end where InsertBoxText() breaks them.
qsizetype StartOfFirstLineLongerThan(QStringView text, qsizetype longest);

// Cuts the paragraph that the cursor is in into segments of at most
// kLongestParagraph units, when an edit has made it longer: at the cursor if
// that leaves both parts short enough, where an edit that removed a selection
// across a join brought two segments together, otherwise at the limit. Part
// of the current edit block, if any.
void KeepParagraphShort(const QTextCursor& cursor);

// Removes the cursor's selection, keeping the paragraph where its two ends
// meet within kLongestParagraph.
void RemoveSelectedBoxText(QTextCursor& cursor);

// Replaces the cursor's selection (or inserts at its position) with `text`,
// breaking lines where QTextCursor::insertText() does (LF, CR, CR LF, U+2029,
// U+FDD0, U+FDD1), in one edit. A line that would make its paragraph longer
// than kLongestParagraph goes in as segments; a line break of the text is
// always a line break, also inside a segment. The cursor ends after the text.
void InsertBoxText(QTextCursor& cursor, const QString& text);
