/*
 * Copies the cursor the X server shows now into a QImage over a connection of its own, closed
 * before returning; without a server or a cursor image the caller gets the null picture.
 */
#include "tests/support/ShownCursor.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

ShownCursor shownCursor()
{
    ShownCursor shown;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return shown;
    if (XFixesCursorImage* cursor = XFixesGetCursorImage(display)) {
        shown.picture = QImage(cursor->width, cursor->height, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < cursor->height; ++y) {
            for (int x = 0; x < cursor->width; ++x) // each a long holding one ARGB pixel
                shown.picture.setPixel(x, y, quint32(cursor->pixels[y * cursor->width + x]));
        }
        shown.hotSpot = QPoint(cursor->xhot, cursor->yhot);
        XFree(cursor);
    }
    XCloseDisplay(display);
    return shown;
}
