/*
 * Changes an item's own values and passes the changes to the model, which notifies the views.
 * Texts sit in a separate block made with the first text, so an item without any costs one null
 * pointer. Selection and focus flags are not written here: the model either sets them itself or
 * hands the request to a hook.
 */
#include "platform/widgets/ListItem.h"

#include "platform/widgets/ListModel.h"

namespace platform {

// One record per entry of a folder of 100,000: its size is watched.
static_assert(sizeof(void*) != 8 || sizeof(ListItem) <= 40, "the shared record's tail holds this class's own fields");

ListItem::ListItem(ListModel& model, const QString& caption)
    : m_model(&model)
{
    if (!caption.isNull())
        texts().caption = caption;
}

ListItem::~ListItem() = default;

void ListItem::changed(ItemChange change, bool reported)
{
    m_model->itemDataChanged(*this, change, reported);
}

ListItem::Texts& ListItem::texts()
{
    if (!m_texts)
        m_texts = std::make_unique<Texts>();
    return *m_texts;
}

void ListItem::dropEmptyTexts()
{
    // Tests the caption for null, not for empty: an empty but non-null caption still overrides the
    // record's.
    if (m_texts && m_texts->caption.isNull() && m_texts->subItems.isEmpty())
        m_texts.reset();
}

void ListItem::setCaption(const QString& caption)
{
    if (caption == (m_texts ? m_texts->caption : QString()))
        return;
    texts().caption = caption;
    dropEmptyTexts();
    changed(ItemChange::Text, true);
}

const QStringList& ListItem::subItems() const
{
    static const QStringList none;
    return m_texts ? m_texts->subItems : none;
}

void ListItem::setSubItems(const QStringList& texts)
{
    // An empty list for an item without texts allocates nothing.
    if (!texts.isEmpty() || m_texts) {
        this->texts().subItems = texts;
        dropEmptyTexts();
    }
    changed(ItemChange::Text, false);
}

void ListItem::setSubItem(int i, const QString& text)
{
    if (i < 0)
        return;
    QStringList& subItems = texts().subItems;
    // Pads the gap with null strings: i = 2 on an empty list makes three entries, the last of
    // which is then set.
    while (subItems.size() <= i)
        subItems.append(QString());
    subItems[i] = text;
    changed(ItemChange::Text, false);
}

void ListItem::addSubItem(const QString& text)
{
    texts().subItems.append(text);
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
