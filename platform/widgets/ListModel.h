#pragma once

#include "platform/widgets/ListItem.h"

#include <QAbstractItemModel>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace platform {

struct ListColumn {
    QString caption;
    Qt::Alignment alignment = Qt::AlignLeft;
    int width = 100;
};

// The flat table behind a ListControl: one row per ListItem record, one
// column per ListColumn (at least one) while the details are shown, else
// one column. Between beginUpdate and endUpdate
// structural changes are collected into a single model reset, so filling
// 100,000 items costs one view relayout; outside updates every change is
// reported row by row.
class ListModel : public QAbstractItemModel {
    Q_OBJECT
public:
    using Compare = std::function<int(const ListItem&, const ListItem&)>;

    explicit ListModel(QObject* parent = nullptr);
    ~ListModel() override;

    // Hooks the control installs.
    std::function<void(ListItem&)> fillItem;                  // first time a view needs the item
    std::function<void(ListItem&)> itemDeleting;              // before an item goes
    std::function<void(ListItem&, ItemChange)> itemChanged;   // caption or state changed
    std::function<bool(ListItem&, QString&)> editFinished;    // in-place edit ended with a text
    std::function<void(ListItem&, bool)> selectionRequested;  // setSelected outside updates
    std::function<void(ListItem&, bool)> focusRequested;      // setFocused outside updates
    // The control is going: items go without its hooks from now on (it may
    // be half destroyed). An edit still ending is answered as before.
    void releaseControl();

    int count() const { return static_cast<int>(m_items.size()); }
    ListItem* item(int row) const;
    ListItem& append(const QString& caption);
    ListItem& insert(int row, const QString& caption);
    void remove(ListItem& item);
    // Removes many items in one pass over the rows (remove() renumbers the
    // rows after each one: thousands of items out of 100,000 would cost
    // seconds). Items not in the model are passed over.
    void removeItems(const std::vector<ListItem*>& items);
    void clear();
    void sort(const Compare& compare);

    int columnsDefined() const { return static_cast<int>(m_columns.size()); }
    const ListColumn& column(int index) const { return m_columns.at(static_cast<size_t>(index)); }
    int addColumn(const ListColumn& column);
    void clearColumns();
    void setColumnCaption(int index, const QString& caption);
    void setColumnAlignment(int index, Qt::Alignment alignment);
    // Records a width (the control applies it to the header).
    void storeColumnWidth(int index, int width);
    // Whether the detail columns are columns of the model (the report
    // style) or only the item's description (the other styles, whose views
    // show one column: each item is then one accessible object, named by
    // its caption, its details its description, instead of one per column).
    void setDetailsShown(bool on);
    bool detailsShown() const { return m_detailsShown; }

    void beginUpdate();
    void endUpdate();
    bool isUpdating() const { return m_updateDepth > 0; }
    // Whether a record's selection changed where no selection model saw it
    // (set inside an update, or a selected item removed or cleared away)
    // since the last call.
    bool takeUnreportedSelectionChange() { return std::exchange(m_selectionUnreported, false); }

    QModelIndex indexOf(const ListItem& item, int column = 0) const;
    static ListItem* itemOf(const QModelIndex& index);

    // Sets an item's selection or focus flag without telling any view
    // (the control mirrors the selection model into the records).
    static void markSelected(ListItem& item, bool on) { item.setFlag(ListItem::Selected, on); }
    static void markFocused(ListItem& item, bool on) { item.setFlag(ListItem::Focused, on); }

    // QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    friend class ListItem;
    void itemDataChanged(ListItem& item, ItemChange change, bool reported);
    void selectItem(ListItem& item, bool on);
    void focusItem(ListItem& item, bool on);
    void invalidateItem(ListItem& item);
    void ensureInfo(ListItem& item) const;
    void renumberFrom(int row);
    // Puts the items in a new order and tells the views (or, inside an
    // update, lets the pending reset do it).
    void reorder(const std::function<void(std::vector<std::unique_ptr<ListItem>>&)>& arrange);
    void structuralChangeInUpdate();
    // An item's details as one text, each with its column's caption.
    QString detailsDescription(const ListItem& item) const;
    void columnsChanged();

    std::vector<std::unique_ptr<ListItem>> m_items;
    std::vector<ListColumn> m_columns;
    int m_updateDepth = 0;
    bool m_resetPending = false;
    bool m_dataDirty = false;
    bool m_selectionUnreported = false;
    bool m_detailsShown = true;
    mutable ListItem* m_filling = nullptr;
    ListItem* m_editing = nullptr;
};

} // namespace platform
