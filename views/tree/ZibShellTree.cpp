#include "views/tree/ZibShellTree.h"

#include "model/FolderListing.h"
#include "model/FolderListingCache.h"
#include "platform/paths/BytePath.h"

#include "platform/core/Application.h"
#include "platform/core/MessageBox.h"
#include "platform/core/ViewMessage.h"
#include "platform/core/WaitCursor.h"
#include "shell/PathHelpers.h"
#include "shell/ShellScout.h"
#include "views/common/ObjectVisibility.h"
#include "views/common/PaneChangeWiring.h"
#include "views/common/SortKeys.h"
#include "views/link/ShellViewMessages.h"
#include "views/link/ZibShellLink.h"
#include "views/tree/TreeChildIndex.h"
#include "views/common/ControlScopes.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <numeric>
#include <vector>

using platform::TreeNode;
using panes::FlagScope;
using panes::UpdateGuard;

namespace {

// The kinds of change the tree follows: drives, media, folders and shares.
constexpr TNotificationEvents TreeEventFilter = EventBit(neDriveAdd) | EventBit(neDriveRemove)
    | EventBit(neShellDriveAdd) | EventBit(neMediaInsert) | EventBit(neMediaRemove) | EventBit(neFolderCreate)
    | EventBit(neFolderDelete) | EventBit(neFolderRename) | EventBit(neNetShare) | EventBit(neNetUnShare);
// Added for good once files are shown: file creation, deletion and renaming.
constexpr TNotificationEvents FileEvents = EventBit(neFileCreate) | EventBit(neFileDelete) | EventBit(neFileRename);
static_assert(TreeEventFilter == 0x37DC0 && FileEvents == 0x38, "the sets the tree has always followed");


// A shared reference to the folder an absolute list names, or null.
std::shared_ptr<platform::ShellFolder> SharedFolder(PCItemIDList absolute)
{
    std::shared_ptr<platform::ShellFolder> folder;
    if (!absolute || !ShellDesktop())
        return folder;
    if (GetPidlItemCount(absolute) == 0) {
        if (ShellEngine* engine = ShellEngine::current())
            folder = engine->desktop();
        return folder;
    }
    if (platform::FAILED(ShellDesktop()->bindToObject(absolute, folder)))
        folder.reset();
    return folder;
}

} // namespace

TZibShellTree::TZibShellTree(QWidget* AOwner)
    : TZibShellTreePane(AOwner)
    , FBrowser(std::make_unique<TShellScout>(this))
    , FImages(this)
    , FSelectTimer(new QTimer(this))
    , FNotifier(nullptr)
    , FChangeTimer(new QTimer(this))
    , FRefreshStepTimer(new QTimer(this))
{
    FBrowser->SetFileSystemOnly(false);
    setImages(&FImages.Control());

    FSelectTimer->setSingleShot(false);
    FSelectTimer->setInterval(ClickInterval);
    connect(FSelectTimer, &QTimer::timeout, this, &TZibShellTree::SelectTimerTick);
    FChangeTimer->setSingleShot(true);
    FChangeTimer->setInterval(ChangeDelayMs);
    connect(FChangeTimer, &QTimer::timeout, this, &TZibShellTree::ApplyPendingChanges);
    FRefreshStepTimer->setSingleShot(true);
    FRefreshStepTimer->setInterval(0);
    connect(FRefreshStepTimer, &QTimer::timeout, this, [this] { ContinueQueuedRefreshes(RefreshStepMs); });

    resize(150, 200);
    SetShowOptions(ShowOption(soShowNethood) | ShowOption(soShowRecycleBin) | ShowOption(soShowErrorMessages));
    setShowRoot(false);
    // What the first creation of the window did: the engine may now show
    // the namespace's prompts, and a right click selects.
    FBrowser->Loaded();
    setRightClickSelect(true);

    // Directory stays empty: the whole namespace, from the desktop down.
    FNotifier = FollowChangesAtOnce(this, TreeEventFilter | (ShowsFiles() ? FileEvents : 0), true,
                                    [this](TZibShellChangeNotifier*, TNotificationEvent Event, PCItemIDList a,
                                           PCItemIDList b) {
                                        const panes::FlagScope throughListings(FTrustListings, true);
                                        QueueChange(Event, a, b);
                                    });

    // Drops (ZibShellTreeDragDrop.cpp): the whole row is the node's, beside
    // its text too, as a tree highlights a row on hover and a screen reader
    // reports it. The node under the drag is highlighted and named as the
    // drop's place even when its folder refuses the drag; it opens after
    // DragExpandDelay.
    FDrop.hooks.itemAt = [this](QPoint Point) { return rowAt(Point); };
    FDrop.hooks.targetOf = [this](TreeNode& Node) -> std::unique_ptr<platform::DropTarget> {
        // A node whose folder went since it was listed takes nothing.
        if (!SelectObject(Node))
            return nullptr;
        const IdListPtr object = FBrowser->GetObjectIDList();
        return platform::DropTarget::create(FBrowser->SharedFolder(), object.get(), TShellScout::VerbEnvironmentFor(this));
    };
    FDrop.hooks.refusingItemStays = true;
    FDrop.hooks.highlights = [](const TreeNode& Node) { return ItemOf(&Node) != nullptr; };
    FDrop.hooks.openHeld = [this](TreeNode& Node) {
        if (!Node.isExpanded())
            expand(Node);
    };
    FDrop.hooks.batchesHover = true;
    FDrop.hooks.destination = [this](const TreeNode* Node) { return Node ? GetNodePath(Node) : QString(); };
    FDrop.hooks.targetName = [](const TreeNode* Node) { return Node ? Node->text() : QString(); };
}

TZibShellTree::~TZibShellTree()
{
    FNotifier->OnChangeIDList = nullptr;
    FSelectTimer->stop();
    FChangeTimer->stop();
    FRefreshStepTimer->stop();
    LeaveShellLink(); // nodes deleted from here on tell no one
}

// ---- Life cycle -------------------------------------------------------------

void TZibShellTree::Loaded()
{
    FLoading = false;
    if (topLevelCount() == 0) {
        // No form description calls the RootedAt setter here: build the
        // top-level node from the current value.
        try {
            SetRootedAt(FRootedAt);
        } catch (const EShellScoutError&) {
            // The folder is gone; the tree stays empty until it is re-rooted.
        }
    }
    if (!FLoadingFolder.isEmpty())
        SetSelectedFolder(FLoadingFolder);
    else if (FLoadingSpecialFolder != SF_FILESYSTEMFOLDER)
        SetSpecialFolder(FLoadingSpecialFolder);
    // The selection is reported now; a tick still due from a selection made
    // while loading would only report it again.
    FSelectTimer->stop();
    NotifyLink(selected());
    if (TreeNode* first = firstNode())
        expand(*first);
    // Check states of the top node come with the checkbox selection.
}

// ---- The top-level node ---------------------------------------------------------

void TZibShellTree::SetRootedAt(TZibShellFolder Value)
{
    const TZibShellFolder previous = FRootedAt;
    FRootedAt = Value;
    platform::WaitCursor wait;
    UpdateGuard update(*this);

    // The record is made first: when the folder cannot be bound the tree
    // keeps what it showed, and no node ever stands without its record.
    auto item = std::make_unique<TZibShellTreeTopItem>();
    QString text;
    int imageIndex = -1;
    int selectedIndex = -1;
    bool hasChildren = true;
    item->IsFolder = true;
    if (Value == SF_DESKTOP) {
        item->RelativeIDList = CopyPidl(DesktopIDList());
        item->Folder = SharedFolder(DesktopIDList());
        item->ParentFolder = item->Folder;
        imageIndex = selectedIndex = FBrowser->GetDesktopIconIndex();
        text = FBrowser->GetDesktopName();
    } else {
        try {
            if (Value == SF_FILESYSTEMFOLDER) {
                // A symbolic link is a shortcut, never a folder: root at the
                // folder it leads to.
                QString folder = FRootedAtFileSystemFolder;
                if (!folder.isEmpty()) {
                    const QByteArray wanted = QFile::encodeName(folder);
                    if (char* resolved = ::realpath(wanted.constData(), nullptr)) {
                        folder = QFile::decodeName(resolved);
                        std::free(resolved);
                    }
                }
                FBrowser->SetFolder(folder);
            } else {
                FBrowser->SetSpecialFolder(Value);
            }
        } catch (const EShellScoutError&) {
            FRootedAt = previous;
            throw;
        }
        item->RelativeIDList = FBrowser->GetFolderIDList();
        item->Folder = SharedFolder(item->RelativeIDList.get());
        FBrowser->GoUp();
        const IdListPtr parent = FBrowser->GetFolderIDList();
        item->ParentFolder = SharedFolder(parent.get());
        imageIndex = FBrowser->GetIconIndex();
        selectedIndex = FBrowser->GetOpenIconIndex();
        text = FBrowser->GetDisplayName();
        hasChildren = FBrowser->HasSubFolders() || ShowsFiles();
    }

    setSelected(nullptr);
    clear();
    // Waiting changes were read in the old top-level node's frame.
    FPendingChanges.clear();
    FChangeTimer->stop();
    TreeNode& node = addNode(nullptr, text);
    node.setData(std::move(item));
    SetNodeImages(node, imageIndex, selectedIndex);
    node.setHasChildren(hasChildren);
    if (!FLoading)
        expand(node);
    setSelected(&node);
    // Rooted while loading, the tree selects its new top-level node when
    // loading ends: a folder remembered for the old tree is not looked for
    // (the walk could only end at the new node, after binding a folder
    // outside it).
    if (FLoading) {
        FLoadingFolder.clear();
        FLoadingSpecialFolder = SF_FILESYSTEMFOLDER;
    }

    if (Value != SF_FILESYSTEMFOLDER)
        FRootedAtFileSystemFolder.clear();
}

void TZibShellTree::SetRootedAtFileSystemFolder(const QString& Value)
{
    FRootedAtFileSystemFolder = Value;
    if (FolderExists(Value))
        SetRootedAt(SF_FILESYSTEMFOLDER);
}

// ---- Expansion --------------------------------------------------------------------

bool TZibShellTree::canExpand(TreeNode& Node)
{
    const bool allowed = platform::TreeControl::canExpand(Node)
                      && (FExpandAnyLevel || (Node.level() == 0 && !FLoading));
    if (allowed)
        Expand(Node);
    return allowed;
}

void TZibShellTree::Expand(TreeNode& Node)
{
    if (Node.childCount() > 0)
        return;
    const TZibShellTreeItem* item = ItemOf(&Node);
    if (!item)
        return;
    platform::WaitCursor wait;
    UpdateGuard update(*this);
    if (!BindBrowser(item->AbsoluteIDList().get())) {
        // The folder is gone (deleted, unmounted, or not a folder at all).
        Node.setHasChildren(false);
        return;
    }
    const std::shared_ptr<platform::ShellFolder> folder = FBrowserFolder;
    // The folder's listing, shared with the list when it shows the same
    // folder (read once for both), already in the folder's order. All
    // children first, then into the tree in one step: the views lay a
    // folder of 100,000 children out once.
    const std::shared_ptr<model::FolderListing> listing = ListingOf(Node, folder);
    listing->ensureCurrent();
    std::vector<platform::TreeNodeSeed> seeds;
    for (int row = 0; row < listing->count(); ++row) {
        platform::TreeNodeSeed seed;
        if ((ShowsFiles() || IsFolderRow(*folder, listing->item(row))) && FBrowser->TakeListedObject(listing->item(row))
            && SeedOfCurrentObject(seed))
            seeds.push_back(std::move(seed));
    }
    AddSeeds(Node, std::move(seeds));
    Node.setHasChildren(Node.childCount() > 0);
    if (Node.childCount() == 0)
        ForgetListing(Node);
}

std::shared_ptr<model::FolderListing> TZibShellTree::ListingOf(const TreeNode& Node,
                                                               const std::shared_ptr<platform::ShellFolder>& Folder)
{
    TNodeListing& held = FNodeListings[&Node];
    // A node that now names another folder (the same place bound anew is
    // the same listing) takes that folder's listing.
    if (held.Listing && platform::idlist::sameBytes(held.Listing->absoluteIdList(), Folder->absoluteIdList()))
        return held.Listing;
    ForgetListing(Node);
    TNodeListing& fresh = FNodeListings[&Node];
    fresh.Listing = Listings().listing(Folder);
    // What the listing applied, or could not, asks for the node's refresh
    // after ChangeDelayMs, as the changes the tree hears of itself do.
    TreeNode* const node = const_cast<TreeNode*>(&Node);
    const auto changed = [this, node] {
        FListingChanged.insert(node);
        if (!FChangeTimer->isActive())
            FChangeTimer->start();
    };
    const model::FolderListing* const listing = fresh.Listing.get();
    // Without files in the tree, only folders (and links, which may stand
    // for one) that came, went or changed concern it.
    const auto touchesFolders = [listing](const model::ListingDelta& Delta) {
        for (const QList<int>* rows : {&Delta.inserted, &Delta.changed}) {
            for (const int row : *rows) {
                if (IsFolderRow(*listing->folder(), listing->item(row)))
                    return true;
            }
        }
        for (const QByteArray& item : Delta.removedItems) {
            platform::item::ItemView view;
            if (!platform::item::decode(reinterpret_cast<const std::uint8_t*>(item.constData()), view)
                || !view.isEntry() || view.isDirectory() || view.isLink())
                return true;
        }
        return false;
    };
    fresh.Changed = connect(fresh.Listing.get(), &model::FolderListing::rowsChanged, this,
                            [this, changed, touchesFolders](const model::ListingDelta& Delta) {
                                if (ShowsFiles() || touchesFolders(Delta))
                                    changed();
                            });
    fresh.Staled = connect(fresh.Listing.get(), &model::FolderListing::staled, this, changed);
    FListedFolders.insert(platform::idlist::itemBytes(fresh.Listing->absoluteIdList()), node);
    return fresh.Listing;
}

bool TZibShellTree::IsFolderRow(const platform::ShellFolder& Folder, PCItemIDList Item)
{
    // As the engine's IsFolder answers, asked of the folder without making
    // the object the engine's own (a copy of each of 100,000 objects the
    // tree does not show).
    const platform::IdList* items[] = {Item};
    platform::SFGAOF value = platform::SFGAO_FOLDER;
    Folder.getAttributesOf(items, value); // a refused question counts as a folder
    return (value & platform::SFGAO_FOLDER) != 0;
}

void TZibShellTree::ForgetListing(const TreeNode& Node)
{
    const auto held = FNodeListings.find(&Node);
    if (held == FNodeListings.end())
        return;
    disconnect(held->second.Changed);
    disconnect(held->second.Staled);
    if (held->second.Listing) {
        const QByteArray folder = platform::idlist::itemBytes(held->second.Listing->absoluteIdList());
        if (FListedFolders.value(folder) == &Node)
            FListedFolders.remove(folder);
    }
    FNodeListings.erase(held);
    FListingChanged.erase(const_cast<TreeNode*>(&Node));
}

QByteArray TZibShellTree::ChildKey(const TreeNode& Child)
{
    const TZibShellTreeItem* record = ItemOf(&Child);
    return record ? platform::idlist::itemBytes(record->RelativeIDList.get()) : QByteArray();
}

TreeNode* TZibShellTree::AddFolderNode(TreeNode* Parent)
{
    platform::TreeNodeSeed seed;
    if (!Parent || !SeedOfCurrentObject(seed))
        return nullptr;
    std::vector<platform::TreeNodeSeed> one;
    one.push_back(std::move(seed));
    const std::vector<TreeNode*> added = AddSeeds(*Parent, std::move(one));
    return added.empty() ? nullptr : added.front();
}

bool TZibShellTree::SeedOfCurrentObject(platform::TreeNodeSeed& Seed)
{
    return SeedOf(*FBrowser, FBrowserFolder, Seed);
}

bool TZibShellTree::SeedOf(TShellScout& Browser, const std::shared_ptr<platform::ShellFolder>& Folder,
                           platform::TreeNodeSeed& Seed) const
{
    if (!IsObjectVisible(Browser, FShowOptions))
        return false;
    // Images and the overlay are asked for when the node is first drawn.
    auto item = std::make_unique<TZibShellTreeItem>();
    item->RelativeIDList = Browser.ShareObjectIDList(); // shared with the folder's listing
    // An entry is named by its record (TZibShellTreeItem::text).
    if (!platform::item::endsInEntry(item->RelativeIDList.get()))
        Seed.text = Browser.GetDisplayName();
    const bool isFolder = Browser.IsFolder();
    Seed.hasChildren = ShowsFiles() ? isFolder : Browser.HasSubFolders();
    Seed.cut = Browser.IsHidden();

    item->Seen = 1;
    item->ParentFolder = Folder;
    item->IsFolder = isFolder;
    Seed.data = std::move(item);
    return true;
}

std::vector<TreeNode*> TZibShellTree::AddSeeds(TreeNode& Parent, std::vector<platform::TreeNodeSeed> Seeds)
{
    // A node's absolute list is its parent's and its own (TZibShellTreeItem::AbsoluteIDList).
    for (platform::TreeNodeSeed& seed : Seeds) {
        if (auto* record = dynamic_cast<TZibShellTreeItem*>(seed.data.get()))
            record->Parent = ItemOf(&Parent);
    }
    std::vector<TreeNode*> added = addNodes(&Parent, std::move(Seeds));
    if (!OnAddFolder)
        return added;
    std::vector<TreeNode*> refused;
    for (TreeNode* node : added) {
        bool canAdd = true;
        OnAddFolder(node, GetNodePath(node), canAdd);
        if (!canAdd)
            refused.push_back(node);
    }
    if (!refused.empty()) {
        DeleteChildNodes(Parent, refused);
        std::erase_if(added, [&refused](TreeNode* node) {
            return std::find(refused.begin(), refused.end(), node) != refused.end();
        });
    }
    return added;
}

void TZibShellTree::loadNodeInfo(TreeNode& Node)
{
    // The top-level node was given its images when it was made.
    const TZibShellTreeItem* item = ItemOf(&Node);
    if (!item || !Node.parent() || !item->ParentFolder)
        return;
    const platform::ShellFolder& folder = *item->ParentFolder;
    SetNodeImages(Node, ItemIconIndex(folder, item->RelativeIDList.get(), false),
                  ItemIconIndex(folder, item->RelativeIDList.get(), true));
    Node.setOverlayIndex(ItemOverlayIndex(folder, item->RelativeIDList.get()));
    if (CheckBoxes && FShellLink)
        Node.setStateIndex(FShellLink->SelectionList()->GetIDListState(item->AbsoluteIDList().get()));
}

int TZibShellTree::TreeSortCompare(const TreeNode& Node1, const TreeNode& Node2, const platform::ShellFolder* Folder)
{
    const TZibShellTreeItem* a = ItemOf(&Node1);
    const TZibShellTreeItem* b = ItemOf(&Node2);
    if (!Folder || !a || !b)
        return 0;
    const platform::HRESULT hr = Folder->compareIds(0, a->RelativeIDList.get(), b->RelativeIDList.get());
    return platform::SUCCEEDED(hr) ? platform::compareOrder(hr) : 0;
}

namespace {

// The keys that order `items` as the folder's compareIds(0) does, asked
// once per item; false when the folder has no key for one of them (its
// comparison must order them then).
bool SortKeysOf(const platform::ShellFolder* folder, const std::vector<PCItemIDList>& items, SortKeys& keys)
{
    if (!folder)
        return false;
    for (PCItemIDList item : items) {
        if (!keys.Add(*folder, item))
            return false;
    }
    return true;
}

// The positions of `items` in the folder's order (stable).
std::vector<std::size_t> FolderOrder(const platform::ShellFolder* folder, const std::vector<PCItemIDList>& items)
{
    std::vector<std::size_t> order(items.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    if (!folder || items.size() < 2)
        return order;
    SortKeys keys(items.size());
    if (SortKeysOf(folder, items, keys)) {
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return SortKeys::Compare(*folder, keys[a], items[a], keys[b], items[b]) < 0;
        });
        return order;
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (!items[a] || !items[b])
            return false; // an item without a record keeps its place, as TreeSortCompare has it
        const platform::HRESULT hr = folder->compareIds(0, items[a], items[b]);
        return platform::SUCCEEDED(hr) && platform::compareOrder(hr) < 0;
    });
    return order;
}

} // namespace

void TZibShellTree::SortSeeds(std::vector<platform::TreeNodeSeed>& Seeds, const platform::ShellFolder* Folder) const
{
    std::vector<PCItemIDList> items;
    items.reserve(Seeds.size());
    for (const platform::TreeNodeSeed& seed : Seeds) {
        const auto* record = dynamic_cast<const TZibShellTreeItem*>(seed.data.get());
        items.push_back(record ? record->RelativeIDList.get() : nullptr);
    }
    std::vector<std::size_t> order = FolderOrder(Folder, items);
    // In place, one cycle of the permutation after the other: a second
    // vector of 100,000 seeds would only add to the peak of memory.
    for (std::size_t start = 0; start < order.size(); ++start) {
        std::size_t at = start;
        while (order[at] != start) {
            const std::size_t from = order[at];
            std::swap(Seeds[at], Seeds[from]);
            order[at] = at;
            at = from;
        }
        order[at] = at;
    }
}

void TZibShellTree::SortChildren(TreeNode& Node, const platform::ShellFolder* Folder)
{
    // The folder's own order (TreeSortCompare), with keys asked once per
    // child where the folder has them.
    std::vector<PCItemIDList> items;
    items.reserve(static_cast<std::size_t>(Node.childCount()));
    for (TreeNode* child = Node.firstChild(); child; child = child->nextSibling()) {
        const TZibShellTreeItem* record = ItemOf(child);
        items.push_back(record ? record->RelativeIDList.get() : nullptr);
    }
    const std::vector<std::size_t> order = FolderOrder(Folder, items);
    std::vector<std::size_t> rank(order.size());
    for (std::size_t place = 0; place < order.size(); ++place)
        rank[order[place]] = place;
    // A child's index is its place before the sort until the sort is done.
    Node.sortChildren([&rank](const TreeNode& a, const TreeNode& b) {
        const std::size_t i = rank[static_cast<std::size_t>(a.index())];
        const std::size_t j = rank[static_cast<std::size_t>(b.index())];
        return i < j ? -1 : i > j ? 1 : 0;
    });
}

// ---- Refresh (RefreshNode and its steps: ZibShellTreeRefresh.cpp) --------------------

void TZibShellTree::RefreshTree()
{
    if (topLevelCount() == 0)
        return;
    platform::WaitCursor wait;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    UpdateGuard update(*this);
    // An open top-level node whose folder vanished has no children left;
    // it is refreshed too, so its contents come back with the folder.
    TreeNode* first = firstNode();
    // Asked for: every folder is read from the disk again, also one whose
    // listing follows its changes (a network file system may tell nothing).
    FlagScope readAgain(FReadAgain, true);
    if (first && (first->childCount() > 0 || first->isExpanded()))
        RefreshNode(first, true);
}

void TZibShellTree::RefreshSelected()
{
    if (!selected())
        return;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    UpdateGuard update(*this);

    // Parents of nodes marked cut first: what was cut may have moved away.
    // A parent's recursive refresh covers its whole subtree, so the walk
    // goes on after that subtree.
    for (TreeNode* walk = firstNode(); walk;) {
        TreeNode* parent = walk->parent();
        if (walk->isCut() && parent) {
            RefreshNode(parent, true);
            TreeNode* after = nullptr;
            for (const TreeNode* up = parent; up && !after; up = up->parent())
                after = up->nextSibling();
            walk = after;
            continue;
        }
        walk = nextNode(walk);
    }

    // The selected node last, so a closed one that a parent's refresh
    // emptied shows what was just put in it.
    TreeNode* node = selected(); // pending events or the walk may have moved it
    if (!node)
        return;
    if (node->text().isEmpty() && node->parent())
        node = node->parent();
    RefreshNode(node, true);
    if (CheckBoxes && FShellLink)
        UpdateAncestorStates(node);
}

// ---- Properties that re-populate -------------------------------------------------

void TZibShellTree::ShowOptionsChanged()
{
    if (ShowsFiles() && FNotifier)
        FNotifier->SetEventFilter(FNotifier->EventFilter() | FileEvents);
}

QString TZibShellTree::GetNodePath(const TreeNode* Node) const
{
    const TZibShellTreeItem* item = ItemOf(Node);
    if (!item)
        return {};
    if (!Node->parent() && FRootedAt == SF_DESKTOP)
        return {};
    return PidlToPath(item->AbsoluteIDList().get());
}

// ---- Selection and the link ---------------------------------------------------------

void TZibShellTree::change(TreeNode* Node)
{
    if (FNotifyAtOnce) {
        FNotifyAtOnce = false;
        NotifyLink(Node);
    } else {
        FSelectTimer->stop();
        FSelectTimer->start();
    }
    platform::TreeControl::change(Node);
    if (ExpandOnSelected && Node)
        expand(*Node);
}

void TZibShellTree::SelectTimerTick()
{
    FSelectTimer->stop();
    NotifyLink(selected());
}

int TZibShellTree::SelectTimerInterval() const
{
    return FSelectTimer->interval();
}

void TZibShellTree::NotifyLink(TreeNode* Node)
{
    const TZibShellTreeItem* item = ItemOf(Node);
    if (!FShellLink || !item)
        return;
    FShellLink->CanGoUp = Node->level() > 0;
    if (FLoading)
        return;
    if (ShowsFiles() && !item->IsFolder) {
        const TZibShellTreeItem* parent = ItemOf(Node->parent());
        if (parent)
            FShellLink->ChangeItem(this, parent->AbsoluteIDList().get(), item->RelativeIDList.get());
    } else {
        FShellLink->ChangeFolder(this, item->AbsoluteIDList().get());
    }
}

void TZibShellTree::GoUp()
{
    FSelectTimer->setInterval(ClickInterval);
    TreeNode* node = selected();
    if (node && node->parent())
        setSelected(node->parent());
}

// ---- Messages and change notifications -----------------------------------------------

void TZibShellTree::LinkSetFolder(PCItemIDList Folder)
{
    bool done = false;
    try {
        if (SameIDList(DesktopIDList(), Folder)) {
            SetSpecialFolder(SF_DESKTOP);
            done = true;
        } else {
            FBrowser->SetFolderIDList(Folder);
            const QString path = FBrowser->Folder();
            if (!path.isEmpty()) {
                SetSelectedFolder(path);
                done = true;
            }
        }
    } catch (...) {
        // The path route failed; the identifier-list walk follows.
    }
    if (!done) {
        IdListPtr inTree = TreeIDList(Folder);
        if (!inTree) {
            if (const TZibShellTreeItem* top = ItemOf(firstNode()))
                inTree = top->AbsoluteIDList();
        }
        LocateIDList(inTree.get(), laSelect);
    }
}

void TZibShellTree::LinkRefresh()
{
    RefreshTree();
}

void TZibShellTree::LinkViewsChanged()
{
    RefreshSelected();
    if (CheckBoxes) // another view's ticks show here too
        UpdateDescendantStates(firstNode());
}

void TZibShellTree::LinkGoUp()
{
    GoUp(); // answered as handled also when nothing moved: the list must not go up by itself
}

// ---- Helpers -------------------------------------------------------------------------

TZibShellTreeItem* TZibShellTree::ItemOf(const TreeNode* Node)
{
    return Node ? Node->dataAs<TZibShellTreeItem>() : nullptr;
}

bool TZibShellTree::BindBrowser(PCItemIDList AbsoluteIDList)
{
    return BindEngine(*FBrowser, AbsoluteIDList, FBrowserFolder);
}

bool TZibShellTree::BindEngine(TShellScout& Browser, PCItemIDList AbsoluteIDList,
                               std::shared_ptr<platform::ShellFolder>& Folder)
{
    Folder.reset();
    try {
        Browser.SetFolderIDList(AbsoluteIDList);
    } catch (const EShellScoutError&) {
        return false;
    }
    Folder = SharedFolder(AbsoluteIDList);
    return Folder != nullptr;
}

void TZibShellTree::SetNodeImages(TreeNode& Node, int ImageIndex, int SelectedIndex)
{
    Node.setImageIndex(FImages.Use(ImageIndex));
    Node.setSelectedImageIndex(FImages.Use(SelectedIndex));
}

bool TZibShellTree::SelectionWithin(const TreeNode& Node) const
{
    for (const TreeNode* up = selected(); up; up = up->parent()) {
        if (up == &Node)
            return true;
    }
    return false;
}

void TZibShellTree::DeleteNode(TreeNode& Node)
{
    const bool hadSelection = SelectionWithin(Node);
    TreeNode* parent = Node.parent();
    const QString name = Node.text();
    if (hadSelection)
        FNotifyAtOnce = true;
    // Selected before the node goes, so that the view never moves the
    // selection to a neighbour on its own.
    if (hadSelection && parent)
        SelectAfterVanished(*parent, name);
    deleteNode(Node);
    if (parent)
        ForgetButtonIfEmptied(*parent);
}

void TZibShellTree::SelectAfterVanished(TreeNode& Parent, const QString& Name)
{
    // The folder the visitor was in has gone (a stick pulled, removed by
    // another program): the selection goes up to the folder that held it,
    // never sideways to a neighbour where a paste would land unawares, and
    // the status bar says why.
    setSelected(&Parent);
    if (auto* application = platform::Application::instance())
        application->setHint(QStringLiteral("Папка «%1» больше не существует").arg(Name));
}

void TZibShellTree::DeleteChildNodes(TreeNode& Parent, const std::vector<TreeNode*>& Children)
{
    if (Children.empty())
        return;
    QString vanished;
    for (const TreeNode* child : Children) {
        if (vanished.isEmpty() && SelectionWithin(*child))
            vanished = child->text();
    }
    const bool hadSelection = !vanished.isEmpty();
    if (hadSelection) {
        FNotifyAtOnce = true;
        SelectAfterVanished(Parent, vanished);
    }
    deleteNodes(&Parent, Children);
    ForgetButtonIfEmptied(Parent);
}

void TZibShellTree::ForgetButtonIfEmptied(TreeNode& Node)
{
    // Its folder was read and what it held has gone: like a folder that
    // opened empty, it shows no button.
    if (Node.childCount() == 0)
        Node.setHasChildren(false);
}

void TZibShellTree::EmptyNode(TreeNode& Node)
{
    // An emptied node is read afresh when it opens; a reading of it under
    // way or waiting would fill it with only what it finds new.
    if (&Node == FRefreshingNode) {
        FRefreshingNode = nullptr;
        FRefreshing.reset();
    }
    if (!FRefreshQueue.empty())
        std::erase(FRefreshQueue, &Node);
    ForgetListing(Node);
    if (Node.childCount() == 0)
        return;
    const bool hadSelection = SelectionWithin(Node) && selected() != &Node;
    if (hadSelection)
        FNotifyAtOnce = true;
    Node.deleteChildren();
    if (hadSelection && !selected())
        setSelected(&Node);
}
