// Shows, in the box that was converted, why lines gave the empty text: a line
// that is no valid string literal body is marked where its fault is, the
// reason shows on hover (and with F8, which moves the cursor from mark to
// mark), and the box's accessible description names how many lines were not
// converted and the first one. The marks follow the text: an edit moves the
// marks after it and drops those of the lines it touches, so that mending one
// line leaves the others marked.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include <QObject>
#include <QString>

#include "conversion/conversion.h"

class QEvent;
class QPlainTextEdit;

// One line that is no valid literal body, and where its fault is.
struct LineFault {
    std::size_t line = 0;    // counted from 0 in the box's lines
    std::size_t offset = 0;  // unit of the line where the fault starts
    std::size_t length = 1;  // units of the offending escape or unit
    std::size_t column = 1;  // of the fault, in characters from 1
    conversion::LiteralErrorKind kind = conversion::LiteralErrorKind::UnescapedQuote;
};

// The invalid lines of one conversion: all of them counted, the first few
// kept, so that 100,000 bad lines cost little.
struct LineFaults {
    static constexpr std::size_t kMostKept = 1000;
    std::vector<LineFault> first;  // in line order, at most kMostKept
    std::size_t count = 0;
};

// Adds the invalid lines among `lines` (the box's lines from `firstLine` on),
// whose results are `results`, to `faults`. Only a line whose result is
// empty is looked at, so that valid lines cost a test of their result. Safe
// on any thread.
void CollectLineFaults(std::span<const std::u16string_view> lines, const conversion::JoinedResults& results,
                       std::size_t firstLine, LineFaults& faults);

// "第 3 行第 12 列：\x 后面必须有两位十六进制数字", lines and columns from 1.
QString LineFaultText(const LineFault& fault);

class LiteralMarks : public QObject {
    Q_OBJECT

public:
    // The marks of `box`; the box owns them (TTextBox::Marks()).
    explicit LiteralMarks(QPlainTextEdit& box);

    // Marks the faults in the box, whose text must be the one converted.
    void Show(const LineFaults& faults);
    void Clear();

    // What hovering over document position `position` shows, or nothing.
    QString ToolTipAt(int position) const;
    // Moves the box's cursor to the start of the next mark after it, the
    // first one after the last, and shows that mark's tooltip there.
    void GoToNextMark();

    std::size_t MarkCount() const { return marks_.size(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Document positions, kept up to date as the text changes.
    struct Mark {
        int start;      // the marked units
        int end;
        int lineStart;  // the first unit of the mark's line
        int lineEnd;    // the break (or the document's end) after its last unit
        std::size_t column;
        conversion::LiteralErrorKind kind;
    };

    // The document's edit of `removed` units at `position`, replaced by
    // `added` units.
    void followEdit(int position, int removed, int added);
    // The line of the mark, counted from 0, as the box's text now stands.
    std::size_t lineOf(const Mark& mark) const;
    QString textOf(const Mark& mark) const;
    void showSelections();
    void describe();

    QPlainTextEdit& box_;
    std::vector<Mark> marks_;  // in document order
    // The positions of the breaks that join segments of a line, up to the
    // last mark's line: they are no line breaks, and lineOf() leaves them out.
    std::vector<int> joins_;
    // Faults of the conversion beyond the ones kept and marked.
    std::size_t unmarked_ = 0;
    QString plainDescription_;  // the box's accessible description without the marks
    QString shownTip_;  // the last reason this showed, to hide once it is stale
};
