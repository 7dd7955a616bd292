#include "box_lines.h"

#include <QChar>
#include <QPlainTextEdit>
#include <QTextDocument>

#include "box/line_segments.h"
#include "box/text_box.h"

std::vector<std::u16string> LinesOfRawText(QStringView rawText) {
    // The raw text keeps every unit, whereas toPlainText() would turn U+00A0
    // into a space and U+2028 into a line break. A paragraph never holds
    // U+2029 itself: the box turns it into a paragraph break.
    std::vector<std::u16string> lines;
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = rawText.indexOf(QChar::ParagraphSeparator, start);
        const QStringView line = rawText.sliced(start, (end < 0 ? rawText.size() : end) - start);
        // The document always ends in a paragraph; after a final line break
        // it is the empty one that no line of the text begins.
        if (end < 0 && line.isEmpty()) break;
        lines.emplace_back(line.utf16(), line.utf16() + line.size());
        if (end < 0) break;
        start = end + 1;
    }
    return lines;
}

QString TextOfLines(const std::vector<std::u16string>& lines) {
    std::size_t length = 0;
    for (const std::u16string& line : lines) length += line.size() + 1;

    QString text;
    text.reserve(static_cast<qsizetype>(length));
    for (const std::u16string& line : lines) {
        text.append(QStringView(line));
        text.append(QLatin1Char('\n'));
    }
    return text;
}

std::vector<std::u16string> BoxLines(const QPlainTextEdit& box) {
    return LinesOfRawText(BoxRawText(*box.document()));
}

void SetBoxLines(TTextBox& box, const std::vector<std::u16string>& lines) {
    // The whole text in one insertion: the document is laid out once, which
    // keeps a result of many thousand lines fast.
    ReplaceBoxText(box, TextOfLines(lines));
}
