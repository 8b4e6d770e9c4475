#pragma once

#include <QPixmap>

namespace platform {

// The pointer of a drag that shows what a drop does: an arrow with a badge
// for the effect — a "+" for a copy, an arrow for a move, a bent arrow for a
// link (DROPEFFECT_*; anything else is drawn as a copy). `ratio` is the
// screen's pixels per logical pixel; the pixmap is in those pixels (its own
// ratio 1), with the arrow's tip at its centre, where Qt puts the hot spot
// of a drag cursor.
QPixmap dragCursorPixmap(unsigned effect, qreal ratio);

} // namespace platform
