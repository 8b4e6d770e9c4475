#pragma once

#include "platform/widgets/ItemData.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

namespace platform {

class ListModel;

// What changed about an item, as reported to the control's owner.
enum class ItemChange {
    Text,  // the caption
    State, // selected, focused, cut, drop highlight, state image, overlay
};

// One item of a list control: the record is the only allocation per item.
// Items are made and destroyed by their ListControl; pointers stay valid
// until the item is deleted (sorting and inserting do not move records).
class ListItem {
public:
    ListItem(const ListItem&) = delete;
    ListItem& operator=(const ListItem&) = delete;
    ~ListItem();

    // Position in the list (changes when items are inserted, deleted or sorted).
    int index() const { return m_row; }

    const QString& caption() const { return m_caption; }
    void setCaption(const QString& caption);

    // Detail texts: sub-item i is shown in column i + 1.
    const QStringList& subItems() const;
    QString subItem(int i) const { return m_subItems ? m_subItems->value(i) : QString(); }
    void setSubItems(const QStringList& texts);
    void setSubItem(int i, const QString& text);
    void addSubItem(const QString& text);

    int imageIndex() const { return m_image; }
    void setImageIndex(int index);
    int overlayIndex() const { return m_overlay; }
    void setOverlayIndex(int index);
    // 0 = no state image; n > 0 draws image n of the state image list.
    int stateIndex() const { return m_state; }
    void setStateIndex(int index);

    bool isCut() const { return hasFlag(Cut); }
    void setCut(bool cut);
    bool isDropHighlighted() const { return hasFlag(DropHighlighted); }
    void setDropHighlighted(bool on);
    bool isSelected() const { return hasFlag(Selected); }
    void setSelected(bool selected);
    bool isFocused() const { return hasFlag(Focused); }
    void setFocused(bool focused);

    ItemData* data() const { return m_data.get(); }
    template <class T>
    T* dataAs() const { return dynamic_cast<T*>(m_data.get()); }
    void setData(std::unique_ptr<ItemData> data) { m_data = std::move(data); }

    // Whether the first-shown fill has run; invalidating makes the control
    // ask again the next time a view needs the item.
    bool isInfoLoaded() const { return hasFlag(InfoLoaded); }
    void invalidateInfo();

private:
    friend class ListModel;
    enum Flag : std::uint8_t {
        Cut = 1,
        Selected = 2,
        Focused = 4,
        InfoLoaded = 8,
        DropHighlighted = 16,
    };

    ListItem(ListModel& model, const QString& caption);
    bool hasFlag(Flag flag) const { return m_flags & flag; }
    void setFlag(Flag flag, bool on) { m_flags = on ? (m_flags | flag) : (m_flags & ~flag); }
    void changed(ItemChange change, bool reported);

    ListModel* m_model;
    QString m_caption;
    // Made when the first text comes: most items of a big folder are never
    // shown in the report style.
    std::unique_ptr<QStringList> m_subItems;
    std::unique_ptr<ItemData> m_data;
    int m_row = -1;
    int m_image = -1;
    std::int16_t m_overlay = -1;
    std::int16_t m_state = 0;
    std::uint8_t m_flags = 0;
};

} // namespace platform
