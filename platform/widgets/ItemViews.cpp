#include "platform/widgets/ItemViews.h"

#include <QLineEdit>

#include "platform/widgets/ImageList.h" // ItemDelegate.h keeps QPointers to image lists
#include "platform/widgets/ItemDelegate.h"

#include <QApplication>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyle>

#include <utility>

namespace platform {

void selectInOpenEditor(QAbstractItemView& view, EditSelection selection)
{
    if (selection == EditSelection::WholeName)
        return;
    for (QLineEdit* editor : view.viewport()->findChildren<QLineEdit*>()) {
        if (!editor->isVisible())
            continue;
        const qsizetype dot = editor->text().lastIndexOf(u'.');
        if (dot > 0)
            editor->setSelection(0, int(dot));
    }
}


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

// Whether the keyboard focus is in the view or in its in-place editor.
bool focusWithin(const QAbstractItemView& view)
{
    const QWidget* focus = QApplication::focusWidget();
    return focus && (focus == &view || view.isAncestorOf(focus));
}

// The selection of a view without the focus is drawn in the inactive
// colour group. Qt does so by the view's own focus, which its in-place
// editor takes: the pane being typed in counts as having the focus here.
void markFocus(const QAbstractItemView& view, QStyleOptionViewItem& option)
{
    if (!focusWithin(view))
        option.state &= ~QStyle::State_Active;
    else if (view.isActiveWindow())
        option.state |= QStyle::State_Active;
}

// Styles that give the inactive group the active highlight (Fusion does)
// would show both panes' selections alike: the inactive highlight becomes
// the highlight laid at 40 % over the base colour, its text the normal text.
void distinctInactiveSelection(QAbstractItemView& view)
{
    QPalette palette = view.palette();
    const QColor highlight = palette.color(QPalette::Active, QPalette::Highlight);
    if (palette.color(QPalette::Inactive, QPalette::Highlight) != highlight)
        return;
    const QColor base = palette.color(QPalette::Active, QPalette::Base);
    auto mix = [](int over, int under) { return (over * 2 + under * 3) / 5; };
    const QColor tint(mix(highlight.red(), base.red()), mix(highlight.green(), base.green()),
                      mix(highlight.blue(), base.blue()));
    palette.setColor(QPalette::Inactive, QPalette::Highlight, tint);
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, palette.color(QPalette::Active, QPalette::Text));
    view.setPalette(palette);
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
    distinctInactiveSelection(*this);
}

void HostedListView::initViewItemOption(QStyleOptionViewItem* option) const
{
    QListView::initViewItemOption(option);
    markFocus(*this, *option);
}

void HostedListView::focusInEvent(QFocusEvent* event)
{
    QListView::focusInEvent(event);
    viewport()->update(); // every selected item changes colour, not only the current one
}

void HostedListView::focusOutEvent(QFocusEvent* event)
{
    QListView::focusOutEvent(event);
    viewport()->update();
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
    const bool started = QListView::edit(index, trigger, event);
    if (started && showsWholeCaptions())
        viewport()->update(); // the editor replaces the whole caption drawn below the item
    return started;
}

void HostedListView::paintEvent(QPaintEvent* event)
{
    QListView::paintEvent(event);
    const QModelIndex current = currentIndex();
    if (!showsWholeCaptions() || !current.isValid() || !selectionModel() || !selectionModel()->isSelected(current)
        || state() == EditingState)
        return;
    auto* delegate = static_cast<ItemDelegate*>(itemDelegate());
    QStyleOptionViewItem option = itemOption(current);
    option.state |= QStyle::State_Selected;
    if (delegate->wholeCaptionRect(option, current).isEmpty())
        return;
    QPainter painter(viewport());
    delegate->paintWholeCaption(&painter, option, current);
}

bool HostedListView::showsWholeCaptions() const
{
    auto* delegate = qobject_cast<ItemDelegate*>(itemDelegate());
    return delegate && delegate->layout() == ItemDelegate::Layout::IconAbove;
}

void HostedListView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QListView::currentChanged(current, previous);
    if (showsWholeCaptions())
        viewport()->update();
}

void HostedListView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    QListView::selectionChanged(selected, deselected);
    if (showsWholeCaptions())
        viewport()->update();
}

void HostedListView::startDrag(Qt::DropActions)
{
    m_host.viewStartsDrag(dragButton());
}

HostedTreeView::HostedTreeView(ViewHost& host, QWidget* parent)
    : QTreeView(parent)
    , m_host(host)
{
    distinctInactiveSelection(*this);
}

void HostedTreeView::initViewItemOption(QStyleOptionViewItem* option) const
{
    QTreeView::initViewItemOption(option);
    markFocus(*this, *option);
}

void HostedTreeView::focusInEvent(QFocusEvent* event)
{
    QTreeView::focusInEvent(event);
    viewport()->update();
}

void HostedTreeView::focusOutEvent(QFocusEvent* event)
{
    QTreeView::focusOutEvent(event);
    viewport()->update();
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

void HostedTreeView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    const bool walks = hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem;
    QTreeView::closeEditor(editor, m_treeClicks && walks ? QAbstractItemDelegate::NoHint : hint);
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
