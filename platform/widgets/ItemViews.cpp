#include "platform/widgets/ItemViews.h"

#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QSignalBlocker>

#include <utility>

namespace platform {

namespace {

// Only an edit that would really start is put to the host; Qt calls edit()
// on every click and key press to find that out.
bool wouldEdit(const QAbstractItemView& view, const QModelIndex& index, QAbstractItemView::EditTrigger trigger)
{
    if (!index.isValid() || !(index.flags() & Qt::ItemIsEditable))
        return false;
    if (trigger == QAbstractItemView::AllEditTriggers)
        return true;
    // A click on a selected item only arms a timer that comes back with AllEditTriggers.
    return trigger != QAbstractItemView::SelectedClicked && (view.editTriggers() & trigger);
}

Qt::MouseButton dragButton()
{
    return (QGuiApplication::mouseButtons() & Qt::RightButton) ? Qt::RightButton : Qt::LeftButton;
}

} // namespace

HostedListView::HostedListView(ViewHost& host, QWidget* parent)
    : QListView(parent)
    , m_host(host)
{
}

QStyleOptionViewItem HostedListView::itemOption(const QModelIndex& index) const
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    return option;
}

bool HostedListView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    if (wouldEdit(*this, index, trigger) && state() != EditingState && !m_host.viewMayEdit(index))
        return false;
    return QListView::edit(index, trigger, event);
}

void HostedListView::startDrag(Qt::DropActions)
{
    m_host.viewStartsDrag(dragButton());
}

HostedTreeView::HostedTreeView(ViewHost& host, QWidget* parent)
    : QTreeView(parent)
    , m_host(host)
{
}

void HostedTreeView::doItemsLayout()
{
    if (isHidden()) {
        m_layoutWhenShown = true;
        return;
    }
    m_layoutWhenShown = false;
    QTreeView::doItemsLayout();
}

void HostedTreeView::showEvent(QShowEvent* event)
{
    if (m_layoutWhenShown)
        doItemsLayout();
    QTreeView::showEvent(event);
}

QStyleOptionViewItem HostedTreeView::itemOption(const QModelIndex& index) const
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    return option;
}

int HostedTreeView::indentationOf(const QModelIndex& index) const
{
    int level = 0;
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
        ++level;
    return (level + (rootIsDecorated() ? 1 : 0)) * indentation();
}

bool HostedTreeView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    if (wouldEdit(*this, index, trigger) && state() != EditingState && !m_host.viewMayEdit(index))
        return false;
    return QTreeView::edit(index, trigger, event);
}

void HostedTreeView::startDrag(Qt::DropActions)
{
    m_pressedNode = QPersistentModelIndex(); // the rest of this gesture selects nothing
    m_dragOrigin = std::exchange(m_pressedUnselected, QPersistentModelIndex());
    if (!m_dragOrigin.isValid())
        m_dragOrigin = currentIndex();
    m_host.viewStartsDrag(dragButton());
    m_dragOrigin = QPersistentModelIndex();
}

void HostedTreeView::mousePressEvent(QMouseEvent* event)
{
    m_pressedUnselected = QPersistentModelIndex();
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    const bool onNode = index.isValid() && pos.x() >= visualRect(index).left(); // not its expand button
    m_pressedNode = onNode ? QPersistentModelIndex(index) : QPersistentModelIndex();
    const bool pressButton = event->button() == Qt::LeftButton || event->button() == Qt::RightButton;
    if (!m_treeClicks || !dragEnabled() || !onNode || !pressButton || !selectionModel()
        || selectionModel()->isSelected(index)) {
        QTreeView::mousePressEvent(event);
        return;
    }
    // The view still notes the press (for a drag, a double click, a click),
    // but the current node, which is the selection here, stays put.
    m_pressedUnselected = index;
    const QPersistentModelIndex current = currentIndex();
    const QSignalBlocker quiet(selectionModel());
    QTreeView::mousePressEvent(event);
    selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
}

void HostedTreeView::mouseMoveEvent(QMouseEvent* event)
{
    // A held button drags the pressed node or does nothing: Qt would
    // otherwise make each node passed over current, and so selected (a
    // press beside the nodes, or a drag the host did not start).
    if (m_treeClicks && (event->buttons() & Qt::LeftButton) && state() != DraggingState && !m_pressedNode.isValid())
        return;
    QTreeView::mouseMoveEvent(event);
}

void HostedTreeView::mouseReleaseEvent(QMouseEvent* event)
{
    m_pressedNode = QPersistentModelIndex();
    const QPersistentModelIndex pressed = std::exchange(m_pressedUnselected, QPersistentModelIndex());
    QTreeView::mouseReleaseEvent(event);
    if (pressed.isValid() && selectionModel() && state() != EditingState)
        selectionModel()->setCurrentIndex(pressed, QItemSelectionModel::ClearAndSelect);
}

QModelIndexList HostedTreeView::selectedIndexes() const
{
    // What a drag would carry: the pressed node, not the selected one.
    if (m_pressedUnselected.isValid())
        return {m_pressedUnselected};
    return QTreeView::selectedIndexes();
}

QItemSelectionModel::SelectionFlags HostedTreeView::selectionCommand(const QModelIndex& index, const QEvent* event) const
{
    // Moving with a button held never selects in a tree (Qt would select
    // each node passed over, and so send the list to each of them), and a
    // release selects only the pressed node (mouseReleaseEvent does that).
    if (m_treeClicks && event && (event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonRelease))
        return QItemSelectionModel::NoUpdate;
    if (m_pressedUnselected.isValid() && event && event->type() == QEvent::MouseButtonPress)
        return QItemSelectionModel::NoUpdate;
    return QTreeView::selectionCommand(index, event);
}

} // namespace platform
