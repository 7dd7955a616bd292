#include "literal_marks.h"

#include <algorithm>
#include <iterator>

#include <QAccessible>
#include <QColor>
#include <QEvent>
#include <QHelpEvent>
#include <QKeySequence>
#include <QList>
#include <QPlainTextEdit>
#include <QRect>
#include <QShortcut>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolTip>

#include "line_segments.h"

namespace {

using conversion::LiteralErrorKind;

// A mark: a pale rose background under a red wavy line, which reads as a
// fault on the window's white and sky-blue boxes.
const QColor kMarkBackground(0xfd, 0xe4, 0xe4);
const QColor kMarkUnderline(0xd2, 0x3c, 0x3c);

bool IsHexDigit(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// How many units a mark covers: a bad escape from its backslash through the
// hex digits it has (and the braces of \u{...}); a bare unit alone.
std::size_t FaultLength(std::u16string_view line, const conversion::LiteralError& error) {
    switch (error.kind) {
        case LiteralErrorKind::BadHexEscape:
        case LiteralErrorKind::BadUnicodeEscape:
        case LiteralErrorKind::CodePointTooLarge: {
            const bool braced = line.substr(error.offset + 1, 2) == u"u{";
            std::size_t end = error.offset + (braced ? 3 : 2);  // the backslash, the letter and the brace
            while (end < line.size() && IsHexDigit(line[end])) ++end;
            if (braced && line.substr(end, 1) == u"}") ++end;
            return std::min(end, line.size()) - error.offset;
        }
        default:
            return 1;
    }
}

// The column, in characters from 1, of the unit at `offset`: a surrogate
// pair is one character.
std::size_t CharacterColumn(std::u16string_view line, std::size_t offset) {
    std::size_t column = offset + 1;
    for (std::size_t i = 1; i < offset; ++i)
        column -= QChar::isLowSurrogate(line[i]) && QChar::isHighSurrogate(line[i - 1]);
    return column;
}

QString Reason(LiteralErrorKind kind) {
    switch (kind) {
        case LiteralErrorKind::UnescapedQuote: return QStringLiteral("\" 必须写成 \\\"");
        case LiteralErrorKind::FinalBackslash: return QStringLiteral("行末的 \\ 必须写成 \\\\");
        case LiteralErrorKind::BadHexEscape: return QStringLiteral("\\x 后面必须有两位十六进制数字");
        case LiteralErrorKind::BadUnicodeEscape: return QStringLiteral("\\u 后面必须有四位十六进制数字或 {十六进制数字}");
        case LiteralErrorKind::CodePointTooLarge: return QStringLiteral("\\u{...} 的码点超出了 10FFFF");
        case LiteralErrorKind::LineTerminator: return QStringLiteral("行内的回车必须写成 \\r");
    }
    return QString();
}

// The document position of unit `offset` of the line that begins at
// `first`, counting across its segments (each join is one position).
int PositionInLine(QTextBlock first, std::size_t offset) {
    QTextBlock segment = first;
    auto rest = static_cast<qsizetype>(offset);
    for (;;) {
        const qsizetype units = segment.length() - 1;
        const QTextBlock next = segment.next();
        if (rest < units || !next.isValid() || !ContinuesLine(next)) break;
        rest -= units;
        segment = next;
    }
    return segment.position() + static_cast<int>(rest);
}

}  // namespace

void CollectLineFaults(std::span<const std::u16string_view> lines, const conversion::JoinedResults& results,
                       std::size_t firstLine, LineFaults& faults) {
    const std::size_t count = std::min(lines.size(), results.Count());
    for (std::size_t i = 0; i < count; ++i) {
        if (!results[i].empty() || lines[i].empty()) continue;
        const auto error = conversion::FindLiteralError(lines[i]);
        if (!error) continue;  // valid, with an empty value
        if (faults.first.size() < LineFaults::kMostKept) {
            faults.first.push_back({firstLine + i, error->offset, FaultLength(lines[i], *error),
                                    CharacterColumn(lines[i], error->offset), error->kind});
        }
        ++faults.count;
    }
}

QString LineFaultText(const LineFault& fault) {
    return QStringLiteral("第 %1 行第 %2 列：%3").arg(fault.line + 1).arg(fault.column).arg(Reason(fault.kind));
}

LiteralMarks::LiteralMarks(QPlainTextEdit& box) : box_(box) {
    connect(box.document(), &QTextDocument::contentsChange, this, &LiteralMarks::followEdit);
    box.viewport()->installEventFilter(this);
    // F8 goes to the next fault, as "next error" does in many editors.
    auto* next = new QShortcut(QKeySequence(Qt::Key_F8), &box, this, &LiteralMarks::GoToNextMark, Qt::WidgetShortcut);
    next->setObjectName(QStringLiteral("nextLiteralMark"));
}

void LiteralMarks::Show(const LineFaults& faults) {
    Clear();
    if (faults.first.empty()) return;

    marks_.reserve(faults.first.size());
    // One walk over the blocks: the faults come in line order, and a line
    // held in segments begins at the block that does not continue another.
    QTextBlock block = box_.document()->begin();
    std::size_t line = 0;
    for (const LineFault& fault : faults.first) {
        while (block.isValid() && line < fault.line) {
            block = block.next();
            if (!block.isValid()) break;
            if (ContinuesLine(block)) {
                joins_.push_back(block.position() - 1);
            } else {
                ++line;
            }
        }
        if (!block.isValid()) break;
        QTextBlock last = block;
        while (last.next().isValid() && ContinuesLine(last.next())) last = last.next();
        marks_.push_back({PositionInLine(block, fault.offset), PositionInLine(block, fault.offset + fault.length),
                          block.position(), last.position() + last.length() - 1, fault.column, fault.kind});
    }
    unmarked_ = faults.count - marks_.size();
    plainDescription_ = box_.accessibleDescription();
    showSelections();
    describe();
}

void LiteralMarks::Clear() {
    if (marks_.empty()) return;
    // A reason still showing would speak of text that has changed.
    if (QToolTip::isVisible() && QToolTip::text() == shownTip_) QToolTip::hideText();
    marks_.clear();
    joins_.clear();
    unmarked_ = 0;
    showSelections();
    describe();
}

void LiteralMarks::followEdit(int position, int removed, int added) {
    if (marks_.empty()) return;
    const int editEnd = position + removed;
    const int shift = added - removed;
    const QTextDocument& document = *box_.document();
    // Whether a line begins at `at` once the edit is done.
    const auto lineStartsAt = [&document](int at) {
        if (at <= 0) return at == 0;
        if (at >= document.characterCount()) return false;
        const QTextBlock block = document.findBlock(at);
        return block.position() == at && !ContinuesLine(block);
    };
    // A mark stays when the edit leaves its line whole: the edit lies after
    // the line's last unit and keeps a break there, or before its first unit
    // and keeps a break before it. Typing at either end of the line changes
    // it; Enter there does not.
    std::vector<Mark> kept;
    kept.reserve(marks_.size());
    bool movedAny = false;
    for (Mark mark : marks_) {
        if (mark.lineEnd < position || (mark.lineEnd == position && lineStartsAt(position + 1))) {
            kept.push_back(mark);
        } else if (mark.lineStart > editEnd || (mark.lineStart == editEnd && lineStartsAt(editEnd + shift))) {
            for (int* at : {&mark.start, &mark.end, &mark.lineStart, &mark.lineEnd}) *at += shift;
            kept.push_back(mark);
            movedAny = true;
        }
    }
    const bool droppedAny = kept.size() != marks_.size();
    marks_ = std::move(kept);

    // The joins follow the same way; the edit's own units are looked at for
    // new ones only when a mark comes after them.
    std::erase_if(joins_, [&](int join) { return join >= position && join < editEnd; });
    const auto after = std::lower_bound(joins_.begin(), joins_.end(), editEnd);
    std::for_each(after, joins_.end(), [shift](int& join) { join += shift; });
    if (movedAny) {
        std::vector<int> inserted;
        for (QTextBlock block = document.findBlock(position).next();
             block.isValid() && block.position() - 1 < position + added; block = block.next()) {
            if (ContinuesLine(block)) inserted.push_back(block.position() - 1);
        }
        joins_.insert(std::lower_bound(joins_.begin(), joins_.end(), position), inserted.begin(), inserted.end());
    }

    // A reason on show may name a line that has moved or changed.
    if (QToolTip::isVisible() && QToolTip::text() == shownTip_) QToolTip::hideText();
    if (droppedAny) {
        if (marks_.empty()) unmarked_ = 0;
        showSelections();
    }
    describe();
}

std::size_t LiteralMarks::lineOf(const Mark& mark) const {
    const auto joinsBefore = std::lower_bound(joins_.begin(), joins_.end(), mark.lineStart) - joins_.begin();
    return static_cast<std::size_t>(box_.document()->findBlock(mark.lineStart).blockNumber() - joinsBefore);
}

QString LiteralMarks::textOf(const Mark& mark) const {
    QString text = LineFaultText({lineOf(mark), 0, 1, mark.column, mark.kind});
    if (unmarked_ > 0) {
        text += QStringLiteral("\n共有 %1 行没有转换，只标出了前 %2 行。").arg(marks_.size() + unmarked_).arg(marks_.size());
    }
    return text;
}

void LiteralMarks::showSelections() {
    QTextCharFormat format;
    format.setBackground(kMarkBackground);
    format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    format.setUnderlineColor(kMarkUnderline);

    QList<QTextEdit::ExtraSelection> selections;
    selections.reserve(static_cast<qsizetype>(marks_.size()));
    for (const Mark& mark : marks_) {
        QTextCursor cursor(box_.document());
        cursor.setPosition(mark.start);
        cursor.setPosition(mark.end, QTextCursor::KeepAnchor);
        selections.append({cursor, format});
    }
    box_.setExtraSelections(selections);
}

// The description says what a sighted user sees in the marks: how many lines
// were not converted, the first one, and the key that goes from one to the
// next. A screen reader hears of it only when it changes.
void LiteralMarks::describe() {
    const QString description =
        marks_.empty() ? plainDescription_
                       : plainDescription_ +
                             QStringLiteral("有 %1 行不是有效的字符串，没有转换；第一处在%2。按 F8 跳到下一处。")
                                 .arg(marks_.size() + unmarked_)
                                 .arg(LineFaultText({lineOf(marks_.front()), 0, 1, marks_.front().column,
                                                     marks_.front().kind}));
    if (description == box_.accessibleDescription()) return;
    box_.setAccessibleDescription(description);
    QAccessibleEvent event(&box_, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&event);
}

QString LiteralMarks::ToolTipAt(int position) const {
    const auto after = std::upper_bound(marks_.begin(), marks_.end(), position,
                                        [](int at, const Mark& mark) { return at < mark.start; });
    if (after == marks_.begin()) return QString();
    const Mark& mark = *std::prev(after);
    return position <= mark.end ? textOf(mark) : QString();
}

void LiteralMarks::GoToNextMark() {
    if (marks_.empty()) return;
    const int position = box_.textCursor().position();
    auto next = std::upper_bound(marks_.begin(), marks_.end(), position,
                                 [](int at, const Mark& mark) { return at < mark.start; });
    if (next == marks_.end()) next = marks_.begin();
    QTextCursor cursor(box_.document());
    cursor.setPosition(next->start);
    box_.setTextCursor(cursor);  // which also scrolls it into view
    shownTip_ = textOf(*next);
    QToolTip::showText(box_.viewport()->mapToGlobal(box_.cursorRect().bottomLeft()), shownTip_, box_.viewport());
}

bool LiteralMarks::eventFilter(QObject* watched, QEvent* event) {
    if (watched != box_.viewport() || event->type() != QEvent::ToolTip || marks_.empty())
        return QObject::eventFilter(watched, event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const QTextCursor cursor = box_.cursorForPosition(help->pos());
    QString text = ToolTipAt(cursor.position());
    // Past the end of a line the nearest position is the line's end: only
    // a point over the mark's own row counts.
    if (!text.isEmpty() && !box_.cursorRect(cursor).adjusted(-8, 0, 8, 0).contains(help->pos())) text.clear();
    if (text.isEmpty()) {
        QToolTip::hideText();
    } else {
        shownTip_ = text;
        QToolTip::showText(help->globalPos(), text, box_.viewport());
    }
    return true;
}
