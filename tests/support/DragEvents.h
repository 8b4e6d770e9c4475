#pragma once

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QWidget>

#include <functional>

// A drag from outside the program as Qt delivers it to `target`: entered
// at `pos`, moved there once (then `onTheWay` runs, to look at the target
// while the drag is over it) and dropped, or left when the move was
// refused. The action the drop took; IgnoreAction when refused.
inline Qt::DropAction sendDrag(QWidget* target, QPoint pos, const QMimeData& data, Qt::KeyboardModifiers modifiers,
                               Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction,
                               const std::function<void()>& onTheWay = {})
{
    QDragEnterEvent enter(pos, actions, &data, Qt::LeftButton, modifiers);
    QCoreApplication::sendEvent(target, &enter);
    QDragMoveEvent move(pos, actions, &data, Qt::LeftButton, modifiers);
    QCoreApplication::sendEvent(target, &move);
    if (onTheWay)
        onTheWay();
    if (!move.isAccepted()) {
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(target, &leave);
        return Qt::IgnoreAction;
    }
    QDropEvent drop(pos, actions, &data, Qt::NoButton, modifiers);
    QCoreApplication::sendEvent(target, &drop);
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
}
