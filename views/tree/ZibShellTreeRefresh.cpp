// Reconciling a node's children with its folder's listing. RefreshNode
// does it at once; refreshes that changes ask for are queued and go through
// the listing in steps of RefreshStepMs, so a folder of 100,000 objects
// never holds the window. The listing follows the folder's changes itself:
// a refresh reads the disk only when the listing cannot be trusted (its
// folder is not watched, events were lost) or when the visitor asks.

#include "views/tree/ZibShellTree.h"

#include "model/FolderListing.h"
#include "model/FolderListingCache.h"
#include "shell/ShellScout.h"
#include "views/common/ObjectVisibility.h"
#include "views/common/ControlScopes.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <climits>

using platform::TreeNode;
using panes::UpdateGuard;

void TZibShellTree::RefreshNode(TreeNode* Node, bool Recurse)
{
    const TZibShellTreeItem* item = ItemOf(Node);
    if (FLoading || !item || !item->IsFolder)
        return;
    TRefreshWork work;
    if (!BeginRefresh(*Node, *FBrowser, work)) {
        // The folder is gone: nothing in it is confirmed, so every child
        // goes. A top-level node keeps its button to be opened again.
        EmptyNode(*Node);
        if (!Node->parent())
            Node->setHasChildren(true);
        return;
    }
    ContinueRefresh(work, -1);
    FinishRefresh(*Node, work, Recurse);
}

bool TZibShellTree::BeginRefresh(const TreeNode& Node, TShellScout& Browser, TRefreshWork& Work)
{
    const TZibShellTreeItem* item = ItemOf(&Node);
    Work.Browser = &Browser;
    if (&Browser != FBrowser.get()) {
        // The same view of the folder as the tree's own engine.
        Browser.SetFilter(FBrowser->GetFilter());
        Browser.SetFileSystemOnly(FBrowser->FileSystemOnly());
        Browser.SetShowErrorMessages(FBrowser->ShowErrorMessages());
    }
    const bool bound = &Browser == FBrowser.get() ? BindBrowser(item->AbsoluteIDList().get())
                                                  : BindEngine(Browser, item->AbsoluteIDList().get(), Work.Folder);
    if (!bound)
        return false;
    if (&Browser == FBrowser.get())
        Work.Folder = FBrowserFolder;
    Work.Listing = ListingOf(Node, Work.Folder);
    if (FReadAgain)
        Listings().readAgain(*Work.Listing);
    Work.Known.reserve(Node.childCount());
    for (const TreeNode* child = Node.firstChild(); child; child = child->nextSibling())
        Work.Known.insert(ChildKey(*child));
    return true;
}

bool TZibShellTree::ContinueRefresh(TRefreshWork& Work, int BudgetMs)
{
    QElapsedTimer clock;
    clock.start();
    // A listing that cannot be trusted reads its folder first, in steps too.
    if (!Work.Listed) {
        if (BudgetMs < 0)
            Work.Listing->ensureCurrent();
        else if (!Work.Listing->readFor(BudgetMs) && Work.Listing->isReading())
            return false;
        Work.Listed = true;
        Work.Hold = std::make_unique<model::ListingHold>(*Work.Listing);
    }
    TShellScout& browser = *Work.Browser;
    const model::FolderListing& listing = *Work.Listing;
    // What one row shows: whether it is (still) a child, with its button.
    const auto look = [&](int row) {
        const PCItemIDList item = listing.item(row);
        const bool isFolder = IsFolderRow(*listing.folder(), item);
        if (!isFolder && !ShowsFiles())
            return;
        QByteArray key = platform::idlist::itemBytes(item);
        // Following changes, a child that is not a folder stays as it is:
        // shown when it was added (whether it is shown follows from its
        // name and kind, which it keeps), and without a button. Asked for
        // (options or the filter changed), every row is looked at afresh.
        if (!isFolder && !FReadAgain && Work.Known.contains(key)) {
            Work.Shown.insert(std::move(key), {false, row});
            return;
        }
        if (!browser.TakeListedObject(item) || !IsObjectVisible(browser, FShowOptions))
            return;
        if (Work.Known.contains(key)) {
            // Its node stays; whether it has a button may have changed.
            Work.Shown.insert(key, {(ShowsFiles() && browser.IsFolder()) || browser.HasSubFolders(), row});
        } else if (!Work.Shown.contains(key)) {
            // New: its node is made now, while the engine stands on it.
            platform::TreeNodeSeed seed;
            if (SeedOf(browser, Work.Folder, seed))
                Work.NewNodes.push_back(std::move(seed));
            Work.Shown.insert(key, {false, row});
        }
    };
    for (; Work.NextRow < listing.count(); ++Work.NextRow) {
        look(Work.NextRow);
        if (BudgetMs >= 0 && clock.elapsed() >= BudgetMs) {
            ++Work.NextRow;
            return false;
        }
    }
    return true;
}

bool TZibShellTree::FinishRefresh(TreeNode& Node, TRefreshWork& Work, bool Recurse)
{
    UpdateGuard update(*this);
    // Children by their items' bytes (the first child of each), so
    // reconciling a large folder costs no search through all children per object.
    QHash<QByteArray, TreeNode*> byText;
    byText.reserve(Node.childCount());
    for (int i = Node.childCount() - 1; i >= 0; --i) {
        TreeNode* child = Node.child(i);
        byText.insert(ChildKey(*child), child); // the first of equal items wins
        if (TZibShellTreeItem* record = ItemOf(child))
            record->Seen = 0;
    }
    bool added = false;
    bool unread = false;
    for (auto shown = Work.Shown.cbegin(); shown != Work.Shown.cend(); ++shown) {
        TreeNode* found = byText.value(shown.key());
        if (!found) {
            added = true;
            // Known when the reading began, but its node went meanwhile.
            unread = unread || Work.Known.contains(shown.key());
            continue;
        }
        if (TZibShellTreeItem* record = ItemOf(found))
            record->Seen = 1;
        // A closed child's button says whether its folder holds anything;
        // an open one's follows its own children (its own refresh).
        if (Work.Known.contains(shown.key()) && !found->isExpanded())
            found->setHasChildren(shown.value().HasButton);
    }

    // What vanished goes in one step per run of neighbouring children.
    std::vector<TreeNode*> vanished;
    for (TreeNode* child = Node.firstChild(); child; child = child->nextSibling()) {
        const TZibShellTreeItem* record = ItemOf(child);
        if (!record || record->Seen == 0)
            vanished.push_back(child);
    }
    DeleteChildNodes(Node, vanished);

    const platform::ShellFolder& folder = *Work.Folder;
    for (TreeNode* child = Node.firstChild(); child; child = child->nextSibling()) {
        const TZibShellTreeItem* record = ItemOf(child);
        if (Recurse) {
            if (child->isExpanded()) {
                RefreshNode(child, Recurse);
            } else if (child->childCount() > 0) {
                EmptyNode(*child);
                child->setHasChildren(true); // enumerated afresh when it opens
            }
        }
        // Asked of the folder itself, so a recursive step above needs no
        // binding back; a mark that is set is never cleared here.
        if (ItemIsHidden(folder, record->RelativeIDList.get()))
            child->setCut(true);
        if (child->isInfoLoaded()) // else the first drawing asks
            child->setOverlayIndex(ItemOverlayIndex(folder, record->RelativeIDList.get()));
    }

    // New nodes, unless a node of their text came meanwhile or a text is
    // being edited in place; then the folder's order again.
    if (!isEditing()) {
        std::erase_if(Work.NewNodes, [&byText](const platform::TreeNodeSeed& seed) {
            const auto* record = dynamic_cast<const TZibShellTreeItem*>(seed.data.get());
            return record && byText.contains(platform::idlist::itemBytes(record->RelativeIDList.get()));
        });
        AddSeeds(Node, std::move(Work.NewNodes));
    }
    Work.NewNodes.clear();
    if (added)
        SortChildrenByRows(Node, Work);
    // The folder has just been read: its button says whether anything is
    // in it, as after its first opening.
    Node.setHasChildren(Node.childCount() > 0);
    return !unread;
}

void TZibShellTree::SortChildrenByRows(TreeNode& Node, const TRefreshWork& Work)
{
    std::vector<int> rank;
    rank.reserve(static_cast<std::size_t>(Node.childCount()));
    for (TreeNode* child = Node.firstChild(); child; child = child->nextSibling()) {
        const auto shown = Work.Shown.constFind(ChildKey(*child));
        rank.push_back(shown == Work.Shown.cend() ? INT_MAX : shown->Row);
    }
    // A child's index is its place before the sort until the sort is done.
    Node.sortChildren([&rank](const TreeNode& a, const TreeNode& b) {
        const int i = rank[static_cast<std::size_t>(a.index())];
        const int j = rank[static_cast<std::size_t>(b.index())];
        return i < j ? -1 : i > j ? 1 : 0;
    });
}

// ---- Refreshes that changes ask for ---------------------------------------------------

void TZibShellTree::QueueRefresh(TreeNode& Node)
{
    if (std::find(FRefreshQueue.begin(), FRefreshQueue.end(), &Node) == FRefreshQueue.end())
        FRefreshQueue.push_back(&Node);
}

void TZibShellTree::ContinueQueuedRefreshes(int BudgetMs)
{
    FRefreshStepTimer->stop();
    QElapsedTimer clock;
    clock.start();
    while (FRefreshing || !FRefreshQueue.empty()) {
        const int left = BudgetMs < 0 ? -1 : std::max(0, BudgetMs - static_cast<int>(clock.elapsed()));
        if (BudgetMs >= 0 && left == 0)
            break;
        if (!FRefreshing) {
            TreeNode* node = FRefreshQueue.front();
            FRefreshQueue.erase(FRefreshQueue.begin());
            const TZibShellTreeItem* item = ItemOf(node);
            if (FLoading || !item || !item->IsFolder)
                continue;
            if (!FRefreshBrowser)
                FRefreshBrowser = std::make_unique<TShellScout>(this);
            auto work = std::make_unique<TRefreshWork>();
            if (!BeginRefresh(*node, *FRefreshBrowser, *work)) {
                RefreshNode(node, false); // the folder is gone: RefreshNode empties the node
                continue;
            }
            FRefreshing = std::move(work);
            FRefreshingNode = node;
        }
        if (!FRefreshing->ReadAll) {
            FRefreshing->ReadAll = ContinueRefresh(*FRefreshing, left);
            // Bringing a big folder's children in line takes its own pass.
            if (!FRefreshing->ReadAll || (BudgetMs >= 0 && clock.elapsed() >= BudgetMs / 2))
                break;
        }
        TreeNode* node = FRefreshingNode;
        const std::unique_ptr<TRefreshWork> work = std::move(FRefreshing);
        FRefreshingNode = nullptr;
        if (node && !FinishRefresh(*node, *work, false))
            QueueRefresh(*node);
    }
    if (FRefreshing || !FRefreshQueue.empty())
        FRefreshStepTimer->start(); // the rest after the window has had its turn
}

void TZibShellTree::deleting(TreeNode& node)
{
    // A node that goes is neither refreshed nor read any more.
    ForgetListing(node);
    if (&node == FRefreshingNode) {
        FRefreshingNode = nullptr;
        FRefreshing.reset();
    }
    if (!FRefreshQueue.empty())
        std::erase(FRefreshQueue, &node);
    ForgetDragNode(node);
    platform::TreeControl::deleting(node);
}
