// Where the window opens on its screen, and how large it is there.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// The top-left corner that centres a window of `size` in `available`, the
// screen's area without panels. A window larger than the area keeps its top
// and left edges inside it, so that the title bar stays reachable; only the
// bottom or right part falls off the screen.
QPoint CentredTopLeft(const QRect& available, const QSize& size);

// The size of a window whose content is laid out for `design`, on a screen
// that leaves `room` for it (its frame taken off): `design` where that fits.
// Otherwise the window takes what room there is and its content scrolls;
// each scroll bar that shows widens (or heightens) the window by
// `scrollBarExtent` where the room allows, so that it hides no more of the
// content than it must.
QSize FittedWindowSize(const QSize& design, const QSize& room, int scrollBarExtent);
