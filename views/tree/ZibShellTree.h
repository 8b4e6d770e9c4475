#pragma once

#include "platform/dragdrop/DropTarget.h"
#include "platform/verbs/VerbOutcome.h"
#include "platform/widgets/TreeControl.h"
#include "services/notifier/ZibShellChangeNotifier.h"
#include "shell/ShellGlobals.h"
#include "views/common/ShellViewTypes.h"
#include "views/common/ShellPane.h"
#include "views/common/ZibPaneControl.h"
#include "views/link/ZibShellLink.h"
#include "views/tree/TreeImages.h"
#include "views/tree/ZibShellTreeItem.h"

#include <QHash>
#include <QPointer>
#include <QPoint>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class QMenu;
class QMimeData;
class QTimer;
class TShellScout;
class TreeChildIndex;
namespace model {
class FolderListing;
class ListingHold;
}

// What LocateIDList does with the node it finds.
enum TLocateAction { laSelect, laRefresh, laRefreshParent, laDelete };

// A node is about to be added for Path ('' for virtual items); CanAdd false keeps it out.
using TOnAddNode = std::function<void(platform::TreeNode* Node, const QString& Path, bool& CanAdd)>;
using TOnContextMenuSelectEvent = std::function<void(const QString& Command, bool& Execute)>;

// The folder pane: a tree of namespace folders under one top-level node.
// Children are enumerated when a node first opens and later reconciled in
// place. Every navigation is a walk over existing nodes from the top-level
// node, and nothing ever adds or selects a node above it: that is how the
// pane keeps a visitor inside the configured folder.
//
// Life cycle: construct, set the properties (ShellLink, RootedAt or
// RootedAtFileSystemFolder, ShowOptions, SpecialFolder / SelectedFolder…),
// then call Loaded(). Until Loaded() the tree is "loading": it remembers
// the folder to select, refreshes nothing and tells the link nothing.
//
// Commands (ZibShellTreeCommands.cpp) run the engine's verbs on the
// selected node and report through OnOperation; the pane never touches a
// file itself. The top-level node is the administrator's root: no command
// renames, cuts or deletes it. ReadOnly is the control's isReadOnly().
using TZibShellTreePane = TZibPaneControl<platform::TreeControl, platform::TreeNode>;

class TZibShellTree : public TZibShellTreePane {
    Q_OBJECT
public:
    explicit TZibShellTree(QWidget* AOwner = nullptr);
    ~TZibShellTree() override;

    // End of loading: builds the top-level node if no setter did, selects
    // the remembered folder, reports it to the link and opens the top-level node.
    void Loaded();
    bool IsLoading() const { return FLoading; }

    // ---- Properties
    TZibShellFolder RootedAt() const { return FRootedAt; }
    // Rebuilds the tree with one top-level node; raises EShellScoutError
    // for SF_FILESYSTEMFOLDER when RootedAtFileSystemFolder cannot be bound
    // (the tree is then left as it was).
    void SetRootedAt(TZibShellFolder Value);
    const QString& RootedAtFileSystemFolder() const { return FRootedAtFileSystemFolder; }
    // Re-roots only when the folder exists; a symbolic link is rooted at
    // the folder it leads to.
    void SetRootedAtFileSystemFolder(const QString& Value);
    QString SelectedFolder() const { return GetSelectedFolder(); }
    QString GetSelectedFolder() const;
    void SetSelectedFolder(const QString& Value);
    TZibShellFolder SpecialFolder() const { return GetSpecialFolder(); }
    TZibShellFolder GetSpecialFolder() const;
    void SetSpecialFolder(TZibShellFolder Value);
    // PopupMenu (TZibShellPane) is merged with the engine's commands when
    // ShellContextMenu is set. Without ShellContextMenu (or without a
    // selected node) a context menu is asked for through contextMenuRequested.
    bool ShellContextMenu = true;
    bool ExpandOnSelected = false;
    // Check boxes before the nodes, from the link's selection list.
    bool CheckBoxes = false;
    void SetCheckBoxes(bool Value);
    // The state images of Node and its ancestors (below the top-level node) …
    void UpdateAncestorStates(platform::TreeNode* Node);
    // … and of Node and, while open, everything below it.
    void UpdateDescendantStates(platform::TreeNode* Node);

    TOnAddNode OnAddFolder;

    // ---- Commands
    // InvokeVerb (TZibShellPane) runs Verb on the selected node ("default",
    // "copy", "cut", "paste", "delete", "rename", "properties") and reports
    // what it did; false when no node is selected or the verb failed or
    // was refused.
    // The engine's commands of the selected node merged with PopupMenu at
    // Point (screen); Verb receives the command that ran, empty for none.
    void ShowContextMenu(QPoint Point, QString& Verb);
    // DoOperation (TZibShellPane) calls OnOperation when Files holds entries.
    // The engine's OnRename: begins editing the selected node's text.
    void StartRename() override;

    // ---- Drag and drop (the drop's steps: TZibPaneControl)
    // Starts a drag of Node's folder (0 left, 1 right, 2 middle button);
    // the top-level node is never dragged.
    void DragNode(platform::TreeNode* Node, int Button);

    // ---- Operations
    // Adds a child of Parent for the engine's current object (the engine is
    // bound to Parent's folder); nullptr when it is not shown or refused.
    platform::TreeNode* AddFolderNode(platform::TreeNode* Parent);
    // Reconciles a node's children with its folder's contents, keeping
    // unchanged nodes (matched by their text) with their state.
    void RefreshNode(platform::TreeNode* Node, bool Recurse);
    void RefreshTree();
    // The node's file-system path ('' for virtual items and the desktop node).
    QString GetNodePath(const platform::TreeNode* Node) const;
    // The folder's own order of two children.
    static int TreeSortCompare(const platform::TreeNode& Node1, const platform::TreeNode& Node2,
                               const platform::ShellFolder* Folder);
    // Selects the parent of the selected node; nothing at the top-level node.
    void GoUp();
    // Finds the node of IDList (read from the top-level node's folder on)
    // and applies Action to it, or to the deepest node reached.
    bool LocateIDList(PCItemIDList IDList, TLocateAction Action);
    void NotifyLink(platform::TreeNode* Node);
    void RefreshSelected();
    // A change reaches the tree at once (the notifier's changes wait a
    // moment to be followed together, see QueueChange).
    void NotifierChange(TZibShellChangeNotifier* Sender, TNotificationEvent Event, PCItemIDList IDList1,
                        PCItemIDList IDList2);
    // Follows a change of the namespace together with the others that
    // arrive within ChangeDelayMs: each node they touch is refreshed once
    // (see ApplyPendingChanges). A rename is followed at its old place
    // (IDList1) and at its new one (IDList2): a move between two folders
    // of the tree takes something out of one and puts it into the other.
    void QueueChange(TNotificationEvent Event, PCItemIDList IDList1, PCItemIDList IDList2 = nullptr);
    void ApplyPendingChanges();
    bool ChangesPending() const
    {
        return !FPendingChanges.empty() || !FListingChanged.empty() || FRefreshing || !FRefreshQueue.empty();
    }
    static constexpr int ChangeDelayMs = 200;
    // The longest a queued refresh reads a folder before the window gets
    // its turn again.
    static constexpr int RefreshStepMs = 25;

    static TZibShellTreeItem* ItemOf(const platform::TreeNode* Node);
    TZibShellChangeNotifier* Notifier() const { return FNotifier; }
    // How long a selection change waits before the link hears of it.
    int SelectTimerInterval() const;

protected:
    // The platform's hooks, given the tree's own behaviour.
    // A node is enumerated the first time it opens.
    bool canExpand(platform::TreeNode& Node) override;
    // The images and overlay of a node, asked of its folder when the node
    // is first drawn.
    void loadNodeInfo(platform::TreeNode& Node) override;
    void deleting(platform::TreeNode& node) override;
    // The selection moved to Node: the link hears of it, at once or after the timer.
    void change(platform::TreeNode* Node) override;
    // The key table (PaneKeys); true when the key is cleared (the control does not act on it again).
    bool keyDown(QKeyEvent& Event) override;
    // A double click on a file node opens it; folders keep expanding and collapsing.
    bool mouseDown(QMouseEvent& Event) override;
    // The merged menu with ShellContextMenu and a selected node, else the control's own.
    void contextMenu(QPoint Pos, bool FromKeyboard) override;
    // The top-level node is never renamed: that would move the administrator's root.
    bool canEdit(platform::TreeNode& Node) override;
    // The in-place edit ended with Text: renames the item, Text becomes its
    // display name (the old one when the name was refused).
    bool RenameItem(platform::TreeNode& Node, QString& Text) override;
    // The link's messages (TZibShellPane).
    void LinkSetFolder(PCItemIDList Folder) override;
    void LinkRefresh() override;
    void LinkViewsChanged() override;
    void LinkGoUp() override;
    TShellScout& PaneEngine() const override { return *FBrowser; }
    // Once files are shown, the notifier follows their creation, deletion and renaming for good.
    void ShowOptionsChanged() override;
    bool RunVerb(const QString& Verb) override;
    // Why a file command cannot apply to the selected node: none selected,
    // the top-level node for "delete", "cut" and "rename", a folder the
    // account may not change.
    QString SelectionRefusal(const QString& Verb) override;
    void beginDrag(Qt::MouseButton Button) override;


    // Enumerates a node's folder when the node has no children yet.
    void Expand(platform::TreeNode& Node);
    void SelectTimerTick();

private:
    // How long a selection waits before the link hears of it.
    static constexpr int ClickInterval = 100;
    static constexpr int KeyboardInterval = 800;

    // Binds the engine to a folder and keeps a shared reference to it for
    // the records made while it is bound; false when the folder is gone.
    bool BindBrowser(PCItemIDList AbsoluteIDList);
    static bool BindEngine(TShellScout& Browser, PCItemIDList AbsoluteIDList,
                           std::shared_ptr<platform::ShellFolder>& Folder);
    // What AddFolderNode adds for the engine's current object; false when
    // the object is not shown.
    bool SeedOfCurrentObject(platform::TreeNodeSeed& Seed);
    bool SeedOf(TShellScout& Browser, const std::shared_ptr<platform::ShellFolder>& Folder,
                platform::TreeNodeSeed& Seed) const;

    // RefreshNode's work in three parts, so that following changes may
    // pause between steps of reading a big folder: BeginRefresh binds an
    // engine to the node's folder, ContinueRefresh reads objects for a
    // while, FinishRefresh brings the children in line with what was read.
    // Children and objects are matched by their items' bytes (ChildKey),
    // never by their texts: two names that differ only in bytes that are
    // not UTF-8 look alike and are still two nodes.
    struct TRefreshWork {
        TShellScout* Browser = nullptr;
        std::shared_ptr<platform::ShellFolder> Folder;
        std::shared_ptr<model::FolderListing> Listing; // the folder's objects
        // Its rows stay as they are between the steps of the work.
        std::unique_ptr<model::ListingHold> Hold;
        bool Listed = false;                // the listing is as current as it gets for this work
        int NextRow = 0;                    // the next of the listing's rows to look at
        QSet<QByteArray> Known;             // the children's items when the work began
        // Each shown object's item → whether its node has a button, and its
        // row in the listing (the folder's order, so the children are put
        // in order by rows instead of sort keys made again).
        struct TShownObject {
            bool HasButton = false;
            int Row = 0;
        };
        QHash<QByteArray, TShownObject> Shown;
        std::vector<platform::TreeNodeSeed> NewNodes; // for the objects no child had
        bool ReadAll = false; // every object read: FinishRefresh is next
    };
    // The bytes a child is matched by: its item's.
    static QByteArray ChildKey(const platform::TreeNode& Child);
    // The listing of a node's folder (bound as Folder), held while the node
    // has children, so the folder stays followed and is not read again.
    std::shared_ptr<model::FolderListing> ListingOf(const platform::TreeNode& Node,
                                                    const std::shared_ptr<platform::ShellFolder>& Folder);
    void ForgetListing(const platform::TreeNode& Node);
    // Whether a row of Folder's listing is a folder, as the engine would say.
    static bool IsFolderRow(const platform::ShellFolder& Folder, PCItemIDList Item);
    bool BeginRefresh(const platform::TreeNode& Node, TShellScout& Browser, TRefreshWork& Work);
    // True when every object has been read; BudgetMs < 0: no limit.
    bool ContinueRefresh(TRefreshWork& Work, int BudgetMs);
    // False when an object lost its node between the steps and was not
    // read again: the node wants another refresh.
    bool FinishRefresh(platform::TreeNode& Node, TRefreshWork& Work, bool Recurse);
    // Refreshes the queued nodes, reading for at most BudgetMs per pass of
    // the event loop (< 0: all of them now).
    void ContinueQueuedRefreshes(int BudgetMs);
    void QueueRefresh(platform::TreeNode& Node);
    // Adds the seeds' nodes to Parent in one step, then offers each to
    // OnAddFolder; the nodes that stayed.
    std::vector<platform::TreeNode*> AddSeeds(platform::TreeNode& Parent, std::vector<platform::TreeNodeSeed> Seeds);
    void SortSeeds(std::vector<platform::TreeNodeSeed>& Seeds, const platform::ShellFolder* Folder) const;
    void SortChildren(platform::TreeNode& Node, const platform::ShellFolder* Folder);
    // Puts Node's children in the order of their objects' rows in the
    // refresh's listing (those not among them last, as they were).
    void SortChildrenByRows(platform::TreeNode& Node, const TRefreshWork& Work);
    // Where a walk along IDList from the top-level node ends (LocateIDList's
    // first part); Action turns into laRefresh when the node is not there.
    struct TLocated {
        platform::TreeNode* Node = nullptr;
        bool Found = false;
    };
    TLocated WalkTo(PCItemIDList IDList, TLocateAction& Action, TreeChildIndex* Index);
    void ApplyLocateAction(platform::TreeNode& Node, TLocateAction Action);
    // The node of a list as WalkTo reads it, without touching any node.
    platform::TreeNode* FindNode(PCItemIDList TreeList, TreeChildIndex& Index);
    // A node's list as WalkTo reads it.
    IdListPtr TreeListOf(const platform::TreeNode& Node) const;
    void SetNodeImages(platform::TreeNode& Node, int ImageIndex, int SelectedIndex);
    // Deletes a node; the link hears at once of a selection it takes away.
    void DeleteNode(platform::TreeNode& Node);
    // After the folder of the selected node `Name` vanished: its parent is selected, and the status bar says so.
    void SelectAfterVanished(platform::TreeNode& Parent, const QString& Name);
    // The same for some children of Parent, one step per run of neighbours.
    void DeleteChildNodes(platform::TreeNode& Parent, const std::vector<platform::TreeNode*>& Children);
    // After its children went: a node left with none shows no button.
    void ForgetButtonIfEmptied(platform::TreeNode& Node);
    void EmptyNode(platform::TreeNode& Node);
    bool SelectionWithin(const platform::TreeNode& Node) const;
    // A change's list as LocateIDList reads it: relative to the top-level
    // node's folder; nullptr for a change outside the tree.
    IdListPtr TreeIDList(PCItemIDList Absolute) const;
    bool ShowsFiles() const { return FShowOptions & ShowOption(soShowFiles); }
    // Makes Node's item the engine's current object; false when its folder is gone.
    bool SelectObject(const platform::TreeNode& Node);
    // The bottom-right corner of the node's text, in screen coordinates.
    QPoint MenuPoint(const platform::TreeNode& Node) const;
    // The selected node when it is still the node of Absolute (an event
    // loop ran since), else nullptr.
    platform::TreeNode* StillSelected(PCItemIDList Absolute) const;
    // A node that goes during a drag is forgotten as its target or source.
    void ForgetDragNode(const platform::TreeNode& Node);

    std::unique_ptr<TShellScout> FBrowser;
    std::shared_ptr<platform::ShellFolder> FBrowserFolder; // the folder FBrowser is bound to
    TreeImages FImages;
    QTimer* FSelectTimer;
    TZibShellChangeNotifier* FNotifier;
    // Changes waiting to be followed together, each read from the
    // top-level node's folder, in the order they happened; a rename is
    // two of them, one for each place.
    struct TPendingChange {
        TNotificationEvent Event;
        IdListPtr IDList;
        bool Arrival; // something came to be at IDList (a creation, a rename's new place)
    };
    // Queues one place of a change; false when it lies outside the tree.
    bool QueuePlace(TNotificationEvent Event, PCItemIDList IDList, bool Arrival);
    std::vector<TPendingChange> FPendingChanges;
    QTimer* FChangeTimer;
    // Nodes that changes asked to refresh, and the one being read; a node
    // that goes leaves them (deleting).
    std::vector<platform::TreeNode*> FRefreshQueue;
    platform::TreeNode* FRefreshingNode = nullptr;
    std::unique_ptr<TRefreshWork> FRefreshing;
    std::unique_ptr<TShellScout> FRefreshBrowser; // reads for the queued refreshes only
    QTimer* FRefreshStepTimer;

    TZibShellFolder FRootedAt = SF_DESKTOP;
    QString FRootedAtFileSystemFolder;
    platform::TreeNode* FDragNode = nullptr; // while a drag of it starts and runs

    // The listing of each node that has read its folder, and the tree's
    // connections to what the listing reports.
    struct TNodeListing {
        std::shared_ptr<model::FolderListing> Listing;
        QMetaObject::Connection Changed;
        QMetaObject::Connection Staled;
    };
    std::unordered_map<const platform::TreeNode*, TNodeListing> FNodeListings;
    // The nodes with a listing by their folders' items (the absolute
    // lists' bytes): what comes into an open one of them, or goes, reaches
    // the tree through the listing, which has applied it, instead of being
    // walked to change by change.
    QHash<QByteArray, platform::TreeNode*> FListedFolders;
    // Nodes whose listings reported a change since ApplyPendingChanges ran.
    std::unordered_set<platform::TreeNode*> FListingChanged;
    // An explicit refresh (RefreshTree): every folder is read from the disk again.
    bool FReadAgain = false;

    bool FLoading = true;
    bool FExpandAnyLevel = true;
    // Row changes in open folders with listings come through the listings:
    // on while the tree's notifier hands over a change, which the change
    // registry hands the listings too (a change given to QueueChange
    // otherwise is followed by itself).
    bool FTrustListings = false;
    bool FNotifyAtOnce = true;
    QString FLoadingFolder;
    TZibShellFolder FLoadingSpecialFolder = SF_DRIVES;
};
