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

// ---- As a source -----------------------------------------------------------------

void TZibShellList::beginDrag(Qt::MouseButton Button)
{
    // The control's own dragging never starts: only drags of files do.
    if (!OleDragDrop() || !selected())
        return;
    BeginOleDrag(DragButtonNumber(Button));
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
    DragObjects(paths, ItemsDragEffects(*folder, items), Button);
}

// ---- As a target ---------------------------------------------------------------------

std::unique_ptr<platform::DropTarget> ListDropTarget(TZibShellList& List, const TShellScout& Engine, ListItem* Item)
{
    platform::VerbEnvironment environment = TShellScout::VerbEnvironmentFor(&List);
    const std::shared_ptr<platform::ShellFolder> folder = Engine.SharedFolder();
    if (!folder)
        return nullptr;
    if (!Item)
        return platform::DropTarget::create(folder, nullptr, std::move(environment));
    const TZibShellListItem* record = TZibShellListItem::Of(*Item);
    if (!record)
        return nullptr;
    if (record->IsParentItem) {
        // The folder above the one shown.
        TShellScout parent(&List);
        try {
            const IdListPtr list = List.GetFolderIDList();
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
