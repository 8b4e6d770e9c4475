/*
 * Paints one small picture per check state and adds them to the image list in enum order, so that
 * a state's ordinal is also its image index.
 */
#include "views/common/ZibSelectionStateImageList.h"

#include "views/common/ShellViewTypes.h"

#include <QPainter>
#include <QPixmap>

namespace {

constexpr int kCell = 16;
constexpr int kBox = 12;

QPixmap statePicture(TZibCheckState state)
{
    QPixmap picture(kCell, kCell);
    picture.fill(Qt::transparent);
    if (state == cstDummy)
        return picture;
    QPainter painter(&picture);
    const int offset = (kCell - kBox) / 2;
    // A one-pixel pen outlines one pixel more than the rectangle's size, so 12 - 1 = 11 gives a
    // 12-pixel box, starting at (16 - 12) / 2 = 2.
    const QRect box(offset, offset, kBox - 1, kBox - 1);
    switch (state) {
    case cstNone:
        painter.fillRect(box, QBrush(QColor(0xd0, 0xd0, 0xd0), Qt::Dense4Pattern));
        break;
    case cstGrayed:
        painter.fillRect(box, QColor(0xc0, 0xc0, 0xc0));
        break;
    default:
        painter.fillRect(box, Qt::white);
        break;
    }
    painter.setPen(Qt::black);
    painter.drawRect(box);
    if (state == cstChecked || state == cstGrayed) {
        QPen tick(Qt::black, 2);
        painter.setPen(tick);
        // Turned on after the box is drawn, so the slanted tick is smoothed while the border stays
        // sharp.
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF points[] = {{offset + 2.5, offset + 6.0}, {offset + 5.0, offset + 8.5}, {offset + 9.5, offset + 3.0}};
        painter.drawPolyline(points, 3);
    }
    return picture;
}

} // namespace

TZibSelectionStateImageList::TZibSelectionStateImageList(QObject* owner)
    : platform::ImageList(QSize(kCell, kCell), owner)
{
    for (const TZibCheckState state : {cstDummy, cstNone, cstChecked, cstUnchecked, cstGrayed})
        add(statePicture(state));
}
