#include "long_line_view.h"

#include <QMetaObject>
#include <QObject>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextOption>

#include "line_segments.h"

namespace {

// From this length on a paragraph keeps its shaped glyphs between repaints; the
// toolkit otherwise drops them after every layout and every paint. Shorter
// lines shape in well under a millisecond.
constexpr int kCachedLayoutUnits = 4096;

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
        // Up to the block of the change's last unit, found once: a block's
        // position is a look-up of its own.
        const QTextDocument& document = *box_.document();
        const QTextBlock first = document.findBlock(from);
        const QTextBlock last = document.findBlock(from + charsAdded);
        for (QTextBlock block = first; block.isValid(); block = block.next()) {
            if (block.length() > kCachedLayoutUnits) block.layout()->setCacheEnabled(true);
            if (block == last) break;
        }
        const bool tooLong = HoldsLineLongerThan(first, last, kLongestParagraph);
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
        const QTextDocument& document = *box_.document();
        if (!HoldsLineLongerThan(document.begin(), document.lastBlock(), kLongestParagraph)) {
            box_.setLineWrapMode(QPlainTextEdit::NoWrap);
        }
    }

    bool wrapped() const { return box_.lineWrapMode() != QPlainTextEdit::NoWrap; }

    QPlainTextEdit& box_;
    bool unwrapQueued_ = false;
};

}  // namespace

void KeepLongLinesUsable(QPlainTextEdit& box) { new LongLineWatcher(box); }
