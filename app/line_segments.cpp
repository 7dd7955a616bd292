#include "line_segments.h"

#include <algorithm>

#include <QChar>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFormat>

namespace {

// The block format property that marks a paragraph continuing the line before.
constexpr int kContinuesLineProperty = QTextFormat::UserProperty + 1;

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

// The first line break in the `units` units from `from` on, or -1.
qsizetype LineBreakWithin(QStringView text, qsizetype from, qsizetype units) {
    const qsizetype end = std::min(text.size(), from + units);
    for (qsizetype i = from; i < end; ++i) {
        if (IsLineBreak(text[i])) return i;
    }
    return -1;
}

// How many units the line break at `at` takes: CR LF is one break.
qsizetype LineBreakUnits(QStringView text, qsizetype at) {
    return text[at] == u'\r' && at + 1 < text.size() && text[at + 1] == u'\n' ? 2 : 1;
}

QTextBlockFormat ContinuationFormat() {
    QTextBlockFormat format;
    format.setProperty(kContinuesLineProperty, true);
    return format;
}

// Tells continuing paragraphs from the others, looking at each distinct block
// format once: a box of a million lines has one or two of them.
class ContinuationTest {
public:
    bool operator()(const QTextBlock& block) {
        const int index = block.blockFormatIndex();
        if (index == plainIndex_) return false;
        if (index == continuingIndex_) return true;
        const bool continues = ContinuesLine(block);
        (continues ? continuingIndex_ : plainIndex_) = index;
        return continues;
    }

private:
    int plainIndex_ = -1;
    int continuingIndex_ = -1;
};

// `text` is the raw text from document position `from` on, paragraphs
// separated by U+2029. Drops the separator before each continuing paragraph
// and turns the others into `lineBreak`.
QString JoinSegments(const QTextDocument& document, int from, QString text, QChar lineBreak) {
    ContinuationTest continues;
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

bool ContinuesLine(const QTextBlock& block) {
    return block.blockFormat().boolProperty(kContinuesLineProperty);
}

QString BoxRawText(const QTextDocument& document) {
    return JoinSegments(document, 0, document.toRawText(), QChar::ParagraphSeparator);
}

QString SelectedBoxText(const QTextCursor& selection) {
    // Raw units, paragraphs separated by U+2029.
    return JoinSegments(*selection.document(), selection.selectionStart(), selection.selectedText(),
                        QLatin1Char('\n'));
}

bool HoldsLineLongerThan(QTextBlock first, const QTextBlock& last, qsizetype longest) {
    ContinuationTest continues;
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
    // Line to line by LF, whose search is fast; only a stretch long enough to
    // matter is looked at for the other line breaks.
    qsizetype stretchStart = 0;
    while (text.size() - stretchStart > longest) {
        const qsizetype found = text.indexOf(u'\n', stretchStart);
        const qsizetype stretchEnd = found < 0 ? text.size() : found;
        for (qsizetype lineStart = stretchStart; stretchEnd - lineStart > longest;) {
            const qsizetype lineBreak = LineBreakWithin(text, lineStart, longest + 1);
            if (lineBreak < 0) return lineStart;
            lineStart = lineBreak + 1;
        }
        stretchStart = stretchEnd + 1;
    }
    return -1;
}

void InsertBoxText(QTextCursor& cursor, const QString& text) {
    const QStringView all(text);
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    qsizetype done = 0;
    while (done < all.size()) {
        // The line that the cursor is in, if it grows past a paragraph.
        const qsizetype room = kLongestParagraph - cursor.positionInBlock();
        const qsizetype lineBreak = LineBreakWithin(all, done, std::max<qsizetype>(room, 0) + 1);
        if (lineBreak < 0 && all.size() - done > room) {
            qsizetype cut = done + std::max<qsizetype>(room, 0);
            // A surrogate pair stays in one segment, to be drawn as one character.
            if (cut > done && all[cut - 1].isHighSurrogate() && all[cut].isLowSurrogate()) --cut;
            if (cut > done) cursor.insertText(all.sliced(done, cut - done).toString());
            cursor.insertBlock(ContinuationFormat());
            done = cut;
            continue;
        }
        if (lineBreak < 0) {
            cursor.insertText(done == 0 ? text : all.sliced(done).toString());
            break;
        }
        const qsizetype nextLine = lineBreak + LineBreakUnits(all, lineBreak);
        if (ContinuesLine(cursor.block())) {
            // The toolkit would give the new paragraph the segment's mark.
            cursor.insertText(all.sliced(done, lineBreak - done).toString());
            cursor.insertBlock(QTextBlockFormat());
            done = nextLine;
            continue;
        }
        // In an unmarked paragraph the toolkit gives each new paragraph the same
        // unmarked format: every following line that fits goes in at once.
        const qsizetype longLine = StartOfFirstLineLongerThan(all.sliced(nextLine), kLongestParagraph);
        const qsizetype stretchEnd = longLine < 0 ? all.size() : nextLine + longLine;
        cursor.insertText(done == 0 && stretchEnd == all.size() ? text : all.sliced(done, stretchEnd - done).toString());
        done = stretchEnd;
    }
    cursor.endEditBlock();
}
