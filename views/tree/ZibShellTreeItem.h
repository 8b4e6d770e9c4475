#pragma once

#include "platform/namespace/ItemData.h"
#include "platform/widgets/ItemData.h"
#include "platform/widgets/PooledAllocation.h"
#include "shell/ShellGlobals.h"

#include <memory>

// The record of one tree node. The node owns it, so it goes with the node.
// A node keeps only its own item's list and its parent node's record: its
// absolute list is made from the chain when asked (AbsoluteIDList), so the
// 100,000 children of a folder keep no copy of the folder's list each.
// The top-level node's record (TZibShellTreeTopItem) also keeps its own
// folder for path lookups; every other node only knows the folder that
// holds it.
class TZibShellTreeItem : public platform::ItemData, public platform::PooledAllocation<TZibShellTreeItem> {
public:
    // Relative to the parent node's folder; for the top-level node its
    // absolute list.
    IdListPtr RelativeIDList;
    // The parent node's record; null for the top-level node. A node goes
    // with its parent, so this never outlives the record it names.
    const TZibShellTreeItem* Parent = nullptr;
    // The folder that holds the item (the desktop for the desktop node).
    std::shared_ptr<platform::ShellFolder> ParentFolder;
    // 1 when the last enumeration of the parent confirmed the node.
    int Seen = 0;
    bool IsFolder = false;

    // The absolute list: the top-level node's list followed by the
    // relative lists down to this node; a new list each time.
    IdListPtr AbsoluteIDList() const
    {
        if (!Parent)
            return CopyPidl(RelativeIDList.get());
        const IdListPtr folder = Parent->AbsoluteIDList();
        return ConcatPidls(folder.get(), RelativeIDList.get());
    }
    // The top-level node's own folder; null for every other node.
    virtual platform::ShellFolder* OwnFolder() const { return nullptr; }

    // An entry's text is made from its list when shown: the node keeps no copy.
    QString text() const override { return platform::item::lastEntryDisplayName(RelativeIDList.get()); }
};

// The record of the top-level node.
class TZibShellTreeTopItem : public TZibShellTreeItem {
public:
    platform::ShellFolder* OwnFolder() const override { return Folder.get(); }

    std::shared_ptr<platform::ShellFolder> Folder;
};

// One record per node of a folder of 100,000: its size is watched.
static_assert(sizeof(void*) != 8 || sizeof(TZibShellTreeItem) <= 48, "a node's record keeps no absolute list");
