#pragma once

#include <QListView>
#include <QTreeView>

namespace platform {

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

private:
    ViewHost& m_host;
};

class HostedTreeView : public QTreeView {
    Q_OBJECT
public:
    HostedTreeView(ViewHost& host, QWidget* parent);
    QStyleOptionViewItem itemOption(const QModelIndex& index) const;
    bool startEdit(const QModelIndex& index) { return edit(index, AllEditTriggers, nullptr); }
    bool isEditing() const { return state() == EditingState; }
    // Recomputes which rows show an expand button.
    void relayout() { scheduleDelayedItemsLayout(); }
    int indentationOf(const QModelIndex& index) const;

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    ViewHost& m_host;
};

} // namespace platform
