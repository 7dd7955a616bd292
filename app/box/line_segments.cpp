#include "line_segments.h"

#include <algorithm>

#include <QChar>
#include <QList>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFormat>

namespace {

// The character format property that marks the paragraph break before a
// segment as a join rather than a line break.
constexpr int kJoinProperty = QTextFormat::UserProperty + 1;

// The first line break in the `units` units from `from` on, or -1.
qsizetype LineBreakWithin(QStringView text, qsizetype from, qsizetype units) {
    const qsizetype end = std::min(text.size(), from + units);
    for (qsizetype i = from; i < end; ++i) {
        if (IsLineBreak(text[i])) return i;
    }
    return -1;
}

// The last line break in the `units` units from `from` on, or -1.
qsizetype LastLineBreakWithin(QStringView text, qsizetype from, qsizetype units) {
    for (qsizetype i = std::min(text.size(), from + units); i-- > from;) {
        if (IsLineBreak(text[i])) return i;
    }
    return -1;
}

// Units `from` to `from + units` of `text` as a QString that shares them:
// the toolkit copies what it inserts, and `text` outlives the insertion.
QString PartOf(const QString& text, qsizetype from, qsizetype units) {
    if (from == 0 && units == text.size()) return text;
    return QString::fromRawData(text.constData() + from, units);
}

// How many units the line break at `at` takes: CR LF is one break.
qsizetype LineBreakUnits(QStringView text, qsizetype at) {
    return text[at] == u'\r' && at + 1 < text.size() && text[at + 1] == u'\n' ? 2 : 1;
}

QTextCharFormat WithoutJoin(QTextCharFormat format) {
    format.clearProperty(kJoinProperty);
    return format;
}

QTextCharFormat WithJoin(QTextCharFormat format) {
    format.setProperty(kJoinProperty, true);
    return format;
}

// Tells continuing paragraphs from the others, looking at each distinct
// format of a paragraph break once: a box of a million lines has one or two.
class ContinuationTest {
public:
    // A document none of whose formats was ever a join's holds no segments:
    // the test then looks at no paragraph at all.
    explicit ContinuationTest(const QTextDocument& document) {
        const QList<QTextFormat> formats = document.allFormats();
        mayFindJoins_ = std::any_of(formats.begin(), formats.end(),
                                    [](const QTextFormat& format) { return format.hasProperty(kJoinProperty); });
    }

    bool MayFindJoins() const { return mayFindJoins_; }

    bool operator()(const QTextBlock& block) {
        if (!mayFindJoins_) return false;
        const int index = block.charFormatIndex();
        if (index == plainIndex_) return false;
        if (index == continuingIndex_) return true;
        const bool continues = ContinuesLine(block);
        (continues ? continuingIndex_ : plainIndex_) = index;
        return continues;
    }

private:
    bool mayFindJoins_ = false;
    int plainIndex_ = -1;
    int continuingIndex_ = -1;
};

// `text` is the raw text from document position `from` on, paragraphs
// separated by U+2029. Drops the separator before each continuing paragraph
// and turns the others into `lineBreak`.
QString JoinSegments(const QTextDocument& document, int from, QString text, QChar lineBreak) {
    ContinuationTest continues(document);
    if (!continues.MayFindJoins()) {
        // Every U+2029 of a raw text is a paragraph break.
        if (lineBreak != QChar::ParagraphSeparator) text.replace(QChar::ParagraphSeparator, lineBreak);
        return text;
    }
    qsizetype kept = 0;
    qsizetype copied = 0;
    QChar* units = nullptr;
    for (QTextBlock block = document.findBlock(from).next(); block.isValid(); block = block.next()) {
        const qsizetype separator = block.position() - 1 - from;
        if (separator >= text.size()) break;
        const bool drop = continues(block);
        if (!drop && lineBreak == QChar::ParagraphSeparator) continue;
        if (units == nullptr) units = text.data();  // detaches once, only when something changes
        // Moves the units since the last change down over the dropped ones.
        if (kept != copied) std::copy(units + copied, units + separator, units + kept);
        kept += separator - copied;
        copied = separator + 1;
        if (!drop) units[kept++] = lineBreak;
    }
    if (units == nullptr) return text;
    if (kept != copied) std::copy(units + copied, units + text.size(), units + kept);
    text.truncate(kept + text.size() - copied);
    return text;
}

}  // namespace

bool IsLineBreak(QChar unit) {
    switch (unit.unicode()) {
        case u'\n':
        case u'\r':
        case QChar::ParagraphSeparator:
        case 0xFDD0:  // the document's frame markers, which it takes for breaks
        case 0xFDD1:
            return true;
        default:
            return false;
    }
}

bool ContinuesLine(const QTextBlock& block) {
    // A paragraph's character format is that of the break before it.
    return block.charFormat().boolProperty(kJoinProperty);
}

bool CarriesJoinMark(const QTextCharFormat& format) {
    return format.hasProperty(kJoinProperty);
}

void InsertLineBreak(QTextCursor& cursor) {
    cursor.insertBlock(cursor.blockFormat(), WithoutJoin(cursor.charFormat()));
}

void InsertJoin(QTextCursor& cursor) {
    cursor.insertBlock(cursor.blockFormat(), WithJoin(WithoutJoin(cursor.charFormat())));
}

QString BoxRawText(const QTextDocument& document) {
    return JoinSegments(document, 0, document.toRawText(), QChar::ParagraphSeparator);
}

QString SelectedBoxText(const QTextCursor& selection) {
    // Raw units, paragraphs separated by U+2029.
    return JoinSegments(*selection.document(), selection.selectionStart(), selection.selectedText(),
                        QLatin1Char('\n'));
}

qsizetype UnitAtPosition(const QTextDocument& document, int position) {
    ContinuationTest continues(document);
    if (!continues.MayFindJoins()) return position;
    qsizetype joins = 0;
    for (QTextBlock block = document.begin().next(); block.isValid() && block.position() <= position;
         block = block.next()) {
        if (continues(block)) ++joins;
    }
    return position - joins;
}

int DocumentPositionOfUnit(const QTextDocument& document, qsizetype unit) {
    ContinuationTest continues(document);
    if (!continues.MayFindJoins()) return static_cast<int>(unit);
    qsizetype joins = 0;
    for (QTextBlock block = document.begin().next(); block.isValid(); block = block.next()) {
        // The units before this paragraph's start, its break not counted.
        if (block.position() - 1 - joins >= unit) break;
        if (continues(block)) ++joins;
    }
    return static_cast<int>(unit + joins);
}

bool HoldsLineLongerThan(QTextBlock first, const QTextBlock& last, qsizetype longest) {
    ContinuationTest continues(*first.document());
    while (continues(first) && first.previous().isValid()) first = first.previous();
    qsizetype lineLength = 0;
    bool pastLast = false;
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        if (!continues(block)) {
            if (pastLast) break;
            lineLength = 0;
        }
        lineLength += block.length() - 1;  // length() counts the paragraph's end
        if (lineLength > longest) return true;
        pastLast = pastLast || block == last;
    }
    return false;
}

qsizetype StartOfFirstLineLongerThan(QStringView text, qsizetype longest) {
    // The last line break within `longest` units of a line's start ends every
    // line that starts before it short enough, so the search goes on after
    // it: searched from its end, such a stretch of short lines costs a look
    // at the last few units, and no unit is looked at twice.
    qsizetype lineStart = 0;
    while (text.size() - lineStart > longest) {
        const qsizetype lineBreak = LastLineBreakWithin(text, lineStart, longest + 1);
        if (lineBreak < 0) return lineStart;
        lineStart = lineBreak + 1;
    }
    return -1;
}

void KeepParagraphShort(const QTextCursor& cursor) {
    // Follows the edit's place through the breaks inserted before it.
    QTextCursor preferred(cursor);
    preferred.clearSelection();
    QTextBlock block = preferred.block();
    while (block.length() - 1 > kLongestParagraph) {
        const int length = block.length() - 1;
        int cut = preferred.block() == block ? preferred.positionInBlock() : 0;
        if (cut <= 0 || cut > kLongestParagraph || length - cut > kLongestParagraph) {
            cut = static_cast<int>(kLongestParagraph);
        }
        const QString units = block.text();
        if (units[cut - 1].isHighSurrogate() && units[cut].isLowSurrogate()) --cut;
        QTextCursor splitter(block);
        splitter.setPosition(block.position() + cut);
        splitter.insertBlock(block.blockFormat(), WithJoin(WithoutJoin(splitter.charFormat())));
        block = splitter.block();
    }
}

void RemoveSelectedBoxText(QTextCursor& cursor) {
    if (!cursor.hasSelection()) return;
    const bool acrossParagraphs = cursor.document()->findBlock(cursor.selectionStart()) !=
                                  cursor.document()->findBlock(cursor.selectionEnd());
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    if (acrossParagraphs) KeepParagraphShort(cursor);
    cursor.endEditBlock();
}

void InsertBoxText(QTextCursor& cursor, const QString& text) {
    const QStringView all(text);
    cursor.beginEditBlock();
    RemoveSelectedBoxText(cursor);
    // Text that would make the paragraph too long goes in between two
    // segments: the rest of the paragraph after the cursor moves to a segment
    // of its own, so that the room left is what the cursor has before it.
    if (!cursor.atBlockEnd() && cursor.block().length() - 1 + all.size() > kLongestParagraph) {
        const int at = cursor.position();
        cursor.insertBlock(cursor.blockFormat(), WithJoin(WithoutJoin(cursor.charFormat())));
        cursor.setPosition(at);
    }
    // The text, and so each line break that it holds, takes the format of
    // the unit before it; at the start of an empty segment that would be the
    // join's.
    const QTextCharFormat plain = WithoutJoin(cursor.charFormat());
    cursor.setCharFormat(plain);
    qsizetype done = 0;
    while (done < all.size()) {
        // The line that the cursor is in, if it grows past a paragraph.
        const qsizetype room = std::max<qsizetype>(kLongestParagraph - cursor.positionInBlock(), 0);
        const qsizetype lineBreak = LineBreakWithin(all, done, room + 1);
        if (lineBreak < 0 && all.size() - done > room) {
            qsizetype cut = done + room;
            // A surrogate pair stays in one segment, to be drawn as one character.
            if (cut > done && all[cut - 1].isHighSurrogate() && all[cut].isLowSurrogate()) --cut;
            if (cut > done) cursor.insertText(PartOf(text, done, cut - done));
            cursor.insertBlock(cursor.blockFormat(), WithJoin(plain));
            cursor.setCharFormat(plain);
            done = cut;
            continue;
        }
        // Every line up to the next one too long for a paragraph goes in at
        // once, line breaks included.
        const qsizetype nextLine = lineBreak < 0 ? all.size() : lineBreak + LineBreakUnits(all, lineBreak);
        const qsizetype longLine = StartOfFirstLineLongerThan(all.sliced(nextLine), kLongestParagraph);
        const qsizetype stretchEnd = longLine < 0 ? all.size() : nextLine + longLine;
        cursor.insertText(PartOf(text, done, stretchEnd - done));
        done = stretchEnd;
    }
    cursor.endEditBlock();
}
