#include "platform/widgets/ItemViews.h"

#include <QGuiApplication>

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
    m_host.viewStartsDrag(dragButton());
}

} // namespace platform
