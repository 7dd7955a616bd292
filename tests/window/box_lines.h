// Moves text between a multi-line box and the line lists of the conversion
// core, unit for unit, except for the two units below that the box itself
// cannot hold.
//
// Limit: Qt's text document uses U+FDD0 and U+FDD1 (noncharacters) as its own
// frame markers, and turns either unit into a line break as it takes the
// text in, from a paste as from SetBoxLines. A pasted line holding one
// becomes two lines, and so does a result holding one (a decoded %uFDD0);
// no line that the box gives holds either unit.
#pragma once

#include <string>
#include <vector>

#include <QString>
#include <QStringView>

class QPlainTextEdit;
class TTextBox;

// The lines of a box's raw text (BoxRawText(), lines separated by U+2029):
// the text of each line exactly as the box holds it. A line break at the
// very end begins no further line, so an empty text has no lines. Plain
// function of its argument, safe on any thread.
std::vector<std::u16string> LinesOfRawText(QStringView rawText);

// The text that a box is given for the lines: each line followed by a line
// break. Safe on any thread.
QString TextOfLines(const std::vector<std::u16string>& lines);

// The lines of the box: the text of each line exactly as the box holds it
// (U+00A0, U+2028, U+0000 and lone surrogates included). A line break at the
// very end of the text begins no further line, so an empty box has no lines.
std::vector<std::u16string> BoxLines(const QPlainTextEdit& box);

// Replaces the text of the box with the lines, each followed by a line break,
// in one edit that one undo takes back. A line break inside a line (CR LF,
// CR, LF, U+2029), and U+FDD0 or U+FDD1, starts a new line of the box.
void SetBoxLines(TTextBox& box, const std::vector<std::u16string>& lines);
