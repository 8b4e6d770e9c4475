/*
 * Presents a flat list of records to Qt's views, with each valid index carrying a pointer to its
 * record. A record also stores its row, renumbered whenever rows move, so an index can be made
 * from a record without a search. Outside an update, row and value changes are signalled at once;
 * between beginUpdate and endUpdate they merge into one reset, or into one dataChanged if only
 * values changed. Optional hooks fill items on demand, judge edits, hear of deletions and carry
 * out selection and focus requests.
 */
#include "platform/widgets/ListModel.h"

#include "platform/widgets/ItemRoles.h"

#include <algorithm>

namespace platform {

ListModel::ListModel(QObject* parent)
    : QAbstractItemModel(parent)
{
}

// Without these hooks selectItem and focusItem write the flags themselves, and removals no longer
// call out.
void ListModel::releaseControl()
{
    fillItem = nullptr;
    itemDeleting = nullptr;
    itemChanged = nullptr;
    selectionRequested = nullptr;
    focusRequested = nullptr;
}

ListModel::~ListModel() = default;

ListItem* ListModel::item(int row) const
{
    if (row < 0 || row >= count())
        return nullptr;
    return m_items[static_cast<size_t>(row)].get();
}

// Keeps m_row equal to the position in m_items. Callers pass the first row that may have moved;
// those before it keep their numbers.
void ListModel::renumberFrom(int row)
{
    for (int i = std::max(row, 0); i < count(); ++i)
        m_items[static_cast<size_t>(i)]->m_row = i;
}

// Opens one model reset for the whole update, which endUpdate closes. Qt wants beginResetModel
// before the data changes, so callers run this first; later calls in the same update find
// m_resetPending set and do nothing.
void ListModel::structuralChangeInUpdate()
{
    if (!m_resetPending) {
        beginResetModel();
        m_resetPending = true;
    }
}

ListItem& ListModel::append(const QString& caption)
{
    return insert(count(), caption);
}

ListItem& ListModel::insert(int row, const QString& caption)
{
    // A row out of range goes to the nearer end: with three items, -5 becomes 0 and 10 becomes 3.
    row = std::clamp(row, 0, count());
    std::unique_ptr<ListItem> record(new ListItem(*this, caption));
    // Taken before the move below: ownership changes hands, but the record stays at its address.
    ListItem& item = *record;
    if (isUpdating()) {
        structuralChangeInUpdate();
        m_items.insert(m_items.begin() + row, std::move(record));
        renumberFrom(row);
        return item;
    }
    beginInsertRows({}, row, row);
    m_items.insert(m_items.begin() + row, std::move(record));
    renumberFrom(row);
    endInsertRows();
    return item;
}

void ListModel::remove(ListItem& item)
{
    // The stored row is checked against its slot, so a record that is not in this list is ignored.
    const int row = item.m_row;
    if (row < 0 || row >= count() || m_items[static_cast<size_t>(row)].get() != &item)
        return;
    // The flag goes with the record, so the change to the selected set is noted while it can still
    // be read.
    if (item.isSelected())
        m_selectionUnreported = true;
    if (itemDeleting)
        itemDeleting(item);
    if (m_filling == &item)
        m_filling = nullptr;
    // setData reads m_editing after its hook to learn whether the edited item still exists.
    if (m_editing == &item)
        m_editing = nullptr;
    // The record lives until the views have let go of its row.
    std::unique_ptr<ListItem> gone;
    if (isUpdating()) {
        structuralChangeInUpdate();
        gone = std::move(m_items[static_cast<size_t>(row)]);
        m_items.erase(m_items.begin() + row);
        renumberFrom(row);
        return;
    }
    beginRemoveRows({}, row, row);
    gone = std::move(m_items[static_cast<size_t>(row)]);
    m_items.erase(m_items.begin() + row);
    renumberFrom(row);
    endRemoveRows();
}

// Marks the rows first and compacts afterwards: one pass over the list instead of a shift and a
// renumbering per item. Outside an update the views get a single reset.
void ListModel::removeItems(const std::vector<ListItem*>& items)
{
    std::vector<char> gone(m_items.size(), 0);
    int first = count();
    for (ListItem* item : items) {
        const int row = item ? item->m_row : -1;
        // Skips null pointers, records of other lists and duplicates already marked in `gone`, so
        // the deletion hook runs once per item.
        if (row < 0 || row >= count() || m_items[static_cast<size_t>(row)].get() != item || gone[static_cast<size_t>(row)])
            continue;
        if (item->isSelected())
            m_selectionUnreported = true;
        if (itemDeleting)
            itemDeleting(*item);
        if (m_filling == item)
            m_filling = nullptr;
        if (m_editing == item)
            m_editing = nullptr;
        gone[static_cast<size_t>(row)] = 1;
        first = std::min(first, row);
    }
    if (first == count())
        return;
    const bool updating = isUpdating();
    if (updating)
        structuralChangeInUpdate();
    else
        beginResetModel();
    // The records live until the views have let go of their rows.
    std::vector<std::unique_ptr<ListItem>> removed;
    // Survivors slide down over the gaps in their old order. Removing rows 1 and 3 of five starts
    // with kept = 1; row 2 moves to slot 1, row 4 to slot 2, and the list is cut to three.
    std::size_t kept = static_cast<std::size_t>(first);
    for (std::size_t at = kept; at < m_items.size(); ++at) {
        if (gone[at])
            removed.push_back(std::move(m_items[at]));
        else
            m_items[kept++] = std::move(m_items[at]);
    }
    m_items.resize(kept);
    renumberFrom(first);
    if (!updating)
        endResetModel();
}

void ListModel::clear()
{
    // The hooks run for the whole list before the first record is destroyed, so each call still
    // finds its item in place.
    for (const auto& item : m_items) {
        if (item->isSelected())
            m_selectionUnreported = true;
        if (itemDeleting)
            itemDeleting(*item);
    }
    m_filling = nullptr;
    m_editing = nullptr;
    if (isUpdating()) {
        structuralChangeInUpdate();
        m_items.clear();
        return;
    }
    beginResetModel();
    m_items.clear();
    endResetModel();
}

// `arrange` may only permute the records: the persistent indexes are translated through their
// record pointers afterwards, so a record dropped here would leave them pointing at freed memory.
void ListModel::reorder(const std::function<void(std::vector<std::unique_ptr<ListItem>>&)>& arrange)
{
    if (isUpdating()) {
        structuralChangeInUpdate();
        arrange(m_items);
        renumberFrom(0);
        return;
    }
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Read after layoutAboutToBeChanged, because selection models and views may create persistent
    // indexes in answer to that signal.
    const QModelIndexList before = persistentIndexList();
    arrange(m_items);
    renumberFrom(0);
    // Every index points at its record, so its new row is the record's row.
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before) {
        ListItem* moved = itemOf(index);
        after.append(moved ? createIndex(moved->m_row, index.column(), moved) : QModelIndex());
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ListModel::sort(const Compare& compare)
{
    if (!compare || m_items.size() < 2)
        return;
    reorder([&compare](std::vector<std::unique_ptr<ListItem>>& items) {
        // Items that compare as 0 keep their present order, so sorting by name and then by type
        // leaves each type sorted by name.
        std::stable_sort(items.begin(), items.end(),
                         [&compare](const std::unique_ptr<ListItem>& a, const std::unique_ptr<ListItem>& b) {
                             return compare(*a, *b) < 0;
                         });
    });
}

void ListModel::columnsChanged()
{
    if (isUpdating()) {
        structuralChangeInUpdate();
        return;
    }
    // Nothing changes in between; the reset alone makes the views read the columns again.
    beginResetModel();
    endResetModel();
}

int ListModel::addColumn(const ListColumn& column)
{
    // A new column can change columnCount, so it has to be added inside a reset.
    if (isUpdating())
        structuralChangeInUpdate();
    else
        beginResetModel();
    m_columns.push_back(column);
    if (!isUpdating())
        endResetModel();
    return columnsDefined() - 1;
}

void ListModel::clearColumns()
{
    if (m_columns.empty())
        return;
    if (isUpdating())
        structuralChangeInUpdate();
    else
        beginResetModel();
    m_columns.clear();
    if (!isUpdating())
        endResetModel();
}

void ListModel::setColumnCaption(int index, const QString& caption)
{
    if (index < 0 || index >= columnsDefined())
        return;
    m_columns[static_cast<size_t>(index)].caption = caption;
    // A column that is not shown has no header to refresh, but its caption is part of the
    // accessible description of column 0. With details hidden, a new caption for column 2
    // therefore signals that role instead.
    if (index < columnCount())
        emit headerDataChanged(Qt::Horizontal, index, index);
    else if (!isUpdating() && count() > 0)
        emit dataChanged(this->index(0, 0), this->index(count() - 1, 0), {Qt::AccessibleDescriptionRole});
}

void ListModel::setColumnAlignment(int index, Qt::Alignment alignment)
{
    if (index < 0 || index >= columnsDefined())
        return;
    m_columns[static_cast<size_t>(index)].alignment = alignment;
    // The alignment of a column that is not shown is only stored; data reads it once details are
    // shown.
    if (index >= columnCount())
        return;
    emit headerDataChanged(Qt::Horizontal, index, index);
    if (!isUpdating() && count() > 0)
        emit dataChanged(this->index(0, index), this->index(count() - 1, index));
}

// Switches columnCount between 1 and the defined columns, hence the reset. The column definitions
// and detail texts are kept.
void ListModel::setDetailsShown(bool on)
{
    if (on == m_detailsShown)
        return;
    if (isUpdating())
        structuralChangeInUpdate();
    else
        beginResetModel();
    m_detailsShown = on;
    if (!isUpdating())
        endResetModel();
}

// Stores the number without a signal, so no view is resized from here.
void ListModel::storeColumnWidth(int index, int width)
{
    if (index >= 0 && index < columnsDefined())
        m_columns[static_cast<size_t>(index)].width = width;
}

void ListModel::beginUpdate()
{
    ++m_updateDepth;
}

void ListModel::endUpdate()
{
    // Only the outermost call goes on: at depth 2 the first call leaves 1 and returns. A call
    // without a matching beginUpdate returns before the counter could drop below zero.
    if (m_updateDepth == 0 || --m_updateDepth > 0)
        return;
    if (m_resetPending) {
        // Both flags are cleared before the signal, so a slot that starts another update finds a
        // clean state. The reset makes views read everything again, which covers pending value
        // changes too.
        m_resetPending = false;
        m_dataDirty = false;
        endResetModel();
    } else if (m_dataDirty) {
        m_dataDirty = false;
        if (count() > 0)
            emit dataChanged(index(0, 0), index(count() - 1, columnCount() - 1));
    }
}

QModelIndex ListModel::indexOf(const ListItem& item, int column) const
{
    if (item.m_row < 0 || item.m_row >= count() || column < 0 || column >= columnCount())
        return {};
    return createIndex(item.m_row, column, const_cast<ListItem*>(&item));
}

// Expects an index made by this model, since the internal pointer is cast without a check.
ListItem* ListModel::itemOf(const QModelIndex& index)
{
    return index.isValid() ? static_cast<ListItem*>(index.internalPointer()) : nullptr;
}

// `reported` only decides whether the itemChanged hook is called; the views are told either way.
// In an update the hook still runs at once, while the views wait for endUpdate.
void ListModel::itemDataChanged(ListItem& item, ItemChange change, bool reported)
{
    // Values set by the first-shown fill are read right after it returns.
    if (m_filling == &item)
        return;
    if (isUpdating())
        m_dataDirty = true;
    else if (item.m_row >= 0)
        emit dataChanged(indexOf(item, 0), indexOf(item, columnCount() - 1));
    if (reported && itemChanged)
        itemChanged(item, change);
}

// During an update, or without a hook, the flag is written directly and the difference noted in
// m_selectionUnreported. Otherwise the flag is left alone and the request goes to the hook.
void ListModel::selectItem(ListItem& item, bool on)
{
    if (isUpdating() || !selectionRequested) {
        if (item.isSelected() != on)
            m_selectionUnreported = true;
        item.setFlag(ListItem::Selected, on);
        itemDataChanged(item, ItemChange::State, true);
        return;
    }
    selectionRequested(item, on);
}

void ListModel::focusItem(ListItem& item, bool on)
{
    if (isUpdating() || !focusRequested) {
        if (on) {
            // At most one item has the focus, so the flag is taken from all of them before it is
            // given to the new one.
            for (const auto& other : m_items)
                other->setFlag(ListItem::Focused, false);
        }
        item.setFlag(ListItem::Focused, on);
        itemDataChanged(item, ItemChange::State, true);
        return;
    }
    focusRequested(item, on);
}

// Only drops the mark that the fill has run. The fill itself waits until a view, prompted by
// dataChanged, asks data for a value that needs it.
void ListModel::invalidateItem(ListItem& item)
{
    item.setFlag(ListItem::InfoLoaded, false);
    if (isUpdating())
        m_dataDirty = true;
    else if (item.m_row >= 0)
        emit dataChanged(indexOf(item, 0), indexOf(item, columnCount() - 1));
}

// data calls this before reading a value the fill may supply. Captions and drop highlights are
// read without it, so asking for a name alone starts no fill.
void ListModel::ensureInfo(ListItem& item) const
{
    item.fillOnFirstShow(fillItem, m_filling);
}

QModelIndex ListModel::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() || row < 0 || row >= count() || column < 0 || column >= columnCount())
        return {};
    return createIndex(row, column, m_items[static_cast<size_t>(row)].get());
}

QModelIndex ListModel::parent(const QModelIndex&) const
{
    return {};
}

int ListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

int ListModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    // At least one column even when none is defined, so captions can be shown. With four defined
    // this gives 4 while details are shown and 1 while they are hidden.
    return m_detailsShown ? std::max(1, columnsDefined()) : 1;
}

bool ListModel::hasChildren(const QModelIndex& parent) const
{
    return !parent.isValid() && count() > 0;
}

QVariant ListModel::data(const QModelIndex& index, int role) const
{
    ListItem* item = itemOf(index);
    // An index kept across a sort or removal without being persistent may carry a row its record
    // has left; it gets no data.
    if (!item || item->m_row != index.row())
        return {};
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (column == 0)
            return item->caption();
        ensureInfo(*item);
        return item->subItem(column - 1);
    case Qt::AccessibleTextRole:
    case Qt::ToolTipRole:
        // The whole name: a screen reader's and the tooltip of a caption drawn elided.
        return column == 0 ? QVariant(item->caption()) : QVariant();
    case Qt::AccessibleDescriptionRole:
        // Only while details are hidden: otherwise each detail is a cell that can be read by
        // itself.
        if (column == 0 && !m_detailsShown) {
            ensureInfo(*item);
            return detailsDescription(*item);
        }
        return {};
    case Qt::TextAlignmentRole:
        // Column 0 stays left-aligned in its cells, whatever alignment was defined for it.
        if (column > 0 && column < columnsDefined())
            return static_cast<int>(m_columns[static_cast<size_t>(column)].alignment | Qt::AlignVCenter);
        return static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter);
    case ImageIndexRole:
        ensureInfo(*item);
        return item->imageIndex();
    case SelectedImageIndexRole:
        return -1;
    case OverlayIndexRole:
        ensureInfo(*item);
        return item->overlayIndex();
    case StateIndexRole:
        ensureInfo(*item);
        return item->stateIndex();
    case GhostedRole:
        ensureInfo(*item);
        return item->isCut();
    case DropHighlightRole:
        return item->isDropHighlighted();
    default:
        return {};
    }
}

bool ListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    ListItem* item = itemOf(index);
    if (!item || role != Qt::EditRole || index.column() != 0)
        return false;
    QString text = value.toString();
    // The hook may delete the item (or every item): m_editing tells.
    m_editing = item;
    const bool accepted = !editFinished || editFinished(*item, text);
    // Uses m_editing rather than `item`, because removal sets it to null. The text is taken as the
    // hook left it, and setCaption notifies the views.
    if (accepted && m_editing)
        m_editing->setCaption(text);
    m_editing = nullptr;
    return accepted;
}

QString ListModel::detailsDescription(const ListItem& item) const
{
    // "Тип: Папка, Изменён: 19.12.2026 18:57": each detail with its column's
    // caption, empty ones (a folder's size) left out.
    QStringList parts;
    // Starts at 1 because column 0 is the caption; column 3 takes sub-item 2. Sub-items beyond the
    // defined columns are left out, and missing ones read as empty.
    for (int column = 1; column < columnsDefined(); ++column) {
        const QString text = item.subItem(column - 1);
        if (text.isEmpty())
            continue;
        const QString& caption = m_columns[static_cast<size_t>(column)].caption;
        parts << (caption.isEmpty() ? text : caption + QStringLiteral(": ") + text);
    }
    return parts.join(QStringLiteral(", "));
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Checked against the defined columns, not the shown ones, so headers can be read even while
    // details are hidden.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnsDefined())
        return {};
    const ListColumn& column = m_columns[static_cast<size_t>(section)];
    if (role == Qt::DisplayRole)
        return column.caption;
    if (role == Qt::TextAlignmentRole)
        return static_cast<int>(column.alignment | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags ListModel::flags(const QModelIndex& index) const
{
    // The invalid index stands for the list itself, so a drop can also land outside the items.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled
        | Qt::ItemIsDropEnabled | Qt::ItemNeverHasChildren;
    // Matches setData, which refuses edits in other columns.
    if (index.column() == 0)
        flags |= Qt::ItemIsEditable;
    return flags;
}

} // namespace platform
