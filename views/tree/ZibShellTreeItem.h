#pragma once

#include "platform/namespace/ItemData.h"
#include "platform/widgets/ItemData.h"
#include "shell/ShellGlobals.h"

#include <memory>

// The record of one tree node. The node owns it, so it goes with the node.
// The top-level node keeps its own folder (OwnFolder) for path lookups;
// every other node only knows the folder that holds it.
class TZibShellTreeItem : public platform::ItemData {
public:
    // Relative to the parent node's folder; for the top-level node the
    // same absolute list as AbsoluteIDList (a copy of its own).
    IdListPtr RelativeIDList;
    IdListPtr AbsoluteIDList;
    // 1 when the last enumeration of the parent confirmed the node.
    int Seen = 0;
    // The folder that holds the item (the desktop for the desktop node).
    std::shared_ptr<platform::ShellFolder> ParentFolder;
    bool IsFolder = false;
    // Set only for the top-level node.
    std::shared_ptr<platform::ShellFolder> OwnFolder;
    // An entry's text is made from its list when shown: the node keeps no copy.
    QString text() const override { return platform::item::lastEntryDisplayName(RelativeIDList.get()); }
};
