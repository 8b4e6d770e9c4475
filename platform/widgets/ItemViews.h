#pragma once

#include <QListView>
#include <QTreeView>

namespace platform {

// What an in-place editor selects when it opens: the whole name (folders),
// or a file's name without its extension, so that typing a new name keeps
// ".txt" (the file managers of the desktop do the same). A name whose only
// dot is its first character (".bashrc") is selected whole.
enum class EditSelection { WholeName, BaseName };
// Applies `selection` to the editor `view` has just opened.
void selectInOpenEditor(QAbstractItemView& view, EditSelection selection);

// What the item views ask of the control that owns them.
class ViewHost {
public:
    // An in-place edit of `index` is about to start; false refuses it.
    virtual bool viewMayEdit(const QModelIndex& index) = 0;
    // The user dragged selected items with `button` held.
    virtual void viewStartsDrag(Qt::MouseButton button) = 0;

protected:
    ~ViewHost() = default;
};

// QListView and QTreeView with the control's say over editing and
// dragging, and access to what hit testing needs.
//
// A view without the keyboard focus (in it or in its editor) draws its
// selection in the palette's inactive colours, so the pane the keys go to
// is the one with the bright selection; where the style gives both groups
// one highlight, the inactive one is made a paler tint of it.
class HostedListView : public QListView {
    Q_OBJECT
public:
    HostedListView(ViewHost& host, QWidget* parent);
    QStyleOptionViewItem itemOption(const QModelIndex& index) const;
    bool startEdit(const QModelIndex& index) { return edit(index, AllEditTriggers, nullptr); }
    bool isEditing() const { return state() == EditingState; }

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void initViewItemOption(QStyleOptionViewItem* option) const override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // In the icon layout the selected current item's caption is drawn whole
    // over the items below it, after them; what it covers changes with the
    // selection, so the viewport is drawn again then.
    void paintEvent(QPaintEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

private:
    bool showsWholeCaptions() const;

    ViewHost& m_host;
};

// As a folder tree (setTreeClicks): a press on a node that is not
// selected selects it only when the button is released without a drag, as
// classic trees do, so a press that becomes a drag leaves the selection
// (and whatever follows it) where it was and the drag carries the pressed
// node (dragOrigin); moving with a button held never selects. Otherwise
// (the list's report style) Qt's row selection is kept.
class HostedTreeView : public QTreeView {
    Q_OBJECT
public:
    HostedTreeView(ViewHost& host, QWidget* parent);
    void setTreeClicks(bool on) { m_treeClicks = on; }
    // The node a drag starts from, while the host starts it.
    QModelIndex dragOrigin() const { return m_dragOrigin; }
    QStyleOptionViewItem itemOption(const QModelIndex& index) const;
    bool startEdit(const QModelIndex& index) { return edit(index, AllEditTriggers, nullptr); }
    bool isEditing() const { return state() == EditingState; }
    // Recomputes which rows show an expand button.
    void relayout() { scheduleDelayedItemsLayout(); }
    int indentationOf(const QModelIndex& index) const;
    // A view hidden on purpose (the list's report view while another style
    // is shown) lays its rows out when it is shown again, not before: Qt
    // keeps a layout record per row, 4 MB for 100,000 items, and would
    // make them for a view nobody sees after every reset and column change.
    void doItemsLayout() override;

protected:
    void showEvent(QShowEvent* event) override;
    void initViewItemOption(QStyleOptionViewItem* option) const override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // In a folder tree Tab and Shift+Tab end an edit where it is: Qt would
    // open the editor on the next node, and a visitor tabbing out of the
    // editor would rename folder after folder down the tree.
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    QModelIndexList selectedIndexes() const override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index, const QEvent* event) const override;

private:
    ViewHost& m_host;
    QPersistentModelIndex m_pressedNode;       // the node a held button may drag
    QPersistentModelIndex m_pressedUnselected; // selected on release, unless a drag starts
    QPersistentModelIndex m_dragOrigin;
    bool m_treeClicks = false;
    bool m_layoutWhenShown = false;
};

} // namespace platform
