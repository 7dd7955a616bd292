#include "long_line_view.h"

#include <algorithm>

#include <QChar>
#include <QMetaObject>
#include <QObject>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextOption>

namespace {

// From this length on a line keeps its shaped glyphs between repaints; the
// toolkit otherwise drops them after every layout and every paint. Shorter
// lines shape in well under a millisecond.
constexpr int kCachedLayoutUnits = 4096;

// The longest line of a text without LF, which the box also breaks at CR and
// U+2029.
qsizetype LongestLineWithoutLf(QStringView text) {
    qsizetype longest = 0;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != u'\r' && text[i] != QChar::ParagraphSeparator) continue;
        longest = std::max(longest, i - lineStart);
        lineStart = i + 1;
    }
    return longest;
}

bool TooLongToScroll(const QTextBlock& block) {
    return block.length() - 1 > kLongestScrolledLine;  // length() counts the line break
}

class LongLineWatcher : public QObject {
public:
    explicit LongLineWatcher(QPlainTextEdit& box) : QObject(&box), box_(box) {
        // Used only while the box wraps. Anywhere, not at word boundaries: the
        // toolkit looks for a word boundary from each row to the end of the
        // line, which takes minutes on an escaped line without spaces.
        box_.setWordWrapMode(QTextOption::WrapAnywhere);
        connect(box_.document(), &QTextDocument::contentsChange, this, &LongLineWatcher::onContentsChange);
        onContentsChange(0, 0, box_.document()->characterCount());
    }

private:
    // The document emits this before its layout sees the change, so a changed
    // long line is laid out once, with its glyphs kept and in the display it
    // needs.
    void onContentsChange(int from, int /*charsRemoved*/, int charsAdded) {
        bool tooLong = false;
        // Up to the block of the change's last unit, found once: a block's
        // position is a look-up of its own.
        const QTextDocument& document = *box_.document();
        const QTextBlock last = document.findBlock(from + charsAdded);
        for (QTextBlock block = document.findBlock(from); block.isValid(); block = block.next()) {
            if (block.length() > kCachedLayoutUnits) block.layout()->setCacheEnabled(true);
            tooLong = tooLong || TooLongToScroll(block);
            if (block == last) break;
        }
        if (tooLong) {
            box_.setLineWrapMode(QPlainTextEdit::WidgetWidth);
        } else if (wrapped() && !unwrapQueued_) {
            // The change may have shortened or removed the line that made the
            // box wrap. Looked at once the event is handled: replacing the
            // text empties the box first, and scrolling between the two
            // changes would lay a new long line out twice.
            unwrapQueued_ = true;
            QMetaObject::invokeMethod(this, &LongLineWatcher::unwrapUnlessALineIsTooLong, Qt::QueuedConnection);
        }
    }

    void unwrapUnlessALineIsTooLong() {
        unwrapQueued_ = false;
        for (QTextBlock block = box_.document()->begin(); block.isValid(); block = block.next()) {
            if (TooLongToScroll(block)) return;
        }
        box_.setLineWrapMode(QPlainTextEdit::NoWrap);
    }

    bool wrapped() const { return box_.lineWrapMode() != QPlainTextEdit::NoWrap; }

    QPlainTextEdit& box_;
    bool unwrapQueued_ = false;
};

}  // namespace

void KeepLongLinesUsable(QPlainTextEdit& box) { new LongLineWatcher(box); }

void WrapBeforeLongLines(QPlainTextEdit& box, QStringView text) {
    // Line to line by LF, whose search is fast; only a stretch long enough
    // to matter is looked at for the box's other line breaks, CR and U+2029.
    qsizetype lineStart = 0;
    while (text.size() - lineStart > kLongestScrolledLine) {
        const qsizetype found = text.indexOf(u'\n', lineStart);
        const qsizetype lineEnd = found < 0 ? text.size() : found;
        if (lineEnd - lineStart > kLongestScrolledLine &&
            LongestLineWithoutLf(text.sliced(lineStart, lineEnd - lineStart)) > kLongestScrolledLine) {
            box.setLineWrapMode(QPlainTextEdit::WidgetWidth);
            return;
        }
        lineStart = lineEnd + 1;
    }
}
