#pragma once

#include "platform/dragdrop/DragTypes.h"
#include "platform/dragdrop/DropTarget.h"
#include "platform/verbs/VerbOutcome.h"
#include "views/common/DragHoverTimer.h"
#include "views/common/DragScroll.h"
#include "views/common/PaneDragDrop.h"

#include <QPoint>
#include <QString>

#include <functional>
#include <memory>

class QMimeData;

// What a pane keeps while something is dragged over it, for the list's
// items and the tree's nodes alike: the data, the drop target of the item
// under the cursor (asked for only when that item changes) and of the
// pane's background, the item's highlight, one scroll step near an edge
// every DragScrollInterval ms, an item held under the cursor for
// DragExpandDelay ms opening, and the replays of a drag held still.
// `Control` is the pane's control (ListControl, TreeControl), `Item` its
// item (ListItem, TreeNode).
template <class Control, class Item>
class PaneDropTracker {
public:
    // What differs between the panes; set once, by the pane's constructor.
    struct Hooks {
        // The item a drop at Point goes to (control coordinates), or null.
        std::function<Item*(QPoint)> itemAt;
        // The item's own drop target; null when it takes no drops.
        std::function<std::unique_ptr<platform::DropTarget>(Item&)> targetOf;
        // The target of the pane's background (unset: the pane has none).
        std::function<std::unique_ptr<platform::DropTarget>()> backgroundTarget;
        // An item whose target refuses the drag stays the drop's item
        // (highlighted when `highlights` says so); otherwise the background
        // takes the drop and the item is not highlighted.
        bool refusingItemStays = false;
        // Whether an item under the drag is highlighted (unset: when it
        // takes the drop).
        std::function<bool(const Item&)> highlights;
        // Called when an item has been under the drag for DragExpandDelay
        // ms, and again on every later move over it (unset: nothing opens).
        std::function<void(Item&)> openHeld;
        // Changing the item under the drag draws nothing until it is done.
        bool batchesHover = false;
        // Where a drop goes (its report's destination) and its name in the
        // status bar, for the drop's item (null: none).
        std::function<QString(const Item*)> destination;
        std::function<QString(const Item*)> targetName;
        // After a drop, with what its operation did (an empty outcome when
        // nothing ran).
        std::function<void(const platform::VerbOutcome&)> dropped;
    };

    explicit PaneDropTracker(Control& Pane) : m_pane(Pane) { }
    PaneDropTracker(const PaneDropTracker&) = delete;
    PaneDropTracker& operator=(const PaneDropTracker&) = delete;

    Hooks hooks;

    // Whether drops take Alt (a link) as if it were held.
    bool createLinkOnDrop() const { return m_createLink; }
    void setCreateLinkOnDrop(bool on) { m_createLink = on; }

    // The drop's steps; `effect` comes in as what the source allows and
    // goes out as what a drop here would do.
    platform::HRESULT enter(const QMimeData* data, unsigned keyState, unsigned& effect)
    {
        m_data = data;
        m_background = hooks.backgroundTarget ? hooks.backgroundTarget() : nullptr;
        platform::HRESULT result = platform::S_OK;
        if (m_background)
            result = m_background->dragEnter(m_data, keyState, {}, effect);
        else
            effect = platform::DROPEFFECT_NONE;
        m_scrollTick = DragTickCount();
        return result;
    }

    platform::HRESULT over(unsigned keyState, QPoint point, unsigned& effect)
    {
        m_hover.moved(keyState, point, effect);
        if (m_pane.isReadOnly()) {
            effect = platform::DROPEFFECT_NONE;
            return platform::S_OK;
        }
        if (m_createLink)
            keyState |= platform::MK_ALT;
        const unsigned allowed = effect;
        if (Item* item = hooks.itemAt(point); item != m_item)
            hover(item, keyState, point, allowed);
        if (DragTickCount() > m_scrollTick + DragScrollInterval) {
            AutoScroll(m_pane, point);
            m_scrollTick = DragTickCount();
        }
        if (m_item && hooks.openHeld && DragTickCount() > m_holdTick + DragExpandDelay)
            hooks.openHeld(*m_item);
        effect = allowed;
        if (m_itemTarget)
            return m_itemTarget->dragOver(keyState, point, effect);
        if (m_background) {
            // A left-button drag from this pane is not dropped where it came from.
            if (m_sourceButton > 0 && !(keyState & platform::MK_RBUTTON)) {
                effect = platform::DROPEFFECT_NONE;
                return platform::S_OK;
            }
            return m_background->dragOver(keyState, point, effect);
        }
        effect = platform::DROPEFFECT_NONE;
        return platform::S_OK;
    }

    void leave()
    {
        ClearDropHint();
        m_hover.stop();
        if (m_item)
            m_item->setDropHighlighted(false);
        m_data = nullptr;
        m_background.reset();
        forgetItemTarget();
        m_item = nullptr;
    }

    // No replayed drag may change the target while a drop (and its menu) runs.
    void stopHover() { m_hover.stop(); }

    // The target a drop now goes to: the item's, else the background's.
    platform::DropTarget* target() const { return m_itemTarget ? m_itemTarget.get() : m_background.get(); }
    QString destination() const { return hooks.destination(m_item); }
    QString targetName() const { return hooks.targetName(m_item); }

    // An item that goes during a drag is forgotten as its target.
    void forget(const Item& item)
    {
        if (m_item != &item)
            return;
        m_item = nullptr;
        forgetItemTarget();
    }

    // A drag from this pane runs with this button (MK_*) until the scope ends.
    class SourceScope {
    public:
        SourceScope(PaneDropTracker& tracker, unsigned button) : m_tracker(tracker) { m_tracker.m_sourceButton = button; }
        ~SourceScope() { m_tracker.m_sourceButton = 0; }
        SourceScope(const SourceScope&) = delete;
        SourceScope& operator=(const SourceScope&) = delete;

    private:
        PaneDropTracker& m_tracker;
    };

private:
    void hover(Item* item, unsigned keyState, QPoint point, unsigned allowed)
    {
        if (hooks.batchesHover)
            m_pane.beginUpdate();
        if (m_item)
            m_item->setDropHighlighted(false);
        forgetItemTarget();
        m_item = item;
        if (item) {
            m_itemTarget = hooks.targetOf(*item);
            unsigned entered = allowed;
            if (m_itemTarget && m_itemTarget->dragEnter(m_data, keyState, point, entered) != platform::S_OK)
                m_itemTarget.reset(); // the item refuses
            if (!m_itemTarget && !hooks.refusingItemStays)
                m_item = nullptr; // the background takes the drop
            if (m_item && (hooks.highlights ? hooks.highlights(*item) : m_itemTarget != nullptr))
                item->setDropHighlighted(true);
        }
        m_holdTick = DragTickCount();
        if (hooks.batchesHover)
            m_pane.endUpdate();
    }

    void forgetItemTarget()
    {
        if (m_itemTarget)
            m_itemTarget->dragLeave();
        m_itemTarget.reset();
    }

    Control& m_pane;
    const QMimeData* m_data = nullptr; // the data over the pane, while a drag is
    std::unique_ptr<platform::DropTarget> m_background;
    std::unique_ptr<platform::DropTarget> m_itemTarget;
    Item* m_item = nullptr;
    unsigned m_sourceButton = 0; // while a drag from this pane runs
    bool m_createLink = false;
    qint64 m_scrollTick = 0;
    qint64 m_holdTick = 0;
    DragHoverTimer m_hover{nullptr, [this](unsigned keyState, QPoint point, unsigned allowed) {
        over(keyState, point, allowed);
    }};
};
