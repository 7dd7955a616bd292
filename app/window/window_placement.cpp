#include "window_placement.h"

#include <algorithm>

QPoint CentredTopLeft(const QRect& available, const QSize& size) {
    const QPoint centred = available.center() - QRect(QPoint(0, 0), size).center();
    return {std::max(centred.x(), available.left()), std::max(centred.y(), available.top())};
}

QSize FittedWindowSize(const QSize& design, const QSize& room, int scrollBarExtent) {
    // A vertical scroll bar shows where the content is higher than the room,
    // and widens the window by its width; a horizontal one likewise. Where a
    // bar shows in one direction, the window takes all the room there anyway.
    const int barBeside = design.height() > room.height() ? scrollBarExtent : 0;
    const int barBelow = design.width() > room.width() ? scrollBarExtent : 0;
    return {std::min(design.width() + barBeside, std::max(room.width(), 1)),
            std::min(design.height() + barBelow, std::max(room.height(), 1))};
}
