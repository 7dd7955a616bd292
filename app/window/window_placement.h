// Where the window opens on its screen.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// The top-left corner that centres a window of `size` in `available`, the
// screen's area without panels. A window larger than the area keeps its top
// and left edges inside it, so that the title bar stays reachable; only the
// bottom or right part falls off the screen.
QPoint CentredTopLeft(const QRect& available, const QSize& size);
