#include "box_capacity.h"

#include <limits>

#include <QMessageBox>
#include <QWidget>

#include "line_segments.h"

namespace {

constexpr qsizetype kIntRange = std::numeric_limits<int>::max();
// Each segment of a long line after the first adds one join, and the
// document ends in one paragraph end of its own.
constexpr qsizetype kDefaultLargestBoxText = kIntRange - kIntRange / kLongestParagraph - 1;

qsizetype largestBoxText = kDefaultLargestBoxText;

}  // namespace

qsizetype LargestBoxText() {
    return largestBoxText;
}

void SetLargestBoxText(qsizetype units) {
    largestBoxText = units < 0 ? kDefaultLargestBoxText : units;
}

bool FitsInBox(qsizetype units) {
    return units <= largestBoxText;
}

void ShowTextTooLong(QWidget* window, const QString& reason) {
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("文字太长"),
                                reason + QStringLiteral("\n框中的文字没有改变。"), QMessageBox::Ok, window);
    box->setObjectName(QStringLiteral("TextTooLongBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}
