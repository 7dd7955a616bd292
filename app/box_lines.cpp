#include "box_lines.h"

#include <algorithm>

#include <QPlainTextEdit>
#include <QString>
#include <QTextBlock>
#include <QTextDocument>

#include "long_line_view.h"

std::vector<std::u16string> BoxLines(const QPlainTextEdit& box) {
    // Paragraph by paragraph: QTextBlock::text() keeps every unit, whereas
    // toPlainText() would turn U+00A0 into a space and U+2028 into a line break.
    const QTextDocument& document = *box.document();
    std::vector<std::u16string> lines;
    lines.reserve(static_cast<std::size_t>(document.blockCount()));
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        lines.push_back(block.text().toStdU16String());
    }
    // The document always ends in a paragraph; after a final line break it is
    // the empty one that no line of the text begins.
    if (lines.back().empty()) lines.pop_back();
    return lines;
}

void SetBoxLines(QPlainTextEdit& box, const std::vector<std::u16string>& lines) {
    std::size_t length = 0;
    std::size_t longest = 0;
    for (const std::u16string& line : lines) {
        length += line.size() + 1;
        longest = std::max(longest, line.size());
    }

    QString text;
    text.reserve(static_cast<qsizetype>(length));
    for (const std::u16string& line : lines) {
        text.append(QStringView(line));
        text.append(QLatin1Char('\n'));
    }
    WrapBeforeLongLines(box, longest);
    // One setPlainText instead of an append per line: the document is laid
    // out once, which keeps a paste of many thousand lines fast.
    box.setPlainText(text);
}
