#pragma once

#include "platform/widgets/TreeNode.h"

#include <QAbstractItemModel>

#include <functional>
#include <memory>
#include <vector>

namespace platform {

// The model behind a TreeControl: one column, one TreeNode record per row.
class TreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit TreeModel(QObject* parent = nullptr);
    ~TreeModel() override;

    // Hooks the control installs.
    std::function<void(TreeNode&)> fillNode;
    std::function<void(TreeNode&)> nodeDeleting;
    std::function<void(TreeNode&, ItemChange)> nodeChanged;
    std::function<bool(TreeNode&, QString&)> editFinished;
    std::function<void(TreeNode&)> buttonChanged;   // hasChildren changed
    std::function<bool(TreeNode&, bool)> expansionRequested;
    std::function<bool(const TreeNode&)> isNodeSelected;
    // The control is going: nodes go without its hooks from now on (it may
    // be half destroyed). An edit still ending is answered as before.
    void releaseControl();

    int topLevelCount() const { return static_cast<int>(m_topLevel.size()); }
    TreeNode* topLevel(int i) const;
    TreeNode& insert(TreeNode* parent, int position, const QString& text);
    // Appends nodes made from `seeds`, in order, as one insertion.
    std::vector<TreeNode*> append(TreeNode* parent, std::vector<TreeNodeSeed> seeds);
    void remove(TreeNode& node);
    // Removes some children of `parent` (nullptr: top level) with one
    // removal per run of neighbouring rows; pointers not among its
    // children are ignored.
    void removeSome(TreeNode* parent, const std::vector<TreeNode*>& children);
    void removeChildren(TreeNode& node);
    void clear();
    void sortChildren(TreeNode* parent, const TreeNode::Compare& compare, bool recurse);

    QModelIndex indexOf(const TreeNode& node) const;
    static TreeNode* nodeOf(const QModelIndex& index);
    static void markExpanded(TreeNode& node, bool on) { node.setFlag(TreeNode::Expanded, on); }

    // QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    friend class TreeNode;
    std::vector<std::unique_ptr<TreeNode>>& siblingsOf(TreeNode* parent);
    const std::vector<std::unique_ptr<TreeNode>>& siblingsOf(const TreeNode* parent) const;
    void nodeDataChanged(TreeNode& node, ItemChange change, bool reported);
    void invalidateNode(TreeNode& node);
    void ensureInfo(TreeNode& node) const;
    void announceDeletion(TreeNode& node);
    void sortLevel(TreeNode* parent, const TreeNode::Compare& compare, bool recurse);
    // Runs `arrange` on the children of `parent` between the layout
    // signals, keeping the views' indexes on their records.
    void rearrange(TreeNode* parent, bool wholeTree, const std::function<void()>& arrange);
    static void renumber(std::vector<std::unique_ptr<TreeNode>>& siblings, int from);

    std::vector<std::unique_ptr<TreeNode>> m_topLevel;
    mutable TreeNode* m_filling = nullptr;
    TreeNode* m_editing = nullptr;
};

} // namespace platform
