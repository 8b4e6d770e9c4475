// The pictures a drag's pointer carries: one per effect, told apart, with
// the arrow's tip at the centre (Qt's hot spot for a drag cursor) at every
// pixel ratio.
#include "platform/dragdrop/DragCursor.h"
#include "platform/dragdrop/DragTypes.h"

#include <QImage>

#include <cmath>

#include <gtest/gtest.h>

namespace {

using namespace platform;

QImage pictureOf(unsigned effect, qreal ratio)
{
    return dragCursorPixmap(effect, ratio).toImage().convertToFormat(QImage::Format_ARGB32);
}

TEST(DragCursor, EachEffectHasItsOwnBadgeAndTheTipIsAtTheCentre)
{
    for (const qreal ratio : {1.0, 1.5, 2.0}) {
        SCOPED_TRACE(ratio);
        const QImage copy = pictureOf(DROPEFFECT_COPY, ratio);
        const QImage move = pictureOf(DROPEFFECT_MOVE, ratio);
        const QImage link = pictureOf(DROPEFFECT_LINK, ratio);
        const int side = 2 * int(std::ceil(24 * ratio));
        EXPECT_EQ(copy.size(), QSize(side, side)) << "in the screen's pixels";
        EXPECT_EQ(dragCursorPixmap(DROPEFFECT_COPY, ratio).devicePixelRatio(), 1.0);
        EXPECT_NE(copy, move);
        EXPECT_NE(copy, link);
        EXPECT_NE(move, link);
        const QPoint tip(side / 2, side / 2);
        EXPECT_GT(qAlpha(move.pixel(tip + QPoint(1, 2))), 200) << "the arrow starts at the centre";
        EXPECT_EQ(qAlpha(move.pixel(tip - QPoint(3, 3))), 0) << "nothing above and left of the tip";
        EXPECT_EQ(qAlpha(move.pixel(QPoint(1, side - 2))), 0);
    }
}

} // namespace
