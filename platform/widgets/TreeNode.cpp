/*
 * Implements a compact tree node that finds its model by climbing to the top-level node instead of
 * storing a pointer to it. Children and an own text live in a separate Extras block that exists
 * only while needed. Setters skip values that change nothing and pass real changes to the model,
 * which signals the views; sorting, deletion and expansion are handed to the model or its hooks.
 */
#include "platform/widgets/TreeNode.h"

#include "platform/widgets/TreeModel.h"

#include <climits>

namespace platform {

// One record per entry of a folder of 100,000: its size is watched.
static_assert(sizeof(void*) != 8 || sizeof(TreeNode) <= 40, "the shared record's tail holds this class's own fields");
// At an odd address, a real parent pointer would look tagged, and parent() would take the node for
// a top-level one.
static_assert(alignof(TreeModel) > 1 && alignof(TreeNode) > 1, "the low bit of the parent field tells a model");

TreeNode::TreeNode(TreeModel& model, TreeNode* parent, const QString& text)
    : m_up(parent ? reinterpret_cast<std::uintptr_t>(parent) : reinterpret_cast<std::uintptr_t>(&model) | kModelTag)
{
    // Tests for null, not empty: an empty but non-null text counts as the node's own and is
    // stored.
    if (!text.isNull())
        extras().text = text;
}

TreeNode::~TreeNode() = default;

// Costs one step per level, and relies on parents staying alive as long as their children. The tag
// bit is masked off before the address is used.
TreeModel& TreeNode::model() const
{
    const TreeNode* top = this;
    while (!(top->m_up & kModelTag))
        top = reinterpret_cast<const TreeNode*>(top->m_up);
    return *reinterpret_cast<TreeModel*>(top->m_up & ~kModelTag);
}

TreeNode::Extras& TreeNode::extras()
{
    if (!m_extras)
        m_extras = std::make_unique<Extras>();
    return *m_extras;
}

// Keeps Extras while either part is in use, so removing the children does not lose an own text.
void TreeNode::dropEmptyExtras()
{
    if (m_extras && m_extras->children.empty() && m_extras->text.isNull())
        m_extras.reset();
}

// A top-level node is level 0, its child level 1.
int TreeNode::level() const
{
    int level = 0;
    for (const TreeNode* up = parent(); up; up = up->parent())
        ++level;
    return level;
}

TreeNode* TreeNode::child(int i) const
{
    if (i < 0 || i >= childCount())
        return nullptr;
    return m_extras->children[static_cast<size_t>(i)].get();
}

TreeNode* TreeNode::nextSibling() const
{
    const auto& siblings = model().siblingsOf(parent());
    const size_t next = static_cast<size_t>(m_row) + 1;
    return next < siblings.size() ? siblings[next].get() : nullptr;
}

TreeNode* TreeNode::previousSibling() const
{
    const auto& siblings = model().siblingsOf(parent());
    return m_row > 0 ? siblings[static_cast<size_t>(m_row) - 1].get() : nullptr;
}

void TreeNode::changed(ItemChange change, bool reported)
{
    model().nodeDataChanged(*this, change, reported);
}

void TreeNode::setText(const QString& text)
{
    if (text == (m_extras ? m_extras->text : QString()))
        return;
    extras().text = text;
    // After a null text, Extras may hold nothing; it is then freed and text() falls back to the
    // record.
    dropEmptyExtras();
    changed(ItemChange::Text, true);
}

namespace {

// Out-of-range indexes become -1: 32767 is kept, 32768 and -5 are not. The setters compare the
// stored form, so setting 40000 on a node that holds -1 is no change.
std::int16_t storedImageIndex(int index)
{
    return index >= 0 && index <= INT16_MAX ? static_cast<std::int16_t>(index) : std::int16_t(-1);
}

} // namespace

void TreeNode::setImageIndex(int index)
{
    if (storedImageIndex(index) == m_image)
        return;
    m_image = storedImageIndex(index);
    changed(ItemChange::State, false);
}

void TreeNode::setSelectedImageIndex(int index)
{
    if (storedImageIndex(index) == m_selectedImage)
        return;
    m_selectedImage = storedImageIndex(index);
    changed(ItemChange::State, false);
}

void TreeNode::setHasChildren(bool on)
{
    if (on == hasChildren())
        return;
    // Set before the hook runs, so buttonChanged reads the new state.
    setFlag(HasChildren, on);
    if (model().buttonChanged)
        model().buttonChanged(*this);
    changed(ItemChange::State, false);
}

// Returns false when no hook is installed. The Expanded flag is not touched here;
// TreeModel::markExpanded sets it.
bool TreeNode::expand()
{
    return model().expansionRequested && model().expansionRequested(*this, true);
}

bool TreeNode::collapse()
{
    return model().expansionRequested && model().expansionRequested(*this, false);
}

bool TreeNode::isSelected() const
{
    return model().isNodeSelected && model().isNodeSelected(*this);
}

void TreeNode::invalidateInfo()
{
    model().invalidateNode(*this);
}

void TreeNode::deleteChildren()
{
    model().removeChildren(*this);
}

void TreeNode::sortChildren(const Compare& compare, bool recurse)
{
    model().sortChildren(this, compare, recurse);
}

} // namespace platform
