// Following the namespace's changes: each change is read as the event
// table says (create → refresh the folder it lands in, delete → delete its
// node, anything else → refresh the parent of its node; a rename at both
// of its places), but changes that arrive within ChangeDelayMs are
// followed together, so a burst of 10,000 creations refreshes the folder a
// few times instead of 10,000 times.

#include "views/tree/ZibShellTree.h"

#include "model/FolderListing.h"
#include "platform/core/WaitCursor.h"
#include "views/tree/TreeChildIndex.h"
#include "views/common/ControlScopes.h"

#include <QTimer>

#include <algorithm>
#include <utility>

using platform::TreeNode;
using panes::FlagScope;
using panes::UpdateGuard;

namespace {

TLocateAction ActionFor(TNotificationEvent Event)
{
    switch (Event) {
    case neFileCreate:
    case neFolderCreate:
        // The folder it lands in: the walk ends there while the object has
        // no node, and when a node of its name is still there (its deletion
        // came in the same batch and is carried out after the walks, or it
        // stands for what was there before) it is that node's parent. Read
        // as the node itself, a deletion and re-creation of one name in a
        // batch would delete the node and read nothing.
        return laRefreshParent;
    case neFolderUpdate:
        return laRefresh;
    case neFileDelete:
    case neDriveRemove:
    case neFolderDelete:
        return laDelete;
    default:
        return laRefreshParent;
    }
}

bool IsRename(TNotificationEvent Event)
{
    return Event == neFileRename || Event == neFolderRename;
}

// Whether the event brings an object into its folder, takes it out, or
// moves it: what a folder's listing applies by row.
bool IsRowChange(TNotificationEvent Event)
{
    switch (Event) {
    case neFileCreate:
    case neFolderCreate:
    case neFileDelete:
    case neFolderDelete:
    case neFileRename:
    case neFolderRename:
        return true;
    default:
        return false;
    }
}

// The bytes of the items of `List` before its last one: its folder's.
QByteArray FolderBytesOf(PCItemIDList List)
{
    const std::size_t count = platform::idlist::itemCount(List);
    if (count == 0)
        return {};
    const std::uint8_t* last = platform::idlist::itemAt(List, count - 1);
    return QByteArray::fromRawData(reinterpret_cast<const char*>(List),
                                   static_cast<qsizetype>(last - platform::idlist::bytes(List)));
}

// Deepest first: deleting or refreshing a node never touches a node that
// lies deeper than it in another branch, nor one of its ancestors.
void DeepestFirst(std::vector<TreeNode*>& nodes)
{
    std::sort(nodes.begin(), nodes.end());
    nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
    std::stable_sort(nodes.begin(), nodes.end(), [](const TreeNode* a, const TreeNode* b) { return a->level() > b->level(); });
}

} // namespace

void TZibShellTree::NotifierChange(TZibShellChangeNotifier*, TNotificationEvent Event, PCItemIDList IDList1,
                                   PCItemIDList IDList2)
{
    QueueChange(Event, IDList1, IDList2);
    ApplyPendingChanges();
    ContinueQueuedRefreshes(-1);
}

void TZibShellTree::QueueChange(TNotificationEvent Event, PCItemIDList IDList1, PCItemIDList IDList2)
{
    // A creation, or a rename's new place, brings something into a folder;
    // a rename's old place only loses it. Either place may lie outside the
    // tree (moved in from elsewhere, or out of the root).
    const bool creation = Event == neFileCreate || Event == neFolderCreate;
    bool queued = QueuePlace(Event, IDList1, creation);
    if (IsRename(Event) && IDList2)
        queued = QueuePlace(Event, IDList2, true) || queued;
    // Not restarted by later changes: a steady stream is followed every
    // ChangeDelayMs, not only once it ends.
    if (queued && !FChangeTimer->isActive())
        FChangeTimer->start();
}

bool TZibShellTree::QueuePlace(TNotificationEvent Event, PCItemIDList IDList, bool Arrival)
{
    // What comes into an open folder whose listing follows it, or leaves
    // it, reaches the tree through that listing (see ListingOf): the
    // listing applies it once, and the node is refreshed from its rows.
    if (FTrustListings && IDList && IsRowChange(Event)) {
        const TreeNode* folder = FListedFolders.value(FolderBytesOf(IDList));
        const auto held = folder ? FNodeListings.find(folder) : FNodeListings.end();
        if (held != FNodeListings.end() && folder->isExpanded() && held->second.Listing->isLive()
            && !held->second.Listing->isStale())
            return false;
    }
    // Changes outside the tree concern no node.
    IdListPtr inTree = TreeIDList(IDList);
    if (!inTree)
        return false;
    FPendingChanges.push_back({Event, std::move(inTree), Arrival});
    return true;
}

void TZibShellTree::ApplyPendingChanges()
{
    FChangeTimer->stop();
    if (FPendingChanges.empty() && FListingChanged.empty())
        return;
    if (CommandRunning()) {
        // Not under a confirmation or a conflict: once the command has returned.
        FChangeTimer->start();
        return;
    }
    std::vector<TPendingChange> changes;
    changes.swap(FPendingChanges);
    platform::WaitCursor wait;
    UpdateGuard update(*this);

    // 1. Every change is walked to its node in order, as LocateIDList
    // walks (closed nodes on the way are emptied); what it asks for is
    // noted as the node's place in the tree, since later steps may take
    // nodes away.
    std::vector<IdListPtr> toDelete;
    std::vector<IdListPtr> toRefresh;
    {
        TreeChildIndex index;
        for (const TPendingChange& change : changes) {
            TLocateAction action = ActionFor(change.Event);
            TLocated located;
            {
                FlagScope expandAnyLevel(FExpandAnyLevel, action != laRefresh);
                located = WalkTo(change.IDList.get(), action, &index);
            }
            TreeNode* node = located.Node;
            if (!node)
                continue;
            switch (action) {
            case laRefresh:
                // The selected folder is the one the list shows: what comes
                // into it is read at once, open or closed.
                if (node->isExpanded() || (change.Arrival && node == selected())) {
                    toRefresh.push_back(TreeListOf(*node));
                } else if (change.Arrival && !located.Found) {
                    // Something came into a closed folder: it can be opened
                    // now, and is read when it is.
                    if (const TZibShellTreeItem* item = ItemOf(node); item && item->IsFolder)
                        node->setHasChildren(true);
                }
                break;
            case laRefreshParent:
                toRefresh.push_back(TreeListOf(node->parent() ? *node->parent() : *node));
                break;
            case laDelete:
                (node->parent() ? toDelete : toRefresh).push_back(TreeListOf(*node));
                break;
            case laSelect:
                break;
            }
        }
    }

    // 2. Deleted nodes go, one step per run of neighbours in each folder.
    {
        TreeChildIndex index;
        std::vector<TreeNode*> nodes;
        for (const IdListPtr& list : toDelete) {
            if (TreeNode* node = FindNode(list.get(), index); node && node->parent())
                nodes.push_back(node);
        }
        DeepestFirst(nodes);
        for (auto first = nodes.begin(); first != nodes.end();) {
            TreeNode* parent = (*first)->parent();
            auto last = std::stable_partition(first, nodes.end(), [parent](const TreeNode* n) { return n->parent() == parent; });
            DeleteChildNodes(*parent, std::vector<TreeNode*>(first, last));
            first = last;
        }
    }

    // 3. Each node to refresh is refreshed once, reading its folder in
    // steps (see ContinueQueuedRefreshes), with the open nodes whose
    // listings changed (a node that went is no longer among them).
    std::vector<TreeNode*> nodes;
    {
        TreeChildIndex index;
        for (const IdListPtr& list : toRefresh) {
            if (TreeNode* node = FindNode(list.get(), index))
                nodes.push_back(node);
        }
    }
    for (TreeNode* node : std::exchange(FListingChanged, {})) {
        if (node->isExpanded() || node == selected())
            nodes.push_back(node);
    }
    DeepestFirst(nodes);
    for (TreeNode* node : nodes)
        QueueRefresh(*node);
    if (!FRefreshQueue.empty())
        FRefreshStepTimer->start();
}

IdListPtr TZibShellTree::TreeListOf(const TreeNode& Node) const
{
    const TZibShellTreeItem* item = ItemOf(&Node);
    if (!item)
        return nullptr;
    if (!Node.parent())
        return item->AbsoluteIDList();
    std::vector<const TreeNode*> chain;
    for (const TreeNode* up = &Node; up && up->parent(); up = up->parent())
        chain.push_back(up);
    IdListPtr list = CopyPidl(DesktopIDList());
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const TZibShellTreeItem* record = ItemOf(*it);
        if (!record)
            return nullptr;
        list = ConcatPidls(list.get(), record->RelativeIDList.get());
    }
    return list;
}

TreeNode* TZibShellTree::FindNode(PCItemIDList TreeList, TreeChildIndex& Index)
{
    TreeNode* top = firstNode();
    const TZibShellTreeItem* topItem = ItemOf(top);
    if (!TreeList || !topItem)
        return nullptr;
    // Lists made by TreeListOf: the top-level node's own, or below it.
    if (platform::idlist::sameBytes(TreeList, topItem->AbsoluteIDList().get()))
        return top;
    TreeNode* node = top;
    const unsigned count = GetPidlItemCount(TreeList);
    while (node && static_cast<unsigned>(node->level()) < count) {
        const IdListPtr wanted = GetPidlItem(TreeList, static_cast<unsigned>(node->level()));
        node = Index.Find(*node, wanted.get());
    }
    return node;
}
