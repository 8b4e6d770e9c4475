#pragma once

#include "platform/widgets/ItemControl.h"
#include "platform/widgets/ItemRoles.h"
#include "platform/widgets/ListItem.h"
#include "platform/widgets/ListModel.h"

#include <QPointer>

#include <vector>

class QItemSelection;
class QItemSelectionModel;
class QStackedLayout;

namespace platform {

class HostedListView;
class HostedTreeView;
class ImageList;
class ItemDelegate;

enum class ViewStyle { Icon, SmallIcon, List, Report };

struct ListHit {
    ListItem* item = nullptr;
    ItemPart part = ItemPart::Nowhere;
};

// The item-based list control: items with caption, detail texts, image,
// overlay, state image, ghosted "cut" state and a record of the caller's;
// view styles icon, small icon, list and report; columns; custom sort;
// hit testing; in-place editing; multi-selection. One model and one
// selection model are shown by a QListView (icon, small icon, list) and a
// QTreeView with a header (report); switching styles keeps items and
// selection. No widget per item.
//
// What a caller computes when an item is first drawn (image, overlay,
// state image, detail texts, cut state) goes into loadItemInfo /
// onItemFirstShown: it runs the first time a view needs one of those
// values for the item and is kept until the item is invalidated.
class ListControl : public ItemControl {
    Q_OBJECT
public:
    using Compare = ListModel::Compare;

    explicit ListControl(QWidget* parent = nullptr);
    ~ListControl() override;

    // Items
    int count() const { return m_model->count(); }
    ListItem* item(int index) const { return m_model->item(index); }
    ListItem& addItem(const QString& caption) { return m_model->append(caption); }
    ListItem& insertItem(int index, const QString& caption) { return m_model->insert(index, caption); }
    void deleteItem(ListItem& item);
    // Deletes many items in one pass (see ListModel::removeItems).
    void deleteItems(const std::vector<ListItem*>& items);
    void clear();
    // Batches changes: nothing is laid out or drawn until the outermost
    // endUpdate, which rebuilds the views once. Selection and focus survive.
    void beginUpdate();
    void endUpdate();
    bool isUpdating() const { return m_model->isUpdating(); }
    // Sorts by a caller's comparison (negative, zero, positive); stable.
    void sortItems(const Compare& compare) { m_model->sort(compare); }
    // Makes the first-shown fill run again for every item when next drawn.
    void invalidateAllItemInfo();

    // Columns (report style). Widths follow the user's resizing.
    int addColumn(const QString& caption, Qt::Alignment alignment = Qt::AlignLeft, int width = 100);
    void clearColumns();
    int columnCount() const { return m_model->columnsDefined(); }
    QString columnCaption(int index) const;
    Qt::Alignment columnAlignment(int index) const;
    int columnWidth(int index) const;
    void setColumnWidth(int index, int width);
    void setSortIndicator(int column, Qt::SortOrder order);
    void clearSortIndicator() { setSortIndicator(-1, Qt::AscendingOrder); }
    int sortIndicatorColumn() const { return m_sortColumn; }
    Qt::SortOrder sortIndicatorOrder() const { return m_sortOrder; }
    void setShowColumnHeaders(bool show);
    bool showColumnHeaders() const;

    // Appearance
    ViewStyle viewStyle() const { return m_style; }
    void setViewStyle(ViewStyle style);
    // Small images serve the small icon, list and report styles, large
    // images the icon style; state images are drawn before the icon.
    // Not owned.
    void setSmallImages(ImageList* images);
    void setLargeImages(ImageList* images);
    void setStateImages(ImageList* images);
    ImageList* smallImages() const { return m_smallImages; }
    ImageList* largeImages() const { return m_largeImages; }
    ImageList* stateImages() const { return m_stateImages; }
    // Cell of one item in the icon style (icons are arranged on this grid).
    // Until it is set, the cell follows the large images' size.
    void setIconSpacing(QSize cell);
    QSize iconSpacing() const;
    // Width of one column of items in the list style.
    void setListColumnWidth(int width);

    // Selection
    bool multiSelect() const { return m_multiSelect; }
    void setMultiSelect(bool on);
    ListItem* selected() const;  // first selected item in index order
    int selectedCount() const;
    std::vector<ListItem*> selectedItems() const;
    void selectAll();
    void clearSelection();
    ListItem* focusedItem() const;

    // Editing
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool on);
    // Opens the caption editor of `item` (asks canEdit first).
    bool editCaption(ListItem& item, EditSelection selection = EditSelection::WholeName);
    bool isEditing() const;

    // Geometry, in this control's coordinates
    ListItem* itemAt(QPoint pos) const { return hitTest(pos).item; }
    ListHit hitTest(QPoint pos) const;
    // The item anywhere in whose bounds (its whole cell or row) `pos` lies,
    // as the view's press picks an item up and the accessibility interface
    // reports it; itemAt only counts its state image, icon and label.
    ListItem* itemWithin(QPoint pos) const;
    QRect itemRect(const ListItem& item, ItemRect kind = ItemRect::Bounds) const;
    void scrollToItem(const ListItem& item);

    QAbstractItemView* activeView() const override;

signals:
    // The set of selected items changed, whichever way: by the views, by
    // setSelected, or by selected items going (once per update).
    void selectionChanged();
    // Caption or state of an item changed (selection included).
    void itemChanged(platform::ListItem* item, platform::ItemChange change);
    // Double click on an item, or Enter with a focused item.
    void itemActivated(platform::ListItem* item);
    void columnClicked(int column);

protected:
    // The hooks of a subclass (the control's only hooks besides its signals).
    // The first-shown fill of an item; nothing by default.
    virtual void loadItemInfo(ListItem&) { }
    // Whether an edit may start: not while read-only, else true.
    virtual bool canEdit(ListItem&) { return !m_readOnly; }
    // The edit ended with `text`; change it or refuse (false keeps the caption).
    virtual bool edited(ListItem&, QString&) { return true; }
    // `item` is about to go.
    virtual void deleting(ListItem&) { }
    // Emits columnClicked.
    virtual void columnClick(int column);

    bool viewMayEdit(const QModelIndex& index) override;
    bool viewKeyPressed(QKeyEvent& event) override;
    bool viewMousePressed(QMouseEvent& event) override;

private:
    void configureViews();
    void applyCellSizes();
    QSize shownIconSize() const;
    void imagesChanged();
    void mirrorSelection(const QItemSelection& selected, const QItemSelection& deselected);
    // selectionChanged for what the records changed unseen, outside updates.
    void reportUnseenSelectionChange();
    void mirrorCurrent(const QModelIndex& current, const QModelIndex& previous);
    void restoreAfterReset();
    void applyHeaderState();
    void requestSelection(ListItem& item, bool on);
    void requestFocus(ListItem& item, bool on);
    void reportChange(ListItem& item, ItemChange change);
    QModelIndex indexAt(QPoint pos) const;
    QStyleOptionViewItem optionFor(const QModelIndex& index) const;
    ItemDelegate* activeDelegate() const;
    int rowHeight() const;

    ListModel* m_model;
    QItemSelectionModel* m_selection;
    ItemDelegate* m_delegate;        // icon, small icon and list styles
    ItemDelegate* m_reportDelegate;  // report style
    QStackedLayout* m_stack;
    HostedListView* m_listView;
    HostedTreeView* m_reportView;
    QPointer<ImageList> m_smallImages;
    QPointer<ImageList> m_largeImages;
    QPointer<ImageList> m_stateImages;
    ViewStyle m_style = ViewStyle::Report;
    QSize m_iconCell; // invalid: follow the large images
    QSize m_appliedIconSize;
    int m_listColumnWidth = 220;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    bool m_multiSelect = true;
    bool m_readOnly = false;
    bool m_restoring = false;
};

} // namespace platform
