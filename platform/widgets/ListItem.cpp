#include "platform/widgets/ListItem.h"

#include "platform/widgets/ListModel.h"

namespace platform {

// One record per entry of a folder of 100,000: its size is watched.
static_assert(sizeof(void*) != 8 || sizeof(ListItem) <= 64, "the shared record's tail holds this class's own fields");

ListItem::ListItem(ListModel& model, const QString& caption)
    : ItemRecord(caption)
    , m_model(&model)
{
}

ListItem::~ListItem() = default;

void ListItem::changed(ItemChange change, bool reported)
{
    m_model->itemDataChanged(*this, change, reported);
}

void ListItem::setCaption(const QString& caption)
{
    if (caption == m_text)
        return;
    m_text = caption;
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
