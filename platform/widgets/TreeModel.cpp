/*
 * Keeps a tree of owned node records and presents it to Qt views as a one-column item model. An
 * index carries a pointer to its record, and the record carries its own row, so going from one to
 * the other needs no search; in return, rows must be renumbered whenever records left in a sibling
 * list shift. Removals first announce the doomed nodes to the control's hook, then detach them
 * between Qt's begin and end signals, and destroy them last. Sorting reorders the records between
 * layout signals and rebuilds the persistent indexes from the new rows.
 */
#include "platform/widgets/TreeModel.h"

#include "platform/widgets/ItemRoles.h"

#include <algorithm>

namespace platform {

TreeModel::TreeModel(QObject* parent)
    : QAbstractItemModel(parent)
{
}

// With these hooks empty, expand(), collapse() and isSelected() on a node answer false, and
// deletions and changes are no longer reported to the control. editFinished is left in place
// because setData may still need its answer.
void TreeModel::releaseControl()
{
    fillNode = nullptr;
    nodeDeleting = nullptr;
    nodeChanged = nullptr;
    buttonChanged = nullptr;
    expansionRequested = nullptr;
    isNodeSelected = nullptr;
}

// Nodes still present go with m_topLevel, without passing through announceDeletion; clear() is the
// way to have them announced.
TreeModel::~TreeModel() = default;

// The writable list creates the parent's Extras when it has none. Callers that only look should
// use the const overload, or every leaf they touch gains an allocation.
std::vector<std::unique_ptr<TreeNode>>& TreeModel::siblingsOf(TreeNode* parent)
{
    if (!parent)
        return m_topLevel;
    return parent->extras().children;
}

const std::vector<std::unique_ptr<TreeNode>>& TreeModel::siblingsOf(const TreeNode* parent) const
{
    // Shared by all nodes without Extras. It is static because the caller receives a reference
    // that outlives this call.
    static const std::vector<std::unique_ptr<TreeNode>> none;
    if (!parent)
        return m_topLevel;
    return parent->m_extras ? parent->m_extras->children : none;
}

// Restores the rule that siblings[i]->m_row == i. Rows before `from` are untouched by an insertion
// or removal there, so they are skipped.
void TreeModel::renumber(std::vector<std::unique_ptr<TreeNode>>& siblings, int from)
{
    for (size_t i = static_cast<size_t>(std::max(from, 0)); i < siblings.size(); ++i)
        siblings[i]->m_row = static_cast<int>(i);
}

TreeNode* TreeModel::topLevel(int i) const
{
    if (i < 0 || i >= topLevelCount())
        return nullptr;
    return m_topLevel[static_cast<size_t>(i)].get();
}

TreeNode& TreeModel::insert(TreeNode* parent, int position, const QString& text)
{
    auto& siblings = siblingsOf(parent);
    // Out-of-range positions are accepted: with 3 siblings, -1 inserts at row 0 and 10 at row 3,
    // the end.
    position = std::clamp(position, 0, static_cast<int>(siblings.size()));
    std::unique_ptr<TreeNode> record(new TreeNode(*this, parent, text));
    TreeNode& node = *record;
    // The rows are announced before the list changes, as Qt requires. The record's address does
    // not change when its unique_ptr moves, so `node` stays valid.
    beginInsertRows(parent ? indexOf(*parent) : QModelIndex(), position, position);
    siblings.insert(siblings.begin() + position, std::move(record));
    renumber(siblings, position);
    endInsertRows();
    // A node that gets a child shows its button (as it would have to anyway).
    if (parent && !parent->hasChildren())
        parent->setHasChildren(true);
    return node;
}

// Returns the new nodes in seed order. The records are built completely before any signal, so
// views see one insertion of finished nodes.
std::vector<TreeNode*> TreeModel::append(TreeNode* parent, std::vector<TreeNodeSeed> seeds)
{
    std::vector<TreeNode*> made;
    // Besides saving work, this avoids announcing a range whose last row lies before its first.
    if (seeds.empty())
        return made;
    auto& siblings = siblingsOf(parent);
    const int first = static_cast<int>(siblings.size());
    std::vector<std::unique_ptr<TreeNode>> records;
    records.reserve(seeds.size());
    made.reserve(seeds.size());
    for (TreeNodeSeed& seed : seeds) {
        std::unique_ptr<TreeNode> record(new TreeNode(*this, parent, seed.text));
        record->m_data = std::move(seed.data);
        // The flags are set directly, not through setHasChildren, because the node is not in the
        // list yet and there is nothing to notify.
        record->setFlag(TreeNode::HasChildren, seed.hasChildren);
        record->setFlag(TreeNode::Cut, seed.cut);
        made.push_back(record.get());
        records.push_back(std::move(record));
    }
    // The range is inclusive: 3 seeds after 5 existing children give rows 5 to 7.
    beginInsertRows(parent ? indexOf(*parent) : QModelIndex(), first, first + static_cast<int>(records.size()) - 1);
    siblings.reserve(siblings.size() + records.size());
    for (auto& record : records)
        siblings.push_back(std::move(record));
    renumber(siblings, first);
    endInsertRows();
    // Done after endInsertRows, since setHasChildren calls a hook and emits dataChanged, which
    // must not happen in the middle of an insertion.
    if (parent && !parent->hasChildren())
        parent->setHasChildren(true);
    return made;
}

void TreeModel::removeSome(TreeNode* parent, const std::vector<TreeNode*>& children)
{
    // The childCount test also keeps siblingsOf from creating Extras for a parent that has no
    // children.
    if (children.empty() || (parent && parent->childCount() == 0))
        return;
    auto& siblings = siblingsOf(parent);
    std::vector<int> rows;
    rows.reserve(children.size());
    for (TreeNode* child : children) {
        const int row = child ? child->m_row : -1;
        // A node belongs to this list only if the slot at its row holds that very pointer. Null
        // entries and children of other parents fail the test, but m_row is read first, so every
        // non-null pointer must refer to a live node.
        if (row >= 0 && row < static_cast<int>(siblings.size()) && siblings[static_cast<size_t>(row)].get() == child)
            rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
    // The same child may be passed twice; the run search below needs strictly increasing rows.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // Runs of neighbouring rows, the last first: rows before a run keep
    // their numbers while it goes.
    for (auto end = rows.end(); end != rows.begin();) {
        // For rows 2, 3, 5, 6, 7 the first pass walks back from 7 to 5 and removes 5 to 7; the
        // second removes 2 to 3, whose numbers are still right.
        auto start = end - 1;
        while (start != rows.begin() && *(start - 1) == *start - 1)
            --start;
        const int first = *start;
        const int last = *(end - 1);
        for (int row = first; row <= last; ++row)
            announceDeletion(*siblings[static_cast<size_t>(row)]);
        // The records live until the views have let go of their rows.
        std::vector<std::unique_ptr<TreeNode>> gone;
        gone.reserve(static_cast<size_t>(last - first + 1));
        beginRemoveRows(parent ? indexOf(*parent) : QModelIndex(), first, last);
        for (int row = first; row <= last; ++row)
            gone.push_back(std::move(siblings[static_cast<size_t>(row)]));
        siblings.erase(siblings.begin() + first, siblings.begin() + last + 1);
        renumber(siblings, first);
        endRemoveRows();
        end = start;
    }
}

// Announces a whole subtree, children before their parent, while all of it is still linked, so the
// hook can still read texts and parents.
void TreeModel::announceDeletion(TreeNode& node)
{
    // The cast picks the const siblingsOf, which does not allocate Extras for leaves.
    for (const auto& child : siblingsOf(static_cast<const TreeNode*>(&node)))
        announceDeletion(*child);
    if (nodeDeleting)
        nodeDeleting(node);
    if (m_filling == &node)
        m_filling = nullptr;
    // Tells setData, which may be waiting for its hook to return, that the node it was editing is
    // gone.
    if (m_editing == &node)
        m_editing = nullptr;
}

// Does nothing for a node that is not at its recorded row. The parent keeps its hasChildren flag
// even when its last child goes, unlike in removeChildren.
void TreeModel::remove(TreeNode& node)
{
    auto& siblings = siblingsOf(node.parent());
    const int row = node.m_row;
    if (row < 0 || row >= static_cast<int>(siblings.size()) || siblings[static_cast<size_t>(row)].get() != &node)
        return;
    announceDeletion(node);
    // The records live until the views have let go of their rows.
    std::unique_ptr<TreeNode> gone;
    beginRemoveRows(node.parent() ? indexOf(*node.parent()) : QModelIndex(), row, row);
    gone = std::move(siblings[static_cast<size_t>(row)]);
    siblings.erase(siblings.begin() + row);
    renumber(siblings, row);
    endRemoveRows();
}

void TreeModel::removeChildren(TreeNode& node)
{
    if (node.childCount() > 0) {
        for (const auto& child : node.m_extras->children)
            announceDeletion(*child);
        std::vector<std::unique_ptr<TreeNode>> gone;
        beginRemoveRows(indexOf(node), 0, node.childCount() - 1);
        // Swapping empties the list at once while `gone` keeps the records alive until
        // endRemoveRows has run. No renumbering is needed, as no sibling remains.
        gone.swap(node.m_extras->children);
        endRemoveRows();
        node.dropEmptyExtras();
    }
    // Runs for a childless node too, so a button shown in advance of any children also disappears.
    node.setHasChildren(false);
}

void TreeModel::clear()
{
    for (const auto& node : m_topLevel)
        announceDeletion(*node);
    // Declared before the reset begins so the records outlive endResetModel, when views drop their
    // old indexes.
    std::vector<std::unique_ptr<TreeNode>> gone;
    beginResetModel();
    gone.swap(m_topLevel);
    endResetModel();
}

// Sorts and renumbers without any signal, so it must run inside rearrange.
void TreeModel::sortLevel(TreeNode* parent, const TreeNode::Compare& compare, bool recurse)
{
    if (parent && parent->childCount() == 0)
        return;
    auto& siblings = siblingsOf(parent);
    // Nodes that compare equal (result 0) keep their present order.
    std::stable_sort(siblings.begin(), siblings.end(),
                     [&compare](const std::unique_ptr<TreeNode>& a, const std::unique_ptr<TreeNode>& b) {
                         return compare(*a, *b) < 0;
                     });
    renumber(siblings, 0);
    if (recurse) {
        for (const auto& child : siblings)
            sortLevel(child.get(), compare, true);
    }
}

void TreeModel::rearrange(TreeNode* parent, bool wholeTree, const std::function<void()>& arrange)
{
    // An empty list tells Qt that the whole model may change; this covers both a recursive sort
    // and a sort of the top level.
    QList<QPersistentModelIndex> parents;
    if (parent && !wholeTree)
        parents.append(QPersistentModelIndex(indexOf(*parent)));
    emit layoutAboutToBeChanged(parents, VerticalSortHint);
    // Taken after layoutAboutToBeChanged, because views may create persistent indexes while
    // handling that signal.
    const QModelIndexList before = persistentIndexList();
    arrange();
    // Every index points at its record, so its new row is the record's row.
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before) {
        TreeNode* node = nodeOf(index);
        after.append(node ? createIndex(node->m_row, 0, node) : QModelIndex());
    }
    changePersistentIndexList(before, after);
    emit layoutChanged(parents, VerticalSortHint);
}

void TreeModel::sortChildren(TreeNode* parent, const TreeNode::Compare& compare, bool recurse)
{
    if (!compare)
        return;
    rearrange(parent, recurse, [&] { sortLevel(parent, compare, recurse); });
}

QModelIndex TreeModel::indexOf(const TreeNode& node) const
{
    // A negative row marks a node that has no place in a list, so it has no index.
    if (node.m_row < 0)
        return {};
    return createIndex(node.m_row, 0, const_cast<TreeNode*>(&node));
}

TreeNode* TreeModel::nodeOf(const QModelIndex& index)
{
    return index.isValid() ? static_cast<TreeNode*>(index.internalPointer()) : nullptr;
}

void TreeModel::nodeDataChanged(TreeNode& node, ItemChange change, bool reported)
{
    // While a node is being filled, a view is already asking for its data; changes made by the
    // fill are neither emitted nor reported.
    if (m_filling == &node)
        return;
    if (node.m_row >= 0) {
        const QModelIndex index = indexOf(node);
        emit dataChanged(index, index);
    }
    // Text changes arrive here with `reported` set; those of images and the expand button only
    // refresh the views.
    if (reported && nodeChanged)
        nodeChanged(node, change);
}

void TreeModel::invalidateNode(TreeNode& node)
{
    // Clearing the flag marks the information as not loaded; dataChanged then makes views ask
    // again, and data() goes through ensureInfo for the images.
    node.setFlag(TreeNode::InfoLoaded, false);
    const QModelIndex index = indexOf(node);
    emit dataChanged(index, index);
}

// Const because data() calls it, which is why m_filling is mutable.
void TreeModel::ensureInfo(TreeNode& node) const
{
    node.fillOnFirstShow(fillNode, m_filling);
}

QModelIndex TreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return {};
    const auto& siblings = siblingsOf(nodeOf(parent));
    if (row >= static_cast<int>(siblings.size()))
        return {};
    return createIndex(row, 0, siblings[static_cast<size_t>(row)].get());
}

QModelIndex TreeModel::parent(const QModelIndex& child) const
{
    const TreeNode* node = nodeOf(child);
    if (!node || !node->parent())
        return {};
    return indexOf(*node->parent());
}

int TreeModel::rowCount(const QModelIndex& parent) const
{
    // Only column 0 has children. The invalid root index has column -1, so it passes and yields
    // the top level.
    if (parent.column() > 0)
        return 0;
    return static_cast<int>(siblingsOf(nodeOf(parent)).size());
}

int TreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

bool TreeModel::hasChildren(const QModelIndex& parent) const
{
    const TreeNode* node = nodeOf(parent);
    if (!node)
        return !m_topLevel.empty();
    // The flag alone is enough: a node can offer its button while rowCount is still 0.
    return node->hasChildren() || node->childCount() > 0;
}

QVariant TreeModel::data(const QModelIndex& index, int role) const
{
    TreeNode* node = nodeOf(index);
    if (!node)
        return {};
    // Text and drop highlight are answered without ensureInfo, so reading them does not start a
    // fill; the image, state and ghosted roles do need it.
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::ToolTipRole: // shown by the delegate when the text is drawn elided
        return node->text();
    case ImageIndexRole:
        ensureInfo(*node);
        return node->imageIndex();
    case SelectedImageIndexRole:
        ensureInfo(*node);
        return node->selectedImageIndex();
    case OverlayIndexRole:
        ensureInfo(*node);
        return node->overlayIndex();
    case StateIndexRole:
        ensureInfo(*node);
        return node->stateIndex();
    case GhostedRole:
        ensureInfo(*node);
        return node->isCut();
    case DropHighlightRole:
        return node->isDropHighlighted();
    default:
        return {};
    }
}

QVariant TreeModel::headerData(int, Qt::Orientation, int role) const
{
    // The tree's header is hidden, but accessibility still offers it: it
    // says nothing rather than the section number Qt would make up ("1").
    if (role == Qt::DisplayRole)
        return QString();
    return {};
}

bool TreeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    TreeNode* node = nodeOf(index);
    if (!node || role != Qt::EditRole)
        return false;
    QString text = value.toString();
    // The hook may delete the node: m_editing tells.
    m_editing = node;
    // The hook receives the text by reference and may alter it before it is stored. Without a hook
    // every edit is accepted.
    const bool accepted = !editFinished || editFinished(*node, text);
    if (accepted && m_editing)
        m_editing->setText(text);
    m_editing = nullptr;
    return accepted;
}

Qt::ItemFlags TreeModel::flags(const QModelIndex& index) const
{
    // The invalid index is the root, so drops outside any node are allowed as well.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

} // namespace platform
