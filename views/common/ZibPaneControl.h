#pragma once

#include "platform/core/ViewMessage.h"
#include "views/common/PaneDragDrop.h"
#include "views/common/PaneDropTracker.h"
#include "views/common/ShellPane.h"
#include "views/common/ZibSelectionStateImageList.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QEvent>

#include <memory>

class QMimeData;

// A pane's control joined to its place among the panes: what the list
// (Control ListControl, Item ListItem) and the tree (TreeControl, TreeNode)
// do alike as widgets — the link's messages taken in event(), Qt's drag
// events handed to the drop's steps, the drop's steps themselves (on
// PaneDropTracker) and the start of a drag of the pane's objects. A pane
// derives from this and sets FDrop's hooks in its constructor.
template <class Control, class Item>
class TZibPaneControl : public Control, public TZibShellPane {
public:
    // Takes part in drag and drop: starts drags of its objects and takes drops.
    bool OleDragDrop() const { return FOleDragDrop; }
    void SetOleDragDrop(bool Value)
    {
        FOleDragDrop = Value;
        this->setDropTarget(Value);
    }
    // A drop here makes links, as a drag with Alt would.
    bool CreateLinkOnDrop() const { return FDrop.createLinkOnDrop(); }
    void SetCreateLinkOnDrop(bool Value) { FDrop.setCreateLinkOnDrop(Value); }

    // The drop's steps; `Effect` comes in as what the source allows.
    platform::HRESULT DragEnter(const QMimeData* Data, unsigned KeyState, QPoint, unsigned& Effect)
    {
        return FDrop.enter(Data, KeyState, Effect);
    }
    platform::HRESULT DragOver(unsigned KeyState, QPoint Point, unsigned& Effect)
    {
        return FDrop.over(KeyState, Point, Effect);
    }
    void DragLeave() { FDrop.leave(); }
    // The folder a drop here now goes to, as shown.
    QString DropTargetName() const { return FDrop.targetName(); }
    // Runs the drop on the target under the cursor and reports what its
    // operation did (DropOn); the pane then hears of it (`dropped`).
    platform::HRESULT Drop(const QMimeData* Data, unsigned KeyState, QPoint Point, unsigned& Effect)
    {
        FDrop.stopHover();
        if (FDrop.createLinkOnDrop())
            KeyState |= platform::MK_ALT;
        const QString destination = FDrop.destination();
        platform::VerbOutcome outcome;
        const platform::HRESULT result
            = DropOn(FDrop.target(), Data, KeyState, Point, Effect, this->isReadOnly(), destination, outcome);
        if (FDrop.hooks.dropped)
            FDrop.hooks.dropped(outcome);
        DragLeave();
        return result;
    }

protected:
    explicit TZibPaneControl(QWidget* Parent)
        : Control(Parent)
        , TZibShellPane(static_cast<QWidget&>(*this))
        , FDrop(*this)
    {
    }

    bool event(QEvent* Event) override
    {
        if (Event->type() != platform::ViewMessageEvent::eventType())
            return Control::event(Event);
        DispatchViewMessage(*static_cast<platform::ViewMessageEvent*>(Event));
        return true; // every message of the link is the pane's to take
    }
    void dragEnterEvent(QDragEnterEvent* Event) override { ForwardDragEnter(*this, Event); }
    void dragMoveEvent(QDragMoveEvent* Event) override { ForwardDragMove(*this, Event); }
    void dragLeaveEvent(QDragLeaveEvent*) override { DragLeave(); }
    void dropEvent(QDropEvent* Event) override { ForwardDrop(*this, Event); }

    // An in-place edit ended with Text: renaming is a command of the pane.
    bool edited(Item& Edited, QString& Text) override
    {
        const CommandScope command(*this);
        return command && Control::edited(Edited, Text) && RenameItem(Edited, Text);
    }
    // Renames Edited's object to Text (RenameCurrentObject); false keeps the old text.
    virtual bool RenameItem(Item& Edited, QString& Text) = 0;

    // Drags the objects at Paths with a button (0 left, 1 right, 2 middle),
    // offering the effects Allowed, and reports what the drop did.
    void DragObjects(const QList<QByteArray>& Paths, unsigned Allowed, int Button)
    {
        const typename PaneDropTracker<Control, Item>::SourceScope source(FDrop, DragButtonFlag(Button));
        DragAndReport(Paths, Allowed);
    }

    // Shows the check-state pictures of the link's selection list while
    // On, unless the control was given state images of its own.
    void ShowCheckStates(bool On)
    {
        if (On && !this->stateImages()) {
            FOwnStateImages = std::make_unique<TZibSelectionStateImageList>();
            this->setStateImages(FOwnStateImages.get());
        } else if (!On && FOwnStateImages) {
            if (this->stateImages() == FOwnStateImages.get())
                this->setStateImages(nullptr);
            FOwnStateImages.reset();
        }
    }

    PaneDropTracker<Control, Item> FDrop;

private:
    bool FOleDragDrop = true;
    std::unique_ptr<TZibSelectionStateImageList> FOwnStateImages;
};
