/*
 * Makes several item views act as one control by filtering the events of each view and of its
 * viewport. Keys are taken at the view, mouse presses and drags at the viewport. The control's
 * virtual handlers run first, and a true result from the filter keeps the event from the view. A
 * right press may set m_menuOnRelease, which the release turns into a menu unless a drag has
 * cleared it. Views must come in through attachView, which installs the filters and fills the list
 * that setPaneName and setDropTarget walk.
 */
#include "platform/widgets/ItemControl.h"

#include "platform/widgets/ImageList.h"

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>

namespace platform {

ItemControl::ItemControl(QWidget* parent)
    : QWidget(parent)
{
}

QWidget* ItemControl::viewport() const
{
    QAbstractItemView* view = activeView();
    return view ? view->viewport() : nullptr;
}

// `selection` must be built over `model`, because a view refuses a selection model that belongs to
// another model. The model is set first: setModel gives the view a fresh selection model, which is
// fetched before it is replaced and then deleted, as the view would otherwise keep it until its
// own end.
void ItemControl::attachView(QAbstractItemView* view, QAbstractItemModel* model, QItemSelectionModel* selection)
{
    view->setModel(model);
    QItemSelectionModel* own = view->selectionModel();
    view->setSelectionModel(selection);
    delete own;
    m_views.push_back(view);
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
    view->setContextMenuPolicy(Qt::DefaultContextMenu);
    // Covers a view attached after setDropTarget was called; that method reaches only the views
    // already in the list.
    view->viewport()->setAcceptDrops(m_dropTarget);
}

void ItemControl::followImages(QPointer<ImageList>& slot, ImageList* images, const std::function<void()>& changed)
{
    // The QPointer is null once its list is destroyed, so a dead list is not touched. A null
    // `images` just ends the following, and `changed` is not run for the switch itself, only for
    // later changes.
    if (slot)
        disconnect(slot, nullptr, this, nullptr);
    slot = images;
    if (images)
        connect(images, &ImageList::changed, this, changed);
}

void ItemControl::setPaneName(const QString& name)
{
    // The views only: the control around them is a container screen
    // readers pass over, and named too it would be announced twice.
    for (QAbstractItemView* view : m_views)
        view->setAccessibleName(name);
}

void ItemControl::setDropTarget(bool on)
{
    m_dropTarget = on;
    // The views' drag events are handed on to this control, which must take drops too.
    setAcceptDrops(on);
    for (QAbstractItemView* view : m_views)
        view->viewport()->setAcceptDrops(on);
}


void ItemControl::contextMenu(QPoint pos, bool fromKeyboard)
{
    emit contextMenuRequested(pos, fromKeyboard);
}

bool ItemControl::contextMenuKey(QKeyEvent& event)
{
    const bool menuKey = event.key() == Qt::Key_Menu
        || (event.key() == Qt::Key_F10 && (event.modifiers() & Qt::ShiftModifier));
    if (!menuKey)
        return false;
    contextMenu(keyboardMenuPoint(), true);
    return true;
}

// The result is the centre of the part of the current item that can be seen. A row 20 pixels high
// at y 90 in a viewport 100 high is cut to 90..99, which gives y 94. With no current item, or one
// scrolled out of sight, the intersection is empty and the middle of the viewport serves.
QPoint ItemControl::keyboardMenuPoint() const
{
    QAbstractItemView* view = activeView();
    if (!view)
        return rect().center();
    const QRect visible = view->viewport()->rect();
    const QRect current = view->visualRect(view->currentIndex()).intersected(visible);
    const QPoint point = current.isEmpty() ? visible.center() : current.center();
    return view->viewport()->mapTo(this, point);
}

void ItemControl::beginDrag(Qt::MouseButton button)
{
    emit dragStartRequested(button);
}

bool ItemControl::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget)
        return false;
    // The parent is tested before the cast, so the cast is not reached for a widget whose parent
    // is no item view, such as a view placed directly in the control.
    const bool isViewport = qobject_cast<QAbstractItemView*>(widget->parentWidget()) != nullptr
        && static_cast<QAbstractItemView*>(widget->parentWidget())->viewport() == widget;

    switch (event->type()) {
    case QEvent::KeyPress:
        if (!isViewport) {
            auto* key = static_cast<QKeyEvent*>(event);
            // The order matters: each handler runs only if the one before it declined, so a
            // subclass can take Menu or Shift+F10 for itself.
            return keyDown(*key) || viewKeyPressed(*key) || contextMenuKey(*key);
        }
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (isViewport) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // The handlers get a copy with only the local position mapped; scene and global
            // positions stay as they were. Their return value alone decides, since the copy's
            // accepted flag is not carried back.
            QMouseEvent mapped(mouse->type(), widget->mapTo(this, mouse->position().toPoint()), mouse->scenePosition(),
                               mouse->globalPosition(), mouse->button(), mouse->buttons(), mouse->modifiers(),
                               mouse->pointingDevice());
            return mouseDown(mapped) || viewMousePressed(mapped);
        }
        return false;
    case QEvent::ContextMenu:
    case QEvent::MouseButtonRelease:
        return mouseContextMenu(widget, event);
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
        return isViewport && m_dropTarget && forwardDragEvent(widget, event);
    default:
        return false;
    }
}

bool ItemControl::mouseContextMenu(QWidget* widget, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Releases of other buttons leave the flag standing, so they neither open the menu nor
        // cancel it.
        if (mouse->button() != Qt::RightButton || !m_menuOnRelease)
            return false;
        m_menuOnRelease = false;
        // After the view has taken the release (a tree selects its pressed node then).
        const QPoint pos = widget->mapTo(this, mouse->position().toPoint());
        QMetaObject::invokeMethod(this, [this, pos] { contextMenu(pos, false); }, Qt::QueuedConnection);
        return false;
    }
    auto* menu = static_cast<QContextMenuEvent*>(event);
    if (menu->reason() == QContextMenuEvent::Keyboard)
        return true; // the key press that comes with it asks (contextMenuKey)
    // With the right button already up, the event came after the release, so there is nothing to
    // wait for and the menu opens at once below.
    if (menu->reason() == QContextMenuEvent::Mouse && (QGuiApplication::mouseButtons() & Qt::RightButton)) {
        m_menuOnRelease = true; // sent with the press: wait for the release, or a drag
        return true;
    }
    contextMenu(widget->mapTo(this, menu->pos()), false);
    return true;
}

bool ItemControl::forwardDragEvent(QWidget* from, QEvent* event)
{
    // The handlers are called directly: Qt delivers moves and drops to the
    // widget that took the drag's enter (the viewport), whatever they are sent to.
    if (event->type() == QEvent::DragLeave) {
        // Handled before the cast below: a leave event is no QDropEvent and carries no position.
        QDragLeaveEvent leave;
        dragLeaveEvent(&leave);
        return true;
    }
    auto* drop = static_cast<QDropEvent*>(event);
    const QPointF pos = from->mapTo(this, drop->position().toPoint());
    if (event->type() == QEvent::Drop) {
        QDropEvent mapped(pos, drop->possibleActions(), drop->mimeData(), drop->buttons(), drop->modifiers());
        mapped.setDropAction(drop->proposedAction());
        // The copy starts unaccepted, so the drop counts as taken only if the handler accepts it.
        // The action and the accepted flag then go back to the real event, from which the drag
        // source learns the outcome.
        mapped.setAccepted(false);
        dropEvent(&mapped);
        drop->setDropAction(mapped.dropAction());
        drop->setAccepted(mapped.isAccepted());
        return true;
    }
    const QPoint point = pos.toPoint();
    if (event->type() == QEvent::DragEnter) {
        QDragEnterEvent mapped(point, drop->possibleActions(), drop->mimeData(), drop->buttons(), drop->modifiers());
        mapped.setAccepted(false);
        dragEnterEvent(&mapped);
        drop->setDropAction(mapped.dropAction());
        drop->setAccepted(mapped.isAccepted());
        return true;
    }
    QDragMoveEvent mapped(point, drop->possibleActions(), drop->mimeData(), drop->buttons(), drop->modifiers());
    mapped.setAccepted(false);
    dragMoveEvent(&mapped);
    drop->setDropAction(mapped.dropAction());
    drop->setAccepted(mapped.isAccepted());
    return true;
}

} // namespace platform
