/*
 * Turns the protected virtual hooks of the list and tree controls into public std::function
 * members, so a test can answer or observe them without a subclass of its own. The control calls
 * the virtual, and the override passes the call on if a function is set. The functions run in the
 * middle of the control's work, so whatever they capture must live as long as the control can
 * still call them.
 */
#pragma once

#include "platform/widgets/ListControl.h"
#include "platform/widgets/TreeControl.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <functional>

// The controls with their subclass hooks handed to the test, which plays
// the pane that derives from them: each hook unset leaves the control's own
// answer.
class HookedList : public platform::ListControl {
public:
    using ListControl::ListControl;

    // Runs whenever the control asks for the item's info, so it runs again after invalidateInfo().
    std::function<void(platform::ListItem&)> onItemFirstShown;
    std::function<bool(platform::ListItem&)> onCanEdit;
    std::function<bool(platform::ListItem&, QString&)> onEdited;
    std::function<void(platform::ListItem&)> onDeletion;
    std::function<bool(QKeyEvent&)> onKeyDown;
    std::function<bool(QMouseEvent&)> onMouseDown;

protected:
    void loadItemInfo(platform::ListItem& item) override
    {
        if (onItemFirstShown)
            onItemFirstShown(item);
    }
    bool canEdit(platform::ListItem& item) override
    {
        // The control's own answer comes first. A hook can therefore refuse an edit but not force
        // one, and is not asked when the control has already refused.
        return ListControl::canEdit(item) && (!onCanEdit || onCanEdit(item));
    }
    // Unset, the new text is accepted. A hook may also change `text`, and the changed text becomes
    // the caption.
    bool edited(platform::ListItem& item, QString& text) override { return !onEdited || onEdited(item, text); }
    void deleting(platform::ListItem& item) override
    {
        if (onDeletion)
            onDeletion(item);
    }
    // True means the key was consumed; without a hook the result is false and the control handles
    // it.
    bool keyDown(QKeyEvent& event) override { return onKeyDown && onKeyDown(event); }
    bool mouseDown(QMouseEvent& event) override { return onMouseDown && onMouseDown(event); }
};

class HookedTree : public platform::TreeControl {
public:
    using TreeControl::TreeControl;

    std::function<void(platform::TreeNode&)> onNodeFirstShown;
    std::function<bool(platform::TreeNode&)> onExpanding;  // false refuses
    std::function<bool(platform::TreeNode&)> onCollapsing; // false refuses
    std::function<bool(platform::TreeNode&)> onCanEdit;
    std::function<bool(platform::TreeNode&, QString&)> onEdited;
    std::function<void(platform::TreeNode&)> onDeletion;
    std::function<bool(QKeyEvent&)> onKeyDown;

protected:
    void loadNodeInfo(platform::TreeNode& node) override
    {
        if (onNodeFirstShown)
            onNodeFirstShown(node);
    }
    // Without a hook the node may expand.
    bool canExpand(platform::TreeNode& node) override { return !onExpanding || onExpanding(node); }
    bool canCollapse(platform::TreeNode& node) override { return !onCollapsing || onCollapsing(node); }
    bool canEdit(platform::TreeNode& node) override
    {
        return TreeControl::canEdit(node) && (!onCanEdit || onCanEdit(node));
    }
    bool edited(platform::TreeNode& node, QString& text) override { return !onEdited || onEdited(node, text); }
    void deleting(platform::TreeNode& node) override
    {
        if (onDeletion)
            onDeletion(node);
    }
    bool keyDown(QKeyEvent& event) override { return onKeyDown && onKeyDown(event); }
};
