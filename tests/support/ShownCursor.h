#pragma once

#include <QImage>
#include <QPoint>

// The pointer's picture the X server of $DISPLAY shows now (XFixes), as
// premultiplied ARGB, with its hot spot; a null picture when there is no
// server. Callable from any thread: it opens a connection of its own.
struct ShownCursor {
    QImage picture;
    QPoint hotSpot;
};

ShownCursor shownCursor();
