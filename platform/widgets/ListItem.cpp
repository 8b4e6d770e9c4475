#include "platform/widgets/ListItem.h"

#include "platform/widgets/ListModel.h"

namespace platform {

ListItem::ListItem(ListModel& model, const QString& caption)
    : m_model(&model)
    , m_caption(caption)
{
}

ListItem::~ListItem() = default;

void ListItem::changed(ItemChange change, bool reported)
{
    m_model->itemDataChanged(*this, change, reported);
}

void ListItem::setCaption(const QString& caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    changed(ItemChange::Text, true);
}

const QStringList& ListItem::subItems() const
{
    static const QStringList none;
    return m_subItems ? *m_subItems : none;
}

void ListItem::setSubItems(const QStringList& texts)
{
    if (texts.isEmpty())
        m_subItems.reset();
    else
        m_subItems = std::make_unique<QStringList>(texts);
    changed(ItemChange::Text, false);
}

void ListItem::setSubItem(int i, const QString& text)
{
    if (i < 0)
        return;
    if (!m_subItems)
        m_subItems = std::make_unique<QStringList>();
    while (m_subItems->size() <= i)
        m_subItems->append(QString());
    (*m_subItems)[i] = text;
    changed(ItemChange::Text, false);
}

void ListItem::addSubItem(const QString& text)
{
    if (!m_subItems)
        m_subItems = std::make_unique<QStringList>();
    m_subItems->append(text);
    changed(ItemChange::Text, false);
}

void ListItem::setImageIndex(int index)
{
    if (index == m_image)
        return;
    m_image = index;
    changed(ItemChange::State, false);
}

void ListItem::setOverlayIndex(int index)
{
    if (index == m_overlay)
        return;
    m_overlay = static_cast<std::int16_t>(index);
    changed(ItemChange::State, true);
}

void ListItem::setStateIndex(int index)
{
    if (index == m_state)
        return;
    m_state = static_cast<std::int16_t>(index);
    changed(ItemChange::State, true);
}

void ListItem::setCut(bool cut)
{
    if (cut == isCut())
        return;
    setFlag(Cut, cut);
    changed(ItemChange::State, true);
}

void ListItem::setDropHighlighted(bool on)
{
    if (on == isDropHighlighted())
        return;
    setFlag(DropHighlighted, on);
    changed(ItemChange::State, true);
}

void ListItem::setSelected(bool selected)
{
    if (selected != isSelected())
        m_model->selectItem(*this, selected);
}

void ListItem::setFocused(bool focused)
{
    if (focused != isFocused())
        m_model->focusItem(*this, focused);
}

void ListItem::invalidateInfo()
{
    m_model->invalidateItem(*this);
}

} // namespace platform
