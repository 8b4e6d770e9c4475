// Finding nodes: walking the tree to an identifier list (expanding on the
// way), the selected folder as a path or a special folder.

#include "views/tree/ZibShellTree.h"

#include "platform/core/MessageBox.h"
#include "platform/core/WaitCursor.h"
#include "platform/paths/BytePath.h"
#include "shell/PathHelpers.h"
#include "shell/ShellScout.h"
#include "views/common/ControlScopes.h"
#include "views/tree/TreeChildIndex.h"

#include <QFile>

#include <memory>

using platform::TreeNode;
using panes::FlagScope;
using panes::UpdateGuard;

namespace {

// The items of `list` from position `from` on, as a list of their own.
IdListPtr TailOf(PCItemIDList list, unsigned from)
{
    return CopyPidl(reinterpret_cast<PCItemIDList>(platform::idlist::itemAt(list, from)));
}

} // namespace


bool TZibShellTree::LocateIDList(PCItemIDList IDList, TLocateAction Action)
{
    if (!IDList)
        return false;
    platform::WaitCursor wait;
    UpdateGuard update(*this);
    TLocated located;
    {
        FlagScope expandAnyLevel(FExpandAnyLevel, Action != laRefresh);
        located = WalkTo(IDList, Action, nullptr);
    }
    if (located.Node)
        ApplyLocateAction(*located.Node, Action);
    return located.Found;
}

TZibShellTree::TLocated TZibShellTree::WalkTo(PCItemIDList IDList, TLocateAction& Action, TreeChildIndex* Index)
{
    TLocated result;
    const unsigned count = GetPidlItemCount(IDList);
    for (int t = 0; t < topLevelCount() && !result.Found; ++t) {
        TreeNode* top = topLevel(t);
        const TZibShellTreeItem* topItem = ItemOf(top);
        if (!topItem)
            continue;
        result.Found = true;
        // Changes are read by TreeIDList, which gives the top-level node's
        // place as its own bytes: no second road needs to be compared.
        const bool isTop = Index ? platform::idlist::sameBytes(IDList, topItem->AbsoluteIDList().get()) : [&] {
            const platform::HRESULT same = ShellDesktop()->compareIds(0, IDList, topItem->AbsoluteIDList().get());
            return platform::SUCCEEDED(same) && platform::compareOrder(same) == 0;
        }();
        if (isTop) {
            result.Node = top;
            break;
        }
        TreeNode* node = top;
        IdListPtr wanted = GetPidlItem(IDList, static_cast<unsigned>(node->level()));
        while (static_cast<unsigned>(node->level()) < count) {
            if (Action == laSelect) {
                node->setHasChildren(true);
                expand(*node);
                if (Index)
                    Index->Clear();
            } else if (!node->isExpanded() && node->hasChildren()) {
                // Enumerated afresh when it next opens. The index is kept
                // unless children went: a burst inside a closed folder
                // would otherwise hash its ancestors' children per change.
                const bool hadChildren = node->childCount() > 0;
                EmptyNode(*node);
                node->setHasChildren(true);
                if (Index && hadChildren)
                    Index->Clear();
            }
            TreeNode* match = Index ? Index->Find(*node, wanted.get()) : FindChildComparing(*node, wanted.get());
            if (!match) {
                result.Found = false;
                if (Action == laRefreshParent || Action == laDelete)
                    Action = laRefresh;
                break;
            }
            node = match;
            wanted = GetPidlItem(IDList, static_cast<unsigned>(node->level()));
        }
        result.Node = node;
        if (result.Found)
            break;
        // Servers and shares that the network folder does not list are
        // reached by adding them, only ever inside the network.
        const TZibShellTreeItem* nodeItem = ItemOf(node);
        if (wanted && nodeItem && IsInNetwork(IDList) && IsInNetwork(nodeItem->AbsoluteIDList().get())
            && BindBrowser(nodeItem->AbsoluteIDList().get())) {
            FBrowser->SetObjectIDList(wanted.get());
            result.Node = AddFolderNode(node);
            result.Found = true;
            if (Index)
                Index->Clear();
        }
    }
    return result;
}

void TZibShellTree::ApplyLocateAction(TreeNode& Node, TLocateAction Action)
{
    switch (Action) {
    case laSelect:
        FNotifyAtOnce = true;
        setSelected(&Node);
        makeVisible(Node);
        break;
    case laRefresh:
        if (Node.isExpanded())
            RefreshNode(&Node, false);
        break;
    case laRefreshParent:
        // The top-level node has no parent in the tree: it refreshes itself.
        RefreshNode(Node.parent() ? Node.parent() : &Node, false);
        break;
    case laDelete:
        // The top-level node is never deleted; its folder went, so its
        // contents go.
        if (Node.parent())
            DeleteNode(Node);
        else
            RefreshNode(&Node, false);
        break;
    }
}

IdListPtr TZibShellTree::TreeIDList(PCItemIDList Absolute) const
{
    const TreeNode* top = firstNode();
    const TZibShellTreeItem* topItem = ItemOf(top);
    if (!Absolute || !topItem)
        return nullptr;
    if (FRootedAt == SF_DESKTOP || GetPidlItemCount(topItem->AbsoluteIDList().get()) == 0)
        return CopyPidl(Absolute);
    const unsigned depth = GetPidlItemCount(topItem->AbsoluteIDList().get());
    const unsigned count = GetPidlItemCount(Absolute);
    if (count < depth)
        return nullptr;
    // Equal bytes are the same place; other lists may still name it on
    // another road.
    const IdListPtr head = platform::idlist::prefix(Absolute, depth);
    if (!platform::idlist::sameBytes(head.get(), topItem->AbsoluteIDList().get())
        && !SameIDList(head.get(), topItem->AbsoluteIDList().get()))
        return nullptr;
    if (count == depth)
        return topItem->AbsoluteIDList();
    return TailOf(Absolute, depth);
}

QString TZibShellTree::GetSelectedFolder() const
{
    if (FLoading)
        return FLoadingFolder;
    return GetNodePath(selected());
}

void TZibShellTree::SetSelectedFolder(const QString& Value)
{
    if (FLoading) {
        if (FLoadingSpecialFolder == SF_FILESYSTEMFOLDER || FLoadingSpecialFolder == SF_DRIVES) {
            FLoadingFolder = Value;
            FLoadingSpecialFolder = SF_FILESYSTEMFOLDER;
        }
        return;
    }
    if (Value.isEmpty()) {
        if (FRootedAt == SF_DESKTOP)
            SetSpecialFolder(SF_DRIVES);
        else if (TreeNode* first = firstNode())
            setSelected(first);
        return;
    }

    IdListPtr found;
    for (int t = 0; t < topLevelCount() && !found; ++t) {
        TreeNode* top = topLevel(t);
        const TZibShellTreeItem* item = ItemOf(top);
        if (!item || !item->OwnFolder())
            continue;
        // A path the top-level folder reads by itself (below it, relative).
        if (platform::SUCCEEDED(item->OwnFolder()->parseDisplayName(Value, found)) && found)
            break;
        found.reset();
        // Otherwise compare whole components with the top-level folder's
        // path, case-sensitively: the folder itself and the folders that
        // hold it stand for the top-level node, a path below it is read
        // from the top-level folder on. A path beside it names nothing in
        // the tree.
        const QString base = platform::bytepath::withoutTrailingSlash(GetNodePath(top));
        if (base.isEmpty())
            continue;
        const QString value = platform::bytepath::withoutTrailingSlash(Value);
        const bool atOrAbove = value == base || value == u"/" || base.startsWith(value + u'/');
        if (atOrAbove) {
            found = item->AbsoluteIDList();
            break;
        }
        const QString prefix = base == u"/" ? base : base + u'/';
        if (!value.startsWith(prefix))
            continue;
        const QString relative = value.mid(prefix.size());
        if (!relative.isEmpty() && platform::SUCCEEDED(item->OwnFolder()->parseDisplayName(relative, found)) && found)
            break;
        found.reset();
    }
    if ((!found || !LocateIDList(found.get(), laSelect)) && !FLoading && (FShowOptions & ShowOption(soShowErrorMessages)))
        platform::MessageBox::information(this, QString(), QStringLiteral("Cannot Find Path: \"") + Value + u'"');
}

TZibShellFolder TZibShellTree::GetSpecialFolder() const
{
    if (FLoading)
        return FLoadingSpecialFolder;
    const TreeNode* node = selected();
    const TZibShellTreeItem* item = ItemOf(node);
    if (!item)
        return SF_FILESYSTEMFOLDER;
    try {
        FBrowser->SetFolderIDList(item->AbsoluteIDList().get());
    } catch (const EShellScoutError&) {
        return SF_FILESYSTEMFOLDER; // a file node, or a folder that is gone
    }
    const TZibShellFolder kind = FBrowser->GetFolderSpecialFolder();
    if (kind == SF_DRIVES && !GetSelectedFolder().isEmpty())
        return SF_FILESYSTEMFOLDER;
    return kind;
}

void TZibShellTree::SetSpecialFolder(TZibShellFolder Value)
{
    if (FLoading) {
        FLoadingSpecialFolder = Value;
        if (Value != SF_FILESYSTEMFOLDER)
            FLoadingFolder.clear();
        return;
    }
    if (Value == SF_FILESYSTEMFOLDER)
        return;
    // A folder the system cannot locate selects nothing (the engine would
    // still stand on whatever folder it had before).
    if (!FBrowser->SetSpecialFolder(Value))
        return;
    const IdListPtr location = FBrowser->GetFolderIDList();
    IdListPtr inTree = TreeIDList(location.get());
    if (!inTree) {
        // Outside the tree: the walk ends at the top-level node.
        if (const TZibShellTreeItem* top = ItemOf(firstNode()))
            inTree = top->AbsoluteIDList();
    }
    LocateIDList(inTree.get(), laSelect);
}
