#pragma once

#include "platform/widgets/ItemRecord.h"
#include "platform/widgets/PooledAllocation.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

namespace platform {

class ListModel;

// One item of a list control: the record is the only allocation per item.
// Items are made and destroyed by their ListControl; pointers stay valid
// until the item is deleted (sorting and inserting do not move records).
// Items come from a pool of their size (a folder of 100,000 makes as many).
class ListItem : public ItemRecord<ListItem>, public PooledAllocation<ListItem> {
public:
    ~ListItem();

    // index(): the position in the list (changes when items are inserted,
    // deleted or sorted).
    // The caption given to the item, or the record's when it was given none.
    QString caption() const { return textOr(m_texts && !m_texts->caption.isNull() ? &m_texts->caption : nullptr); }
    // A null caption hands the caption to the record again.
    void setCaption(const QString& caption);

    // Detail texts: sub-item i is shown in column i + 1.
    const QStringList& subItems() const;
    QString subItem(int i) const { return m_texts ? m_texts->subItems.value(i) : QString(); }
    void setSubItems(const QStringList& texts);
    void setSubItem(int i, const QString& text);
    void addSubItem(const QString& text);

    int imageIndex() const { return m_image; }
    void setImageIndex(int index);

    bool isSelected() const { return hasFlag(Selected); }
    void setSelected(bool selected);
    bool isFocused() const { return hasFlag(Focused); }
    void setFocused(bool focused);

    // Invalidating makes the control ask for the first-shown fill again the
    // next time a view needs the item.
    void invalidateInfo();

private:
    friend class ListModel;
    friend class ItemRecord<ListItem>;
    // The record's flags and this item's own.
    enum Flag : std::uint8_t {
        Cut = CutFlag,
        Selected = 2,
        Focused = 4,
        InfoLoaded = InfoLoadedFlag,
        DropHighlighted = DropHighlightedFlag,
    };

    ListItem(ListModel& model, const QString& caption);
    void changed(ItemChange change, bool reported);

    // The texts kept by the item itself: a caption given to it (null when
    // the record names the item) and the detail texts.
    struct Texts {
        QString caption;
        QStringList subItems;
    };
    // Texts& made on demand.
    Texts& texts();
    // Gone when it keeps nothing.
    void dropEmptyTexts();

    int m_image = -1;
    ListModel* m_model;
    // Made when the first text comes: most items of a big folder are named
    // by their records and never shown in the report style.
    std::unique_ptr<Texts> m_texts;
};

} // namespace platform
