#include "window_placement.h"

#include <algorithm>

QPoint CentredTopLeft(const QRect& available, const QSize& size) {
    const QPoint centred = available.center() - QRect(QPoint(0, 0), size).center();
    return {std::max(centred.x(), available.left()), std::max(centred.y(), available.top())};
}

QSize FittedWindowSize(const QSize& design, const QSize& room, int scrollBarExtent) {
    bool across = design.width() > room.width();  // a horizontal scroll bar shows
    bool down = design.height() > room.height();
    // One scroll bar takes room from the other direction, which may then
    // need a bar too.
    if (down && !across) across = design.width() + scrollBarExtent > room.width();
    if (across && !down) down = design.height() + scrollBarExtent > room.height();
    return {std::min(design.width() + (down ? scrollBarExtent : 0), std::max(room.width(), 1)),
            std::min(design.height() + (across ? scrollBarExtent : 0), std::max(room.height(), 1))};
}
