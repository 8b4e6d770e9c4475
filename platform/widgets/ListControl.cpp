/*
 * Shows one list of records in two Qt views, a QListView for the icon, small icon and list styles
 * and a tree view for the report style, both on one model and one selection model. Selection and
 * focus live twice, in the records and in the selection model. Normally a change enters through
 * the selection model, and the mirror slots copy it to the records and tell the owner. Inside an
 * update, and across a model reset, the records lead and the selection model is rebuilt from them.
 * m_restoring keeps the mirror slots quiet meanwhile.
 */
#include "platform/widgets/ListControl.h"

#include "platform/widgets/ImageList.h"
#include "platform/widgets/ItemDelegate.h"
#include "platform/widgets/ItemViews.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStackedLayout>

#include <algorithm>

namespace platform {

namespace {

// In pixels. Only the width is fixed: the height of such a cell follows the font and the images
// (rowHeight).
constexpr int kSmallIconCellWidth = 180;

// Drags start from every style. QListView switches dragging off, and drops
// onto its viewport, whenever its movement or view mode is set to a static
// one, so this runs after each of those calls.
void allowDragging(QAbstractItemView& view)
{
    view.setDragEnabled(true);
    view.setDragDropMode(QAbstractItemView::DragOnly);
}

// The control as screen readers see it: the view it shows is its one
// child. The other view is hidden, yet Qt would offer its items too, each
// claiming to be on the screen where the shown view's items are, and a
// screen reader would read every item twice.
class ListControlAccessible : public QAccessibleWidget {
public:
    explicit ListControlAccessible(ListControl* control)
        : QAccessibleWidget(control, QAccessible::Client)
    {
    }
    int childCount() const override { return shown() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override
    {
        return index == 0 && shown() ? QAccessible::queryAccessibleInterface(shown()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // The view behind the interface is compared, so the hidden view gets -1 although it is a
        // child widget too.
        return child && shown() && child->object() == shown() ? 0 : -1;
    }

private:
    // The cast relies on listControlAccessible, which makes this object for a ListControl and
    // nothing else.
    QAbstractItemView* shown() const { return static_cast<ListControl*>(widget())->activeView(); }
};

// Qt asks a factory once for each class name up an object's inheritance chain. Answering only to
// ListControl's own name lets a subclass be asked about under its own name first and still end up
// here. Qt keeps the returned interface and deletes it.
QAccessibleInterface* listControlAccessible(const QString& className, QObject* object)
{
    auto* control = qobject_cast<ListControl*>(object);
    if (!control || className != QLatin1String(ListControl::staticMetaObject.className()))
        return nullptr;
    return new ListControlAccessible(control);
}

} // namespace

ListControl::ListControl(QWidget* parent)
    : ItemControl(parent)
    , m_model(new ListModel(this))
    , m_selection(new QItemSelectionModel(m_model, this))
    , m_delegate(new ItemDelegate(this))
    , m_reportDelegate(new ItemDelegate(this))
    , m_stack(new QStackedLayout(this))
    , m_listView(new HostedListView(*this, this))
    , m_reportView(new HostedTreeView(*this, this))
{
    // The factory serves the whole process, so a static initialiser installs it with the first
    // control and later controls skip it.
    static const bool accessible = [] {
        QAccessible::installFactory(listControlAccessible);
        return true;
    }();
    Q_UNUSED(accessible);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_listView);
    m_stack->addWidget(m_reportView);

    // The model reaches the control through these callbacks alone. They capture `this`, so they
    // must not run once the control is gone.
    m_model->fillItem = [this](ListItem& item) { loadItemInfo(item); };
    m_model->itemDeleting = [this](ListItem& item) { deleting(item); };
    m_model->itemChanged = [this](ListItem& item, ItemChange change) { reportChange(item, change); };
    m_model->editFinished = [this](ListItem& item, QString& text) { return edited(item, text); };
    m_model->selectionRequested = [this](ListItem& item, bool on) { requestSelection(item, on); };
    m_model->focusRequested = [this](ListItem& item, bool on) { requestFocus(item, on); };

    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(m_listView), static_cast<QAbstractItemView*>(m_reportView)}) {
        attachView(view, m_model, m_selection);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setTextElideMode(Qt::ElideRight);
    }
    // One delegate per view: a delegate's commit and close signals go to
    // every view that uses it.
    m_listView->setItemDelegate(m_delegate);
    m_reportView->setItemDelegate(m_reportDelegate);
    m_listView->setUniformItemSizes(true);
    m_listView->setMovement(QListView::Static);
    m_listView->setResizeMode(QListView::Adjust);
    m_listView->setWrapping(true);
    m_listView->setSelectionRectVisible(true);
    allowDragging(*m_listView);
    allowDragging(*m_reportView);

    m_reportView->setRootIsDecorated(false);
    m_reportView->setItemsExpandable(false);
    m_reportView->setUniformRowHeights(true);
    m_reportView->setAllColumnsShowFocus(true);
    m_reportView->setSortingEnabled(false);
    QHeaderView* header = m_reportView->header();
    header->setStretchLastSection(false);
    header->setSectionsMovable(false);
    header->setSectionsClickable(true);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // During a reset the header's sizes are its own or come from restoreAfterReset. Storing them
    // then could replace the widths the model keeps with the header's defaults.
    connect(header, &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (!m_restoring)
            m_model->storeColumnWidth(section, size);
    });
    connect(header, &QHeaderView::sectionClicked, this, [this](int section) {
        applyHeaderState(); // the header flips its own indicator on clicks; the owner decides
        columnClick(section);
    });
    connect(m_selection, &QItemSelectionModel::selectionChanged, this, &ListControl::mirrorSelection);
    connect(m_selection, &QItemSelectionModel::currentChanged, this, &ListControl::mirrorCurrent);
    // m_restoring stays true from here until restoreAfterReset ends, so the selection model being
    // emptied by the reset is not copied into the records as a deselection.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_restoring = true; });
    connect(m_model, &QAbstractItemModel::modelReset, this, &ListControl::restoreAfterReset);

    setMultiSelect(true);
    setReadOnly(false);
    configureViews();
}

// The slots are cut off first, so nothing the views do while they go reaches a half-destroyed
// control. The views are deleted here and not left to QWidget's destructor, because they hold the
// control as their ViewHost and by then that part of it would be gone.
ListControl::~ListControl()
{
    m_model->releaseControl();
    disconnect(m_selection, nullptr, this, nullptr);
    disconnect(m_model, nullptr, this, nullptr);
    delete m_listView;
    delete m_reportView;
}

// Updates may nest, as when invalidateAllItemInfo runs inside the owner's own. The test comes
// before the model is told, so only the outermost call switches painting off.
void ListControl::beginUpdate()
{
    if (!m_model->isUpdating()) {
        m_listView->viewport()->setUpdatesEnabled(false);
        m_reportView->viewport()->setUpdatesEnabled(false);
    }
    m_model->beginUpdate();
}

// The mirror image of beginUpdate: the model is told first, then asked whether an update is still
// open. With two nested updates the first endUpdate leaves painting off, and the second turns it
// on and reports the selection.
void ListControl::endUpdate()
{
    m_model->endUpdate();
    if (!m_model->isUpdating()) {
        m_listView->viewport()->setUpdatesEnabled(true);
        m_reportView->viewport()->setUpdatesEnabled(true);
        activeView()->viewport()->update();
        reportUnseenSelectionChange();
    }
}

void ListControl::deleteItem(ListItem& item)
{
    m_model->remove(item);
    reportUnseenSelectionChange();
}

void ListControl::deleteItems(const std::vector<ListItem*>& items)
{
    m_model->removeItems(items);
    reportUnseenSelectionChange();
}

void ListControl::clear()
{
    m_model->clear();
    reportUnseenSelectionChange();
}

// The order of the two tests matters: while an update is open the model's note is not taken, so it
// is still there for the outermost endUpdate.
void ListControl::reportUnseenSelectionChange()
{
    // Inside an update the records change without the selection model, and
    // a reset clears it without a signal: the owner hears of the selection
    // once the update is over.
    if (!m_model->isUpdating() && m_model->takeUnreportedSelectionChange())
        emit selectionChanged();
}

// The loop runs inside one update, so the views paint once at the end and not after each item.
void ListControl::invalidateAllItemInfo()
{
    beginUpdate();
    for (int i = 0; i < count(); ++i)
        item(i)->invalidateInfo();
    endUpdate();
}

int ListControl::addColumn(const QString& caption, Qt::Alignment alignment, int width)
{
    return m_model->addColumn(ListColumn{caption, alignment, width});
}

void ListControl::clearColumns()
{
    m_model->clearColumns();
}

// This getter and the next two answer an index outside 0 to columnCount() - 1 with a neutral
// value: no caption, left alignment, width 0.
QString ListControl::columnCaption(int index) const
{
    return index >= 0 && index < columnCount() ? m_model->column(index).caption : QString();
}

Qt::Alignment ListControl::columnAlignment(int index) const
{
    return index >= 0 && index < columnCount() ? m_model->column(index).alignment : Qt::AlignLeft;
}

int ListControl::columnWidth(int index) const
{
    return index >= 0 && index < columnCount() ? m_model->column(index).width : 0;
}

// The model holds the width that lasts. Inside an update the header is left alone, since its
// sections may not match the columns yet; restoreAfterReset hands it the stored widths.
void ListControl::setColumnWidth(int index, int width)
{
    if (index < 0 || index >= columnCount())
        return;
    m_model->storeColumnWidth(index, width);
    if (!m_model->isUpdating())
        m_reportView->header()->resizeSection(index, width);
}

// A negative column means that no column shows the indicator.
void ListControl::setSortIndicator(int column, Qt::SortOrder order)
{
    m_sortColumn = column;
    m_sortOrder = order;
    applyHeaderState();
}

void ListControl::setShowColumnHeaders(bool show)
{
    m_reportView->setHeaderHidden(!show);
}

bool ListControl::showColumnHeaders() const
{
    return !m_reportView->isHeaderHidden();
}

// Puts the header back to the order the owner set. Its signals are blocked because
// setSortIndicator would otherwise announce a sort order change nobody asked for.
void ListControl::applyHeaderState()
{
    QHeaderView* header = m_reportView->header();
    const QSignalBlocker blocker(header);
    header->setSortIndicatorShown(m_sortColumn >= 0);
    header->setSortIndicator(m_sortColumn, m_sortOrder);
}

void ListControl::setViewStyle(ViewStyle style)
{
    if (style == m_style)
        return;
    // Must be read before m_style changes: activeView() goes by m_style, and afterwards it would
    // ask the view that is about to be shown.
    const bool hadFocus = activeView()->hasFocus();
    m_style = style;
    configureViews();
    if (QAccessible::isActive()) {
        // Another view is the control's one child for screen readers now.
        QAccessibleEvent reorder(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&reorder);
    }
    if (hadFocus)
        activeView()->setFocus();
    // The current item is shared by both views but the scroll position is not, so the newly shown
    // view may stand somewhere else in the list.
    if (const QModelIndex current = m_selection->currentIndex(); current.isValid())
        activeView()->scrollTo(current);
}

// Brings delegates, views and the stack in line with m_style and the image lists. The delegate's
// layout has to be set before applyCellSizes at the end, because shownIconSize reads it to choose
// between large and small pictures.
void ListControl::configureViews()
{
    const bool icons = m_style == ViewStyle::Icon;
    // Detail columns exist for the report view only; the other views show
    // one column and announce the details as each item's description.
    m_model->setDetailsShown(m_style == ViewStyle::Report);
    m_delegate->setLayout(icons ? ItemDelegate::Layout::IconAbove : ItemDelegate::Layout::IconBeside);
    m_delegate->setImages(icons ? m_largeImages.data() : m_smallImages.data());
    m_delegate->setStateImages(m_stateImages.data());
    m_reportDelegate->setImages(m_smallImages.data());
    m_reportDelegate->setStateImages(m_stateImages.data());

    if (m_style == ViewStyle::Report) {
        m_stack->setCurrentWidget(m_reportView);
    } else {
        m_listView->setViewMode(QListView::ListMode); // icon style is drawn by the delegate, on a grid
        // With wrapping on, the list style fills a column downwards and goes on in the next column
        // to the right; the two icon styles fill rows from left to right.
        m_listView->setFlow(m_style == ViewStyle::List ? QListView::TopToBottom : QListView::LeftToRight);
        m_listView->setWrapping(true);
        m_listView->setWordWrap(icons);
        allowDragging(*m_listView);
        m_stack->setCurrentWidget(m_listView);
    }
    // The control is one stop of the tab chain: the view it shows takes
    // the focus given to it, and the control itself is passed over.
    setFocusProxy(activeView());
    applyCellSizes();
}

// The tallest of text, small icon and state image, plus 4 pixels. With a 17 pixel font, 16 pixel
// icons and no state images this gives 21: the empty QSize has height -1 and never wins.
int ListControl::rowHeight() const
{
    const QSize icon = m_smallImages ? m_smallImages->iconSize() : QSize(16, 16);
    const QSize state = m_stateImages ? m_stateImages->iconSize() : QSize();
    return std::max({fontMetrics().height(), icon.height(), state.height()}) + 4;
}

// Passes the cell of the current style to the delegate and the grid. The report style has no cell:
// `cell` stays invalid, and its rows are sized through the other delegate.
void ListControl::applyCellSizes()
{
    QSize cell;
    switch (m_style) {
    case ViewStyle::Icon:
        cell = iconSpacing();
        break;
    case ViewStyle::SmallIcon:
        cell = QSize(kSmallIconCellWidth, rowHeight());
        break;
    case ViewStyle::List:
        cell = QSize(m_listColumnWidth, rowHeight());
        break;
    case ViewStyle::Report:
        break;
    }
    m_delegate->setCellSize(cell);
    if (m_style != ViewStyle::Report) {
        m_listView->setGridSize(cell);
        // Noted so that imagesChanged can tell a new icon size from a mere new picture.
        m_appliedIconSize = shownIconSize();
        m_listView->setIconSize(m_appliedIconSize);
        m_listView->doItemsLayout();
    } else {
        m_appliedIconSize = shownIconSize();
        m_reportView->setIconSize(m_appliedIconSize);
        // Laid out at once, as setViewStyle scrolls right afterwards. The stack must already show
        // this view, for HostedTreeView puts the layout off while it is hidden.
        m_reportView->doItemsLayout();
    }
    activeView()->viewport()->update();
}

// As with the other two image setters, all of configureViews runs, because the delegates need the
// new list and its icon size may call for other cells.
void ListControl::setSmallImages(ImageList* images)
{
    followImages(m_smallImages, images, [this] { imagesChanged(); });
    configureViews();
}

void ListControl::setLargeImages(ImageList* images)
{
    followImages(m_largeImages, images, [this] { imagesChanged(); });
    configureViews();
}

void ListControl::setStateImages(ImageList* images)
{
    followImages(m_stateImages, images, [this] { imagesChanged(); });
    configureViews();
}

void ListControl::imagesChanged()
{
    // Images come and go all the time (thumbnails arrive one by one); only
    // a new size needs new cells.
    if (shownIconSize() != m_appliedIconSize)
        applyCellSizes();
    else
        activeView()->viewport()->update();
}

QSize ListControl::shownIconSize() const
{
    // Large pictures stand above their captions; every other style shows small ones.
    const bool large = m_style != ViewStyle::Report && m_delegate->layout() == ItemDelegate::Layout::IconAbove;
    if (large)
        return m_largeImages ? m_largeImages->iconSize() : QSize(32, 32);
    return m_smallImages ? m_smallImages->iconSize() : QSize(16, 16);
}

// A cell set by the owner wins. Otherwise, with 32 pixel icons and a 17 pixel font, the width is
// max(100, 48) = 100 and the height 2 + 32 + 4 + 34 + 4 = 76; icons 96 pixels wide make the cell
// 112 wide.
QSize ListControl::iconSpacing() const
{
    if (m_iconCell.isValid())
        return m_iconCell;
    // Room for the icon with a margin on each side, and two lines of caption below it.
    const QSize icon = m_largeImages ? m_largeImages->iconSize() : QSize(32, 32);
    return {std::max(100, icon.width() + 16), 2 + icon.height() + 4 + 2 * fontMetrics().height() + 4};
}

// An invalid size such as QSize() brings the computed cell back.
void ListControl::setIconSpacing(QSize cell)
{
    m_iconCell = cell;
    applyCellSizes();
}

void ListControl::setListColumnWidth(int width)
{
    m_listColumnWidth = std::max(width, 16);
    applyCellSizes();
}

// The mode is also kept in m_multiSelect because a view's selection mode binds only what the user
// does in it. Calls on the selection model go past it, so selectAll and requestSelection check the
// member themselves.
void ListControl::setMultiSelect(bool on)
{
    m_multiSelect = on;
    const auto mode = on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection;
    m_listView->setSelectionMode(mode);
    m_reportView->setSelectionMode(mode);
}

// This and the next two functions read the records, so they hold inside an update as well, when
// the selection model lags behind. Each walks the items from the top; with several selected this
// one returns the topmost.
ListItem* ListControl::selected() const
{
    for (int i = 0; i < count(); ++i) {
        if (item(i)->isSelected())
            return item(i);
    }
    return nullptr;
}

int ListControl::selectedCount() const
{
    int selectedItems = 0;
    for (int i = 0; i < count(); ++i)
        selectedItems += item(i)->isSelected() ? 1 : 0;
    return selectedItems;
}

std::vector<ListItem*> ListControl::selectedItems() const
{
    std::vector<ListItem*> items;
    for (int i = 0; i < count(); ++i) {
        if (item(i)->isSelected())
            items.push_back(item(i));
    }
    return items;
}

void ListControl::selectAll()
{
    if (m_model->isUpdating()) {
        for (int i = 0; i < count(); ++i)
            item(i)->setSelected(true);
        return;
    }
    if (count() == 0)
        return;
    // With single selection, "all" can only be the focused item; without one nothing is selected.
    if (!m_multiSelect) {
        if (ListItem* focused = focusedItem())
            focused->setSelected(true);
        return;
    }
    // One range over all rows and columns makes one change in the selection model, so the owner
    // gets a single selectionChanged and not one per item.
    m_selection->select(QItemSelection(m_model->index(0, 0), m_model->index(count() - 1, m_model->columnCount() - 1)),
                        QItemSelectionModel::Select);
}

void ListControl::clearSelection()
{
    if (m_model->isUpdating()) {
        for (int i = 0; i < count(); ++i)
            item(i)->setSelected(false);
        return;
    }
    m_selection->clearSelection();
}

// Inside an update the selection model's current index is out of date, so the records are searched
// instead.
ListItem* ListControl::focusedItem() const
{
    if (!m_model->isUpdating())
        return ListModel::itemOf(m_selection->currentIndex());
    for (int i = 0; i < count(); ++i) {
        if (item(i)->isFocused())
            return item(i);
    }
    return nullptr;
}

// Changes the selection model only; the record is marked when the resulting signal reaches
// mirrorSelection. Without multiple selection ClearAndSelect drops the item selected before. Rows
// takes in the detail columns, so the whole report row is selected.
void ListControl::requestSelection(ListItem& item, bool on)
{
    if (!on) {
        m_selection->select(m_model->indexOf(item), QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        return;
    }
    const auto command = m_multiSelect ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect;
    m_selection->select(m_model->indexOf(item), command | QItemSelectionModel::Rows);
}

void ListControl::requestFocus(ListItem& item, bool on)
{
    // NoUpdate moves the focus and leaves the selection as it is. Taking the focus away sets an
    // invalid index, after which no item is current.
    m_selection->setCurrentIndex(on ? m_model->indexOf(item) : QModelIndex(), QItemSelectionModel::NoUpdate);
}

// The ranges only say where to look; whether a row is selected now is asked of the selection
// model. Moving a single selection from row 2 to row 5 marks both records, then sends two
// itemChanged and one selectionChanged. A row met again in another range already agrees with its
// record and is not reported twice.
void ListControl::mirrorSelection(const QItemSelection& selected, const QItemSelection& deselected)
{
    if (m_restoring)
        return;
    std::vector<ListItem*> changed;
    const auto mirror = [&](const QItemSelection& ranges) {
        for (const QItemSelectionRange& range : ranges) {
            for (int row = range.top(); row <= range.bottom(); ++row) {
                ListItem* item = m_model->item(row);
                if (!item)
                    continue;
                const bool now = m_selection->isSelected(m_model->index(row, 0));
                if (now != item->isSelected()) {
                    ListModel::markSelected(*item, now);
                    changed.push_back(item);
                }
            }
        }
    };
    mirror(deselected);
    mirror(selected);
    // Reported only after all records are marked, so an owner that reads the selection in its
    // handler sees the final state.
    for (ListItem* item : changed)
        reportChange(*item, ItemChange::State);
    if (!changed.empty()) {
        // This signal tells of the records as they are now, whatever
        // changed before it unseen (a selected row being removed).
        m_model->takeUnreportedSelectionChange();
        emit selectionChanged();
    }
}

void ListControl::mirrorCurrent(const QModelIndex& current, const QModelIndex& previous)
{
    if (m_restoring)
        return;
    ListItem* was = ListModel::itemOf(previous);
    ListItem* now = ListModel::itemOf(current);
    // Moving between columns of one row changes the index but not the item, and is no change of
    // focus.
    if (was == now)
        return;
    if (was && was->isFocused()) {
        ListModel::markFocused(*was, false);
        reportChange(*was, ItemChange::State);
    }
    if (now) {
        ListModel::markFocused(*now, true);
        reportChange(*now, ItemChange::State);
    }
}

// Collects neighbouring selected rows into ranges, so rows 1, 2, 3 and 7 become 1 to 3 and 7 to 7,
// and applies them in one call. That keeps the selection short when thousands of rows are
// selected.
void ListControl::restoreAfterReset()
{
    // The records hold the truth about selection and focus; views were reset.
    m_restoring = true;
    QItemSelection selection;
    const int lastColumn = m_model->columnCount() - 1;
    ListItem* focused = nullptr;
    for (int row = 0; row < count();) {
        ListItem* first = item(row);
        if (first->isFocused())
            focused = first;
        if (!first->isSelected()) {
            ++row;
            continue;
        }
        int end = row;
        while (end + 1 < count() && item(end + 1)->isSelected()) {
            ++end;
            // The outer loop jumps past this run, so a focused item inside it would be missed
            // without this check.
            if (item(end)->isFocused())
                focused = item(end);
        }
        selection.select(m_model->index(row, 0), m_model->index(end, lastColumn));
        row = end + 1;
    }
    // The records already hold this state, so the mirror slots ignore the signals from here on.
    // The focus comes after the selection, with NoUpdate, so that it does not disturb it.
    m_selection->select(selection, QItemSelectionModel::ClearAndSelect);
    if (focused)
        m_selection->setCurrentIndex(m_model->indexOf(*focused), QItemSelectionModel::NoUpdate);
    QHeaderView* header = m_reportView->header();
    for (int i = 0; i < columnCount(); ++i)
        header->resizeSection(i, m_model->column(i).width);
    applyHeaderState();
    // Cleared last: the header's resize signals above must not be stored either.
    m_restoring = false;
}

void ListControl::reportChange(ListItem& item, ItemChange change)
{
    emit itemChanged(&item, change);
}

// The triggers cover only edits begun by a click on a selected item. editCaption starts its edit
// whatever they are, and there viewMayEdit decides.
void ListControl::setReadOnly(bool on)
{
    m_readOnly = on;
    const auto triggers = on ? QAbstractItemView::NoEditTriggers : QAbstractItemView::SelectedClicked;
    m_listView->setEditTriggers(triggers);
    m_reportView->setEditTriggers(triggers);
}

// Returns false when the item has no index, an update is open, or the view does not start the
// edit. The item is scrolled into view first, and the text can be selected only once the editor
// exists.
bool ListControl::editCaption(ListItem& item, EditSelection selection)
{
    const QModelIndex index = m_model->indexOf(item);
    if (!index.isValid() || m_model->isUpdating())
        return false;
    activeView()->scrollTo(index);
    const bool started = m_style == ViewStyle::Report ? m_reportView->startEdit(index) : m_listView->startEdit(index);
    if (started)
        selectInOpenEditor(*activeView(), selection);
    return started;
}

bool ListControl::isEditing() const
{
    return m_style == ViewStyle::Report ? m_reportView->isEditing() : m_listView->isEditing();
}

QAbstractItemView* ListControl::activeView() const
{
    if (m_style == ViewStyle::Report)
        return m_reportView;
    return m_listView;
}

// `pos` is in the control's coordinates, while the views look items up in their viewport's. If the
// viewport starts 24 pixels down, below the column headers, y = 30 becomes 6.
QModelIndex ListControl::indexAt(QPoint pos) const
{
    QAbstractItemView* view = activeView();
    return view->indexAt(view->viewport()->mapFrom(this, pos));
}

ItemDelegate* ListControl::activeDelegate() const
{
    return m_style == ViewStyle::Report ? m_reportDelegate : m_delegate;
}

QStyleOptionViewItem ListControl::optionFor(const QModelIndex& index) const
{
    return m_style == ViewStyle::Report ? m_reportView->itemOption(index) : m_listView->itemOption(index);
}

ListHit ListControl::hitTest(QPoint pos) const
{
    if (m_model->isUpdating())
        return {};
    const QModelIndex index = indexAt(pos);
    ListItem* item = ListModel::itemOf(index);
    if (!item)
        return {};
    // The parts are measured from the item's own index, even if the position lies in a detail
    // column; such a column has only text, so a hit there counts as the label.
    const QModelIndex first = m_model->indexOf(*item);
    const QPoint inViewport = activeView()->viewport()->mapFrom(this, pos);
    ItemPart part = activeDelegate()->partAt(optionFor(first), first, inViewport);
    if (index.column() > 0)
        part = ItemPart::Label;
    // A position in the item's cell but on none of its parts is reported as no item at all;
    // itemWithin is the call that still returns the item there.
    if (part == ItemPart::Nowhere)
        return {};
    return {item, part};
}

ListItem* ListControl::itemWithin(QPoint pos) const
{
    if (m_model->isUpdating())
        return nullptr;
    return ListModel::itemOf(indexAt(pos));
}

QRect ListControl::itemRect(const ListItem& item, ItemRect kind) const
{
    const QModelIndex index = m_model->indexOf(item);
    if (!index.isValid() || m_model->isUpdating())
        return {};
    QAbstractItemView* view = activeView();
    QRect rect;
    if (kind == ItemRect::Bounds) {
        rect = view->visualRect(index);
        // The view gives the rectangle of the first column only, so it is widened to all columns.
        // Widths of 200, 80 and 60 from left 0 give right = 339, since QRect's right edge is the
        // last pixel inside.
        if (m_style == ViewStyle::Report)
            rect.setRight(rect.left() + m_reportView->header()->length() - 1);
    } else {
        rect = activeDelegate()->geometry(optionFor(index), index).part(kind);
    }
    // From the viewport's coordinates back to the control's, the reverse of indexAt.
    return rect.translated(view->viewport()->mapTo(this, QPoint(0, 0)));
}

void ListControl::scrollToItem(const ListItem& item)
{
    const QModelIndex index = m_model->indexOf(item);
    if (index.isValid() && !m_model->isUpdating())
        activeView()->scrollTo(index);
}

void ListControl::columnClick(int column)
{
    emit columnClicked(column);
}

// The views ask this from their edit() before an editor opens; an index without an item is
// refused.
bool ListControl::viewMayEdit(const QModelIndex& index)
{
    ListItem* item = ListModel::itemOf(index);
    return item && canEdit(*item);
}

// Return and Enter activate the focused item. While an editor is open they belong to it, and
// without a focused item the key is left to others: false means not handled.
bool ListControl::viewKeyPressed(QKeyEvent& event)
{
    if ((event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) && !isEditing()) {
        if (ListItem* item = focusedItem()) {
            emit itemActivated(item);
            return true;
        }
    }
    return false;
}

// Takes only a left double click on an item, which activates it just as Enter does; any other
// press is passed on with false.
bool ListControl::viewMousePressed(QMouseEvent& event)
{
    if (event.type() == QEvent::MouseButtonDblClick && event.button() == Qt::LeftButton) {
        if (ListItem* item = itemAt(event.position().toPoint())) {
            emit itemActivated(item);
            return true;
        }
    }
    return false;
}

} // namespace platform
