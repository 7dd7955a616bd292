#include "window_placement.h"

#include <algorithm>

QPoint CentredTopLeft(const QRect& available, const QSize& size) {
    const QPoint centred = available.center() - QRect(QPoint(0, 0), size).center();
    return {std::max(centred.x(), available.left()), std::max(centred.y(), available.top())};
}
