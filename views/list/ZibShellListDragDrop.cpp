// The list in drag and drop: a drag of its selection to any file manager
// or pane, and drops onto its items, its " .. " item and its background,
// each carried out by the drop target of the folder under the cursor.
#include "views/list/ZibShellList.h"

#include "platform/dragdrop/DragSource.h"
#include "platform/paths/BytePath.h"
#include "shell/DroppedFiles.h"
#include "shell/ShellScout.h"
#include "views/common/DragScroll.h"
#include "views/common/PaneDragDrop.h"

#include <QFile>
#include <QMimeData>

using platform::ListItem;

void TZibShellList::SetOleDragDrop(bool Value)
{
    FOleDragDrop = Value;
    setDropTarget(Value);
}

// ---- As a source -----------------------------------------------------------------

void TZibShellList::beginDrag(Qt::MouseButton Button)
{
    // The control's own dragging never starts: only drags of files do.
    if (!FOleDragDrop || !selected())
        return;
    BeginOleDrag(Button == Qt::RightButton ? 1 : Button == Qt::MiddleButton ? 2 : 0);
}

void TZibShellList::BeginOleDrag(int Button)
{
    QList<QByteArray> paths;
    std::vector<const platform::IdList*> items;
    platform::ShellFolder* folder = FBrowser->ShellFolder();
    if (!folder)
        return;
    for (ListItem* item : selectedItems()) {
        const TZibShellListItem* record = TZibShellListItem::Of(*item);
        if (!record || record->IsParentItem || !record->RelativeIDList)
            continue;
        QByteArray path;
        if (!folder->contentPathOf(record->RelativeIDList.get(), path))
            continue; // objects without a file carry nothing
        paths.append(path);
        items.push_back(record->RelativeIDList.get());
    }
    if (items.empty())
        return;
    const unsigned allowed = ItemsDragEffects(*folder, items);

    FDragButton = DragButtonFlag(Button);
    struct ClearButton {
        unsigned& button;
        ~ClearButton() { button = 0; }
    } clear{FDragButton};
    // With a root, other programs are offered a copy only (moves stay for drops here).
    const bool confined = !TShellScout::VerbEnvironmentFor(this).allowedRoot.isEmpty();
    const unsigned effect = platform::DragSource::exec(this, paths, allowed, platform::DROPEFFECT_MOVE, confined);
    if (effect == platform::DROPEFFECT_NONE)
        return;
    QStringList files;
    for (const QByteArray& path : std::as_const(paths))
        files.append(QFile::decodeName(path));
    DoOperation(DragDropOperations(sopDrag, effect), files, QString());
}

// ---- As a target ---------------------------------------------------------------------

std::unique_ptr<platform::DropTarget> TZibShellList::GetItemDropTarget(ListItem* Item)
{
    platform::VerbEnvironment environment = TShellScout::VerbEnvironmentFor(this);
    const std::shared_ptr<platform::ShellFolder> folder = FBrowser->SharedFolder();
    if (!folder)
        return nullptr;
    if (!Item)
        return platform::DropTarget::create(folder, nullptr, std::move(environment));
    const TZibShellListItem* record = TZibShellListItem::Of(*Item);
    if (!record)
        return nullptr;
    if (record->IsParentItem) {
        // The folder above the one shown.
        TShellScout parent(this);
        try {
            const IdListPtr list = GetFolderIDList();
            parent.SetFolderIDList(list.get());
            parent.GoUp();
            parent.GoUp();
        } catch (const EShellScoutError&) {
            return nullptr;
        }
        const IdListPtr object = parent.GetObjectIDList();
        return platform::DropTarget::create(parent.SharedFolder(), object.get(), std::move(environment));
    }
    return platform::DropTarget::create(folder, record->RelativeIDList.get(), std::move(environment));
}

platform::HRESULT TZibShellList::DragEnter(const QMimeData* Data, unsigned KeyState, QPoint, unsigned& Effect)
{
    FDragData = Data;
    FFolderTarget = GetItemDropTarget(nullptr);
    platform::HRESULT result = platform::S_OK;
    if (FFolderTarget)
        result = FFolderTarget->dragEnter(FDragData, KeyState, {}, Effect);
    else
        Effect = platform::DROPEFFECT_NONE;
    FScrollTick = DragTickCount();
    return result;
}

platform::HRESULT TZibShellList::DragOver(unsigned KeyState, QPoint Point, unsigned& Effect)
{
    FDragHover.moved(KeyState, Point, Effect);
    if (isReadOnly()) {
        Effect = platform::DROPEFFECT_NONE;
        return platform::S_OK;
    }
    // Anywhere in an item's cell or row is the item, as it is for the press
    // that picks an item up and for the rectangle a screen reader reports:
    // the middle of an icon's cell lies between its picture and its label.
    ListItem* item = itemWithin(Point);
    if (CreateLinkOnDrop())
        KeyState |= platform::MK_ALT;
    const unsigned allowed = Effect;
    if (item != FDropItem) {
        if (FDropItem)
            FDropItem->setDropHighlighted(false);
        FItemTarget.reset();
        FDropItem = item;
        if (item) {
            FItemTarget = GetItemDropTarget(item);
            unsigned entered = allowed;
            if (!FItemTarget)
                FDropItem = nullptr;
            else if (FItemTarget->dragEnter(FDragData, KeyState, Point, entered) != platform::S_OK)
                FDropItem = nullptr; // the item refuses: the folder shown takes the drop
            else
                item->setDropHighlighted(true);
            if (!FDropItem)
                FItemTarget.reset();
        }
    }
    if (DragTickCount() > FScrollTick + DragScrollInterval) {
        AutoScroll(*this, Point);
        FScrollTick = DragTickCount();
    }
    Effect = allowed;
    if (FItemTarget)
        return FItemTarget->dragOver(KeyState, Point, Effect);
    if (FFolderTarget) {
        // A left-button drag from this list is not dropped where it came from.
        if (FDragButton > 0 && !(KeyState & platform::MK_RBUTTON)) {
            Effect = platform::DROPEFFECT_NONE;
            return platform::S_OK;
        }
        return FFolderTarget->dragOver(KeyState, Point, Effect);
    }
    Effect = platform::DROPEFFECT_NONE;
    return platform::S_OK;
}

QString TZibShellList::DropTargetName() const
{
    if (FDropItem)
        return FDropItem->caption();
    const QString shown = platform::bytepath::withoutTrailingSlash(Path());
    return shown.section(u'/', -1);
}

void TZibShellList::DragLeave()
{
    ClearDropHint();
    FDragHover.stop();
    if (FDropItem)
        FDropItem->setDropHighlighted(false);
    FDragData = nullptr;
    FFolderTarget.reset();
    FItemTarget.reset();
    FDropItem = nullptr;
}

platform::HRESULT TZibShellList::Drop(const QMimeData* Data, unsigned KeyState, QPoint Point, unsigned& Effect)
{
    // No replayed drag may change the target while the drop (and its menu) runs.
    FDragHover.stop();
    if (CreateLinkOnDrop())
        KeyState |= platform::MK_ALT;
    const QString destination = FDropItem && FItemTarget ? Path() + FDropItem->caption() : Path();
    platform::DropTarget* target = FItemTarget ? FItemTarget.get() : FFolderTarget.get();
    QStringList dropped;
    const platform::HRESULT result
        = DropOn(target, Data, KeyState, Point, Effect, isReadOnly(), destination, &dropped);
    AwaitOwnChanges(dropped.isEmpty() ? platform::DROPEFFECT_NONE : Effect, dropped, destination);
    DragLeave();
    return result;
}

// ---- Qt's drag events --------------------------------------------------------------------

void TZibShellList::dragEnterEvent(QDragEnterEvent* Event)
{
    ForwardDragEnter(*this, Event);
}

void TZibShellList::dragMoveEvent(QDragMoveEvent* Event)
{
    ForwardDragMove(*this, Event);
}

void TZibShellList::dragLeaveEvent(QDragLeaveEvent*)
{
    DragLeave();
}

void TZibShellList::dropEvent(QDropEvent* Event)
{
    ForwardDrop(*this, Event);
}
