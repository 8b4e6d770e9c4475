#pragma once

#include "platform/widgets/ItemData.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace platform {

// What changed about an item, as reported to the control's owner.
enum class ItemChange {
    Text,  // the caption
    State, // selected, focused, cut, drop highlight, state image, overlay
};

// What a list item and a tree node both are: the caller's record, a
// position, an overlay and a state image, a few flags, and the fill the
// control asks for the first time a view needs the item. `Self` (the item
// class) reports changes through its `changed(ItemChange, bool reported)`.
// No virtual functions: a record costs nothing for being shared, and the
// item class's own fields fill the tail of this one. The text is the item
// class's own: kept apart only when it was given one, else the caller's
// record makes it (ItemData::text), so 100,000 items named by their
// records keep no text at all.
template <class Self>
class ItemRecord {
public:
    ItemRecord(const ItemRecord&) = delete;
    ItemRecord& operator=(const ItemRecord&) = delete;

    // Position in the list or among the siblings.
    int index() const { return m_row; }

    int overlayIndex() const { return m_overlay; }
    void setOverlayIndex(int index) { changeIndex(m_overlay, index); }
    // 0 = no state image; n > 0 draws image n of the state image list.
    int stateIndex() const { return m_state; }
    void setStateIndex(int index) { changeIndex(m_state, index); }

    bool isCut() const { return hasFlag(CutFlag); }
    void setCut(bool cut) { changeFlag(CutFlag, cut); }
    bool isDropHighlighted() const { return hasFlag(DropHighlightedFlag); }
    void setDropHighlighted(bool on) { changeFlag(DropHighlightedFlag, on); }

    ItemData* data() const { return m_data.get(); }
    template <class T>
    T* dataAs() const { return dynamic_cast<T*>(m_data.get()); }
    void setData(std::unique_ptr<ItemData> data) { m_data = std::move(data); }

    // Whether the first-shown fill has run.
    bool isInfoLoaded() const { return hasFlag(InfoLoadedFlag); }

protected:
    // Flag bits shared by every item; 2 and 4 are the item class's own.
    static constexpr std::uint8_t CutFlag = 1;
    static constexpr std::uint8_t InfoLoadedFlag = 8;
    static constexpr std::uint8_t DropHighlightedFlag = 16;

    ItemRecord() = default;
    ~ItemRecord() = default;

    bool hasFlag(std::uint8_t flag) const { return m_flags & flag; }
    void setFlag(std::uint8_t flag, bool on)
    {
        m_flags = on ? static_cast<std::uint8_t>(m_flags | flag) : static_cast<std::uint8_t>(m_flags & ~flag);
    }

    // The control's first-shown fill: runs `fill` once, the first time a
    // view needs what the item shows; while it runs, `filling` (the
    // control's note of the fill under way) names the item.
    template <class Fill>
    void fillOnFirstShow(const Fill& fill, Self*& filling)
    {
        if (isInfoLoaded())
            return;
        setFlag(InfoLoadedFlag, true);
        if (!fill)
            return;
        Self* const outer = filling;
        filling = &self();
        fill(self());
        filling = outer;
    }

    // The text an item shows: `kept` when the item was given one (not
    // null), else the caller's record's.
    QString textOr(const QString* kept) const
    {
        if (kept)
            return *kept;
        return m_data ? m_data->text() : QString();
    }

    std::unique_ptr<ItemData> m_data;
    int m_row = -1;
    std::int16_t m_overlay = -1;
    std::int16_t m_state = 0;
    std::uint8_t m_flags = 0;

private:
    Self& self() { return static_cast<Self&>(*this); }
    void changeIndex(std::int16_t& field, int index)
    {
        if (index == field)
            return;
        field = static_cast<std::int16_t>(index);
        self().changed(ItemChange::State, true);
    }
    void changeFlag(std::uint8_t flag, bool on)
    {
        if (on == hasFlag(flag))
            return;
        setFlag(flag, on);
        self().changed(ItemChange::State, true);
    }
};

} // namespace platform
