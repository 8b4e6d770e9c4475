#pragma once

#include "platform/widgets/ItemControl.h"
#include "platform/widgets/ItemRoles.h"
#include "platform/widgets/TreeModel.h"
#include "platform/widgets/TreeNode.h"

#include <QPointer>


class QItemSelectionModel;

namespace platform {

class HostedTreeView;
class ImageList;
class ItemDelegate;

struct TreeHit {
    TreeNode* node = nullptr;   // set for every part of the node's row
    ItemPart part = ItemPart::Nowhere;
};

// The node-based tree control: nodes with text, normal and selected image,
// overlay, state image, "has children" (an expand button before children
// exist), ghosted state and a record of the caller's. A QTreeView over a
// model of its own, no widget per node, single selection.
//
// Expansion asks canExpand / onExpanding before a node opens, however it is
// opened (button, keyboard, double click, expand()): the hook may create
// the children, which are then there when the node shows open, or refuse.
class TreeControl : public ItemControl {
    Q_OBJECT
public:
    explicit TreeControl(QWidget* parent = nullptr);
    ~TreeControl() override;

    // Nodes; `parent` nullptr means top level.
    int topLevelCount() const { return m_model->topLevelCount(); }
    TreeNode* topLevel(int i) const { return m_model->topLevel(i); }
    TreeNode* firstNode() const { return topLevel(0); }
    TreeNode& addNode(TreeNode* parent, const QString& text);
    TreeNode& insertNode(TreeNode* parent, int position, const QString& text);
    // Appends many children at once: one insertion for the views, however
    // many nodes. The nodes in the order of `seeds`.
    std::vector<TreeNode*> addNodes(TreeNode* parent, std::vector<TreeNodeSeed> seeds)
    {
        return m_model->append(parent, std::move(seeds));
    }
    void deleteNode(TreeNode& node) { m_model->remove(node); }
    // Deletes some children of `parent` (nullptr: top level), one removal
    // per run of neighbouring rows.
    void deleteNodes(TreeNode* parent, const std::vector<TreeNode*>& children) { m_model->removeSome(parent, children); }
    void clear() { m_model->clear(); }
    void sortTopLevel(const TreeNode::Compare& compare, bool recurse = false);
    // Suspends drawing while many nodes change.
    void beginUpdate();
    void endUpdate();
    bool isUpdating() const { return m_updateDepth > 0; }
    // All nodes, expanded or not.
    int nodeCount() const;
    // The node after `node` in a walk of the whole tree, parents before
    // children (nullptr starts the walk; nullptr after the last node).
    TreeNode* nextNode(const TreeNode* node) const;

    // Expansion
    bool expand(TreeNode& node);
    bool collapse(TreeNode& node);
    // Expands every ancestor (asking each) and scrolls the node into view.
    void makeVisible(TreeNode& node);

    // Selection (single)
    TreeNode* selected() const;
    // The node a drag of the view starts from, while it starts (the
    // pressed node, which a press selects only on release); else nullptr.
    TreeNode* dragOrigin() const;
    void setSelected(TreeNode* node);
    // A right click selects the node under the mouse (off: it only shows
    // the context menu, the selection stays).
    bool rightClickSelect() const { return m_rightClickSelect; }
    void setRightClickSelect(bool on) { m_rightClickSelect = on; }

    // Appearance
    void setImages(ImageList* images);
    void setStateImages(ImageList* images);
    ImageList* images() const { return m_images; }
    ImageList* stateImages() const { return m_stateImages; }
    // Buttons and lines for top-level nodes.
    void setShowRoot(bool on);
    bool showRoot() const;
    void setIndent(int pixels);
    int indent() const;

    // Editing
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool on);
    bool editText(TreeNode& node, EditSelection selection = EditSelection::WholeName);
    bool isEditing() const;

    // Geometry, in this control's coordinates
    TreeNode* nodeAt(QPoint pos) const;  // only on the state image, icon or text
    // The node anywhere on whose row `pos` lies (its indent and button,
    // beside its text), the row the accessibility interface reports.
    TreeNode* rowAt(QPoint pos) const { return hitTest(pos).node; }
    TreeHit hitTest(QPoint pos) const;
    QRect nodeRect(const TreeNode& node, ItemRect kind = ItemRect::Bounds) const;

    QAbstractItemView* activeView() const override;

signals:
    // The selected node changed (nullptr: none).
    void selectionChanged(platform::TreeNode* node);
    void nodeChanged(platform::TreeNode* node, platform::ItemChange change);
    void expanded(platform::TreeNode* node);
    void collapsed(platform::TreeNode* node);

protected:
    // The hooks of a subclass (the control's only hooks besides its signals).
    // The first-shown fill of a node; nothing by default.
    virtual void loadNodeInfo(TreeNode&) { }
    // Asked before a node opens or closes, however that is asked for; false refuses.
    virtual bool canExpand(TreeNode&) { return true; }
    virtual bool canCollapse(TreeNode&) { return true; }
    // Whether an edit may start: not while read-only, else true.
    virtual bool canEdit(TreeNode&) { return !m_readOnly; }
    // The edit ended with `text`; change it or refuse (false keeps the text).
    virtual bool edited(TreeNode&, QString&) { return true; }
    // `node` is about to go.
    virtual void deleting(TreeNode&) { }
    // The selected node changed: emits selectionChanged.
    virtual void change(TreeNode* node);

    bool viewMayEdit(const QModelIndex& index) override;
    bool viewMousePressed(QMouseEvent& event) override;

private:
    void viewExpanded(const QModelIndex& index);
    void viewCollapsed(const QModelIndex& index);
    void currentMoved(const QModelIndex& current);
    QStyleOptionViewItem optionFor(const QModelIndex& index) const;

    TreeModel* m_model;
    QItemSelectionModel* m_selection;
    ItemDelegate* m_delegate;
    HostedTreeView* m_view;
    QPointer<ImageList> m_images;
    QPointer<ImageList> m_stateImages;
    TreeNode* m_approved = nullptr; // expansion already allowed by the hook
    TreeNode* m_reported = nullptr; // last node reported as selected
    int m_updateDepth = 0;
    bool m_rightClickSelect = false;
    bool m_readOnly = false;
    bool m_undoing = false;
};

} // namespace platform
