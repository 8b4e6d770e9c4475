#include "views/common/DragScroll.h"

#include "platform/widgets/ItemControl.h"

#include <QAbstractItemView>
#include <QScrollBar>

namespace {

void step(QScrollBar* bar, QAbstractSlider::SliderAction action)
{
    if (bar && bar->maximum() > bar->minimum())
        bar->triggerAction(action);
}

} // namespace

void AutoScroll(platform::ItemControl& Control, QPoint ClientPoint)
{
    QAbstractItemView* view = Control.activeView();
    if (!view)
        return;
    const QRect area = Control.rect();
    if (ClientPoint.x() < DragScrollMarginX)
        step(view->horizontalScrollBar(), QAbstractSlider::SliderSingleStepSub);
    else if (ClientPoint.x() > area.right() - DragScrollMarginX)
        step(view->horizontalScrollBar(), QAbstractSlider::SliderSingleStepAdd);
    if (ClientPoint.y() < DragScrollMarginY)
        step(view->verticalScrollBar(), QAbstractSlider::SliderSingleStepSub);
    else if (ClientPoint.y() > area.bottom() - DragScrollMarginY)
        step(view->verticalScrollBar(), QAbstractSlider::SliderSingleStepAdd);
}
