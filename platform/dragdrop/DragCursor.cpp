#include "platform/dragdrop/DragCursor.h"

#include "platform/dragdrop/DragTypes.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// Logical pixels from the tip to the picture's edge: the arrow and its
// badge fill the quarter below and right of the centre.
constexpr int kReach = 24;

void drawArrow(QPainter& painter)
{
    // The usual pointer, tip at (0, 0).
    const QPointF outline[] = {{0, 0}, {0, 16}, {4, 12.5}, {6.8, 18.5}, {9.2, 17.4}, {6.6, 11.6}, {11.5, 11.5}};
    painter.setPen(QPen(Qt::white, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::black);
    painter.drawPolygon(outline, int(std::size(outline)));
}

void drawBadge(QPainter& painter, unsigned effect)
{
    const QRectF box(11, 12, 11, 11);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(box, 2, 2);
    painter.setPen(QPen(Qt::black, 1.6, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    const QPointF c = box.center();
    if (effect == DROPEFFECT_MOVE) {
        // An arrow to the right: the objects go over there.
        painter.drawLine(QPointF(c.x() - 3.5, c.y()), QPointF(c.x() + 3, c.y()));
        painter.drawPolyline(QPolygonF({{c.x() + 0.5, c.y() - 2.8}, {c.x() + 3.3, c.y()}, {c.x() + 0.5, c.y() + 2.8}}));
    } else if (effect == DROPEFFECT_LINK) {
        // A bent arrow: a shortcut that leads back.
        QPainterPath bend(QPointF(c.x() - 3, c.y() + 3.5));
        bend.lineTo(c.x() - 3, c.y() - 0.5);
        bend.quadTo(c.x() - 3, c.y() - 2.5, c.x() - 1, c.y() - 2.5);
        bend.lineTo(c.x() + 3, c.y() - 2.5);
        painter.drawPath(bend);
        painter.drawPolyline(QPolygonF({{c.x() + 0.8, c.y() - 4.8}, {c.x() + 3.3, c.y() - 2.5}, {c.x() + 0.8, c.y() - 0.2}}));
    } else {
        // A plus: one more of them.
        painter.drawLine(QPointF(c.x() - 3.5, c.y()), QPointF(c.x() + 3.5, c.y()));
        painter.drawLine(QPointF(c.x(), c.y() - 3.5), QPointF(c.x(), c.y() + 3.5));
    }
}

} // namespace

QPixmap dragCursorPixmap(unsigned effect, qreal ratio)
{
    ratio = std::max<qreal>(1, ratio);
    const int side = 2 * int(std::ceil(kReach * ratio));
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(side / 2.0, side / 2.0);
    painter.scale(ratio, ratio);
    drawArrow(painter);
    drawBadge(painter, effect);
    return pixmap;
}

} // namespace platform
