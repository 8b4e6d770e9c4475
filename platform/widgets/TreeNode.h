#pragma once

#include "platform/widgets/ItemData.h"
#include "platform/widgets/ListItem.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

class TreeModel;

// A node to be made among many at once (TreeControl::addNodes): what it
// shows before it is first drawn. Images, overlay and state come from
// the control's first-shown fill.
struct TreeNodeSeed {
    QString text;
    std::unique_ptr<ItemData> data;
    bool hasChildren = false;
    bool cut = false;
};

// One node of a tree control: the record is the only allocation per node.
// Nodes are made and destroyed by their TreeControl; a node owns its
// children. Pointers stay valid until the node (or an ancestor) is deleted.
class TreeNode {
public:
    using Compare = std::function<int(const TreeNode&, const TreeNode&)>;

    TreeNode(const TreeNode&) = delete;
    TreeNode& operator=(const TreeNode&) = delete;
    ~TreeNode();

    // nullptr for a top-level node.
    TreeNode* parent() const { return m_parent; }
    int level() const;
    // Position among its siblings.
    int index() const { return m_row; }
    int childCount() const { return m_children ? static_cast<int>(m_children->size()) : 0; }
    TreeNode* child(int i) const;
    TreeNode* firstChild() const { return child(0); }
    TreeNode* nextSibling() const;
    TreeNode* previousSibling() const;

    const QString& text() const { return m_text; }
    void setText(const QString& text);
    int imageIndex() const { return m_image; }
    void setImageIndex(int index);
    // Image while the node is selected; -1 uses imageIndex.
    int selectedImageIndex() const { return m_selectedImage; }
    void setSelectedImageIndex(int index);
    int overlayIndex() const { return m_overlay; }
    void setOverlayIndex(int index);
    // 0 = no state image; n > 0 draws image n of the state image list.
    int stateIndex() const { return m_state; }
    void setStateIndex(int index);

    // Shows an expand button even before any child exists.
    bool hasChildren() const { return hasFlag(HasChildren); }
    void setHasChildren(bool on);
    bool isCut() const { return hasFlag(Cut); }
    void setCut(bool cut);
    bool isDropHighlighted() const { return hasFlag(DropHighlighted); }
    void setDropHighlighted(bool on);

    bool isExpanded() const { return hasFlag(Expanded); }
    // Runs the control's expansion hook first; false when refused.
    bool expand();
    bool collapse();
    bool isSelected() const;

    ItemData* data() const { return m_data.get(); }
    template <class T>
    T* dataAs() const { return dynamic_cast<T*>(m_data.get()); }
    void setData(std::unique_ptr<ItemData> data) { m_data = std::move(data); }

    bool isInfoLoaded() const { return hasFlag(InfoLoaded); }
    void invalidateInfo();

    // Deletes every child; the node then has no expand button.
    void deleteChildren();
    // Orders the children by a caller's comparison (stable).
    void sortChildren(const Compare& compare, bool recurse = false);

private:
    friend class TreeModel;
    enum Flag : std::uint8_t {
        Cut = 1,
        HasChildren = 2,
        Expanded = 4,
        InfoLoaded = 8,
        DropHighlighted = 16,
    };

    TreeNode(TreeModel& model, TreeNode* parent, const QString& text);
    bool hasFlag(Flag flag) const { return m_flags & flag; }
    void setFlag(Flag flag, bool on) { m_flags = on ? (m_flags | flag) : (m_flags & ~flag); }
    void changed(ItemChange change, bool reported);

    TreeModel* m_model;
    TreeNode* m_parent;
    // Made with the first child: most nodes of a big folder are files.
    std::unique_ptr<std::vector<std::unique_ptr<TreeNode>>> m_children;
    QString m_text;
    std::unique_ptr<ItemData> m_data;
    int m_row = -1;
    // Image indexes in 16 bits (an index above 32767 shows no image): with
    // the rest, a node fits a smaller block of memory.
    std::int16_t m_image = -1;
    std::int16_t m_selectedImage = -1;
    std::int16_t m_overlay = -1;
    std::int16_t m_state = 0;
    std::uint8_t m_flags = 0;
};

} // namespace platform
