#include "platform/widgets/TreeNode.h"

#include "platform/widgets/TreeModel.h"

#include <climits>

namespace platform {

// One record per entry of a folder of 100,000: its size is watched.
static_assert(sizeof(void*) != 8 || sizeof(TreeNode) <= 56, "the shared record's tail holds this class's own fields");

TreeNode::TreeNode(TreeModel& model, TreeNode* parent, const QString& text)
    : m_model(&model)
    , m_parent(parent)
    , m_text(text.isNull() ? nullptr : std::make_unique<QString>(text))
{
}

TreeNode::~TreeNode() = default;

int TreeNode::level() const
{
    int level = 0;
    for (const TreeNode* up = m_parent; up; up = up->m_parent)
        ++level;
    return level;
}

TreeNode* TreeNode::child(int i) const
{
    if (i < 0 || i >= childCount())
        return nullptr;
    return (*m_children)[static_cast<size_t>(i)].get();
}

TreeNode* TreeNode::nextSibling() const
{
    const auto& siblings = m_model->siblingsOf(m_parent);
    const size_t next = static_cast<size_t>(m_row) + 1;
    return next < siblings.size() ? siblings[next].get() : nullptr;
}

TreeNode* TreeNode::previousSibling() const
{
    const auto& siblings = m_model->siblingsOf(m_parent);
    return m_row > 0 ? siblings[static_cast<size_t>(m_row) - 1].get() : nullptr;
}

void TreeNode::changed(ItemChange change, bool reported)
{
    m_model->nodeDataChanged(*this, change, reported);
}

void TreeNode::setText(const QString& text)
{
    if (text == (m_text ? *m_text : QString()))
        return;
    if (text.isNull())
        m_text.reset();
    else if (m_text)
        *m_text = text;
    else
        m_text = std::make_unique<QString>(text);
    changed(ItemChange::Text, true);
}

namespace {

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
    setFlag(HasChildren, on);
    if (m_model->buttonChanged)
        m_model->buttonChanged(*this);
    changed(ItemChange::State, false);
}

bool TreeNode::expand()
{
    return m_model->expansionRequested && m_model->expansionRequested(*this, true);
}

bool TreeNode::collapse()
{
    return m_model->expansionRequested && m_model->expansionRequested(*this, false);
}

bool TreeNode::isSelected() const
{
    return m_model->isNodeSelected && m_model->isNodeSelected(*this);
}

void TreeNode::invalidateInfo()
{
    m_model->invalidateNode(*this);
}

void TreeNode::deleteChildren()
{
    m_model->removeChildren(*this);
}

void TreeNode::sortChildren(const Compare& compare, bool recurse)
{
    m_model->sortChildren(this, compare, recurse);
}

} // namespace platform
