#pragma once

#include "platform/widgets/ItemRecord.h"
#include "platform/widgets/PooledAllocation.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

class TreeModel;

// A node to be made among many at once (TreeControl::addNodes): what it
// shows before it is first drawn. Images, overlay and state come from
// the control's first-shown fill; a null text is the record's (ItemData::text).
struct TreeNodeSeed {
    QString text;
    std::unique_ptr<ItemData> data;
    bool hasChildren = false;
    bool cut = false;

    // The text the node will show: its own, or its record's.
    QString shownText() const { return text.isNull() && data ? data->text() : text; }
};

// One node of a tree control: the record is the only allocation per node.
// Nodes are made and destroyed by their TreeControl; a node owns its
// children. Pointers stay valid until the node (or an ancestor) is deleted.
// Nodes come from a pool of their size (a folder of 100,000 makes as many).
class TreeNode : public ItemRecord<TreeNode>, public PooledAllocation<TreeNode> {
public:
    using Compare = std::function<int(const TreeNode&, const TreeNode&)>;

    ~TreeNode();

    // nullptr for a top-level node.
    TreeNode* parent() const { return (m_up & kModelTag) ? nullptr : reinterpret_cast<TreeNode*>(m_up); }
    int level() const;
    // index(): the position among its siblings.
    int childCount() const { return m_extras ? static_cast<int>(m_extras->children.size()) : 0; }
    TreeNode* child(int i) const;
    TreeNode* firstChild() const { return child(0); }
    TreeNode* nextSibling() const;
    TreeNode* previousSibling() const;

    // The text given to the node, or the record's when it was given none.
    QString text() const { return textOr(m_extras && !m_extras->text.isNull() ? &m_extras->text : nullptr); }
    // A null text hands the text to the record again.
    void setText(const QString& text);
    int imageIndex() const { return m_image; }
    void setImageIndex(int index);
    // Image while the node is selected; -1 uses imageIndex.
    int selectedImageIndex() const { return m_selectedImage; }
    void setSelectedImageIndex(int index);
    // Shows an expand button even before any child exists.
    bool hasChildren() const { return hasFlag(HasChildren); }
    void setHasChildren(bool on);
    bool isExpanded() const { return hasFlag(Expanded); }
    // Runs the control's expansion hook first; false when refused.
    bool expand();
    bool collapse();
    bool isSelected() const;

    void invalidateInfo();

    // Deletes every child; the node then has no expand button.
    void deleteChildren();
    // Orders the children by a caller's comparison (stable).
    void sortChildren(const Compare& compare, bool recurse = false);

private:
    friend class TreeModel;
    friend class ItemRecord<TreeNode>;
    // The record's flags and this node's own.
    enum Flag : std::uint8_t {
        Cut = CutFlag,
        HasChildren = 2,
        Expanded = 4,
        InfoLoaded = InfoLoadedFlag,
        DropHighlighted = DropHighlightedFlag,
    };

    TreeNode(TreeModel& model, TreeNode* parent, const QString& text);
    void changed(ItemChange change, bool reported);
    // The model, found through the top-level node.
    TreeModel& model() const;

    // What few nodes have: children (most nodes of a big folder are
    // files) and a text of their own (most are named by their records).
    struct Extras {
        std::vector<std::unique_ptr<TreeNode>> children;
        QString text; // null: the record's
    };
    // Made on demand.
    Extras& extras();
    // Gone when it holds nothing.
    void dropEmptyExtras();

    // The parent node, or for a top-level node its model with the low bit
    // set: both in one field (both are at least 2-aligned).
    static constexpr std::uintptr_t kModelTag = 1;

    // Image indexes in 16 bits (an index above 32767 shows no image): with
    // the rest, a node fits a 48-byte block of memory.
    std::int16_t m_image = -1;
    std::int16_t m_selectedImage = -1;
    std::uintptr_t m_up;
    std::unique_ptr<Extras> m_extras;
};

} // namespace platform
