#include "views/tree/ZibShellTree.h"

#include "platform/core/MessageBox.h"
#include "platform/core/ViewMessage.h"
#include "platform/core/WaitCursor.h"
#include "shell/PathHelpers.h"
#include "shell/ShellScout.h"
#include "views/common/ObjectVisibility.h"
#include "views/link/ShellViewMessages.h"
#include "views/link/ZibShellLink.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QTimer>

#include <climits>
#include <cstdlib>
#include <vector>

using platform::TreeNode;

namespace {

// The kinds of change the tree follows: drives, media, folders and shares.
constexpr TNotificationEvents TreeEventFilter = 0x37DC0;
// Added for good once files are shown: file creation, deletion and renaming.
constexpr TNotificationEvents FileEvents = 0x38;

// Suspends drawing of the control for a scope.
class UpdateGuard {
public:
    explicit UpdateGuard(platform::TreeControl& control)
        : m_control(control)
    {
        m_control.beginUpdate();
    }
    ~UpdateGuard() { m_control.endUpdate(); }
    UpdateGuard(const UpdateGuard&) = delete;
    UpdateGuard& operator=(const UpdateGuard&) = delete;

private:
    platform::TreeControl& m_control;
};

// Restores a flag on every way out of a scope.
class FlagScope {
public:
    FlagScope(bool& flag, bool value)
        : m_flag(flag)
        , m_saved(flag)
    {
        m_flag = value;
    }
    ~FlagScope() { m_flag = m_saved; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& m_flag;
    bool m_saved;
};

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

// The items of `list` from position `from` on, as a list of their own.
IdListPtr TailOf(PCItemIDList list, unsigned from)
{
    return CopyPidl(reinterpret_cast<PCItemIDList>(platform::idlist::itemAt(list, from)));
}

// A path without the '/' that ends it (the root stays "/").
QString WithoutTrailingSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

bool IsHiddenObject(TShellScout& browser)
{
    return browser.GetAttributes(platform::SFGAO_HIDDEN) & platform::SFGAO_HIDDEN;
}

} // namespace

TZibShellTree::TZibShellTree(QWidget* AOwner)
    : platform::TreeControl(AOwner)
    , FBrowser(std::make_unique<TShellScout>(this))
    , FImages(this)
    , FSelectTimer(new QTimer(this))
    , FNotifier(nullptr)
{
    FBrowser->SetFileSystemOnly(false);
    setImages(&FImages.Control());

    FSelectTimer->setSingleShot(false);
    FSelectTimer->setInterval(ClickInterval);
    connect(FSelectTimer, &QTimer::timeout, this, &TZibShellTree::SelectTimerTick);

    resize(150, 200);
    SetShowOptions(ShowOption(soShowNethood) | ShowOption(soShowRecycleBin) | ShowOption(soShowErrorMessages));
    setShowRoot(false);
    // What the first creation of the window did: the engine may now show
    // the namespace's prompts, and a right click selects.
    FBrowser->Loaded();
    setRightClickSelect(true);

    // Directory stays empty: the whole namespace, from the desktop down.
    FNotifier = new TZibShellChangeNotifier(this);
    FNotifier->SetEventFilter(TreeEventFilter | (ShowsFiles() ? FileEvents : 0));
    FNotifier->OnChangeIDList = [this](TZibShellChangeNotifier* Sender, TNotificationEvent Event, PCItemIDList a,
                                       PCItemIDList b) { NotifierChange(Sender, Event, a, b); };
    FNotifier->SetRecursive(true);
}

TZibShellTree::~TZibShellTree()
{
    FNotifier->OnChangeIDList = nullptr;
    FSelectTimer->stop();
    if (FShellLink)
        FShellLink->RemoveView(this);
    FShellLink = nullptr; // nodes deleted from here on tell no one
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
    NotifyLink(selected());
    if (TreeNode* first = firstNode())
        expand(*first);
    // Check states of the top node come with the checkbox selection.
}

void TZibShellTree::SetShellLink(TZibShellLink* Value)
{
    if (Value == FShellLink)
        return;
    if (FShellLink)
        FShellLink->RemoveView(this);
    FShellLink = Value;
    if (FShellLink)
        FShellLink->AddView(this);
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
    auto item = std::make_unique<TZibShellTreeItem>();
    QString text;
    int imageIndex = -1;
    int selectedIndex = -1;
    bool hasChildren = true;
    item->IsFolder = true;
    if (Value == SF_DESKTOP) {
        item->RelativeIDList = CopyPidl(DesktopIDList());
        item->AbsoluteIDList = CopyPidl(DesktopIDList());
        item->OwnFolder = SharedFolder(DesktopIDList());
        item->ParentFolder = item->OwnFolder;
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
        item->AbsoluteIDList = FBrowser->GetFolderIDList();
        item->OwnFolder = SharedFolder(item->AbsoluteIDList.get());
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
    TreeNode& node = addNode(nullptr, text);
    node.setData(std::move(item));
    SetNodeImages(node, imageIndex, selectedIndex);
    node.setHasChildren(hasChildren);
    if (!FLoading)
        expand(node);
    setSelected(&node);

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

bool TZibShellTree::CanExpand(TreeNode& Node)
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
    if (!BindBrowser(item->AbsoluteIDList.get())) {
        // The folder is gone (deleted, unmounted, or not a folder at all).
        Node.setHasChildren(false);
        return;
    }
    const std::shared_ptr<platform::ShellFolder> folder = FBrowserFolder;
    while (FBrowser->NextObject()) {
        if (ShowsFiles() || FBrowser->IsFolder())
            AddFolderNode(&Node);
    }
    SortChildren(Node, folder.get());
    Node.setHasChildren(Node.childCount() > 0);
}

TreeNode* TZibShellTree::AddFolderNode(TreeNode* Parent)
{
    if (!IsObjectVisible(*FBrowser, FShowOptions))
        return nullptr;
    TreeNode& node = addNode(Parent, FBrowser->GetDisplayName());
    SetNodeImages(node, FBrowser->GetIconIndex(), FBrowser->GetOpenIconIndex());
    node.setHasChildren(ShowsFiles() ? FBrowser->IsFolder() : FBrowser->HasSubFolders());

    auto item = std::make_unique<TZibShellTreeItem>();
    item->RelativeIDList = FBrowser->GetObjectIDList();
    item->AbsoluteIDList = CopyPidl(FBrowser->GetAbsoluteObjectIDList());
    item->Seen = 1;
    item->ParentFolder = FBrowserFolder;
    item->IsFolder = FBrowser->IsFolder();
    node.setData(std::move(item));

    if (IsHiddenObject(*FBrowser))
        node.setCut(true);
    node.setOverlayIndex(FBrowser->GetOverlayIndex());

    if (OnAddFolder) {
        bool canAdd = true;
        OnAddFolder(&node, GetNodePath(&node), canAdd);
        if (!canAdd) {
            DeleteNode(node);
            return nullptr;
        }
    }
    if (CheckBoxes && FShellLink)
        node.setStateIndex(FShellLink->SelectionList()->GetIDListState(ItemOf(&node)->AbsoluteIDList.get()));
    return &node;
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

void TZibShellTree::SortChildren(TreeNode& Node, const platform::ShellFolder* Folder)
{
    Node.sortChildren([Folder](const TreeNode& a, const TreeNode& b) { return TreeSortCompare(a, b, Folder); });
}

// ---- Refresh ----------------------------------------------------------------------

void TZibShellTree::RefreshNode(TreeNode* Node, bool Recurse)
{
    const TZibShellTreeItem* item = ItemOf(Node);
    if (FLoading || !item || !item->IsFolder)
        return;
    bool added = false;
    for (int i = 0; i < Node->childCount(); ++i) {
        if (TZibShellTreeItem* child = ItemOf(Node->child(i)))
            child->Seen = 0;
    }

    if (!BindBrowser(item->AbsoluteIDList.get())) {
        // The folder is gone: nothing in it is confirmed, so every child
        // goes. A top-level node keeps its button to be opened again.
        EmptyNode(*Node);
        if (!Node->parent())
            Node->setHasChildren(true);
        return;
    }
    const std::shared_ptr<platform::ShellFolder> folder = FBrowserFolder;

    // Children by text (the first child of each text), so reconciling a
    // large folder costs no search through all children per object.
    QHash<QString, TreeNode*> byText;
    byText.reserve(Node->childCount());
    for (int i = Node->childCount() - 1; i >= 0; --i)
        byText.insert(Node->child(i)->text(), Node->child(i)); // the first of equal texts wins

    while (FBrowser->NextObject()) {
        if (!IsObjectVisible(*FBrowser, FShowOptions))
            continue;
        const QString name = FBrowser->GetDisplayName();
        if (TreeNode* found = byText.value(name)) {
            if (TZibShellTreeItem* child = ItemOf(found))
                child->Seen = 1;
            found->setHasChildren((ShowsFiles() && FBrowser->IsFolder()) || FBrowser->HasSubFolders());
        } else {
            if (!isEditing()) {
                if (TreeNode* node = AddFolderNode(Node))
                    byText.insert(node->text(), node);
            }
            added = true;
        }
    }

    bool bound = true;
    for (TreeNode* child = Node->firstChild(); child;) {
        TreeNode* next = child->nextSibling();
        TZibShellTreeItem* record = ItemOf(child);
        if (!record || record->Seen == 0) {
            DeleteNode(*child);
            child = next;
            continue;
        }
        if (Recurse) {
            if (child->isExpanded()) {
                RefreshNode(child, Recurse);
                bound = false;
            } else if (child->childCount() > 0) {
                EmptyNode(*child);
                child->setHasChildren(true); // enumerated afresh when it opens
            }
        }
        if (!bound)
            bound = BindBrowser(item->AbsoluteIDList.get());
        if (bound) {
            FBrowser->SetObjectIDList(record->RelativeIDList.get());
            if (IsHiddenObject(*FBrowser))
                child->setCut(true); // a mark that is set is never cleared here
            child->setOverlayIndex(FBrowser->GetOverlayIndex());
        }
        child = next;
    }

    if (added)
        SortChildren(*Node, folder.get());
}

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
    if (first && (first->childCount() > 0 || first->isExpanded()))
        RefreshNode(first, true);
}

void TZibShellTree::RefreshSelected()
{
    TreeNode* node = selected();
    if (!node)
        return;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    UpdateGuard update(*this);
    node = selected(); // pending events may have moved it
    if (!node)
        return;
    if (node->text().isEmpty() && node->parent())
        node = node->parent();
    RefreshNode(node, true);

    // Parents of nodes marked cut: what was cut may have moved away. A
    // parent's recursive refresh covers its whole subtree, so the walk goes
    // on after that subtree.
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
    // Check states of the ancestors come with the checkbox selection.
}

// ---- Properties that re-populate -------------------------------------------------

void TZibShellTree::SetShowOptions(TZibShellShowOptions Value)
{
    if (Value == FShowOptions)
        return;
    FShowOptions = Value;
    FBrowser->SetShowErrorMessages(Value & ShowOption(soShowErrorMessages));
    if ((Value & ShowOption(soShowFiles)) && FNotifier)
        FNotifier->SetEventFilter(FNotifier->EventFilter() | FileEvents);
    RefreshTree();
}

bool TZibShellTree::GetFileSystemOnly() const
{
    return FBrowser->FileSystemOnly();
}

void TZibShellTree::SetFileSystemOnly(bool Value)
{
    FBrowser->SetFileSystemOnly(Value);
    RefreshTree();
}

QString TZibShellTree::GetFilter() const
{
    return FBrowser->GetFilter();
}

void TZibShellTree::SetFilter(const QString& Value)
{
    FBrowser->SetFilter(Value);
    RefreshTree();
}

QString TZibShellTree::GetNodePath(const TreeNode* Node) const
{
    const TZibShellTreeItem* item = ItemOf(Node);
    if (!item)
        return {};
    if (!Node->parent() && FRootedAt == SF_DESKTOP)
        return {};
    return PidlToPath(item->AbsoluteIDList.get());
}

// ---- Selection and the link ---------------------------------------------------------

void TZibShellTree::Change(TreeNode* Node)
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
            FShellLink->ChangeItem(this, parent->AbsoluteIDList.get(), item->RelativeIDList.get());
    } else {
        FShellLink->ChangeFolder(this, item->AbsoluteIDList.get());
    }
}

void TZibShellTree::GoUp()
{
    FSelectTimer->setInterval(ClickInterval);
    TreeNode* node = selected();
    if (node && node->parent())
        setSelected(node->parent());
}

// ---- Finding nodes -----------------------------------------------------------------

bool TZibShellTree::LocateIDList(PCItemIDList IDList, TLocateAction Action)
{
    if (!IDList)
        return false;
    platform::WaitCursor wait;
    UpdateGuard update(*this);
    bool found = false;
    TreeNode* result = nullptr;
    {
        FlagScope expandAnyLevel(FExpandAnyLevel, Action != laRefresh);
        const unsigned count = GetPidlItemCount(IDList);
        for (int t = 0; t < topLevelCount() && !found; ++t) {
            TreeNode* top = topLevel(t);
            const TZibShellTreeItem* topItem = ItemOf(top);
            if (!topItem)
                continue;
            found = true;
            const platform::HRESULT same = ShellDesktop()->compareIds(0, IDList, topItem->AbsoluteIDList.get());
            if (platform::SUCCEEDED(same) && platform::compareOrder(same) == 0) {
                result = top;
                break;
            }
            TreeNode* node = top;
            IdListPtr wanted = GetPidlItem(IDList, static_cast<unsigned>(node->level()));
            while (static_cast<unsigned>(node->level()) < count) {
                if (Action == laSelect) {
                    node->setHasChildren(true);
                    expand(*node);
                } else if (!node->isExpanded() && node->hasChildren()) {
                    // Enumerated afresh when it next opens.
                    EmptyNode(*node);
                    node->setHasChildren(true);
                }
                TreeNode* match = nullptr;
                for (TreeNode* child = node->firstChild(); child && wanted; child = child->nextSibling()) {
                    const TZibShellTreeItem* item = ItemOf(child);
                    if (!item || !item->ParentFolder)
                        continue;
                    const platform::HRESULT hr =
                        item->ParentFolder->compareIds(0, wanted.get(), item->RelativeIDList.get());
                    if (platform::SUCCEEDED(hr) && platform::compareOrder(hr) == 0) {
                        match = child;
                        break;
                    }
                }
                if (!match) {
                    found = false;
                    if (Action == laRefreshParent || Action == laDelete)
                        Action = laRefresh;
                    break;
                }
                node = match;
                wanted = GetPidlItem(IDList, static_cast<unsigned>(node->level()));
            }
            result = node;
            if (found)
                break;
            // Servers and shares that the network folder does not list are
            // reached by adding them, only ever inside the network.
            const TZibShellTreeItem* nodeItem = ItemOf(node);
            if (wanted && nodeItem && IsInNetwork(IDList) && IsInNetwork(nodeItem->AbsoluteIDList.get())
                && BindBrowser(nodeItem->AbsoluteIDList.get())) {
                FBrowser->SetObjectIDList(wanted.get());
                result = AddFolderNode(node);
                found = true;
            }
        }
    }

    if (result) {
        switch (Action) {
        case laSelect:
            FNotifyAtOnce = true;
            setSelected(result);
            makeVisible(*result);
            break;
        case laRefresh:
            if (result->isExpanded())
                RefreshNode(result, false);
            break;
        case laRefreshParent:
            // The top-level node has no parent in the tree: it refreshes itself.
            RefreshNode(result->parent() ? result->parent() : result, false);
            break;
        case laDelete:
            // The top-level node is never deleted; its folder went, so its
            // contents go.
            if (result->parent())
                DeleteNode(*result);
            else
                RefreshNode(result, false);
            break;
        }
    }
    return found;
}

IdListPtr TZibShellTree::TreeIDList(PCItemIDList Absolute) const
{
    const TreeNode* top = firstNode();
    const TZibShellTreeItem* topItem = ItemOf(top);
    if (!Absolute || !topItem)
        return nullptr;
    if (FRootedAt == SF_DESKTOP || GetPidlItemCount(topItem->AbsoluteIDList.get()) == 0)
        return CopyPidl(Absolute);
    const unsigned depth = GetPidlItemCount(topItem->AbsoluteIDList.get());
    const unsigned count = GetPidlItemCount(Absolute);
    if (count < depth)
        return nullptr;
    const IdListPtr head = platform::idlist::prefix(Absolute, depth);
    if (!SameIDList(head.get(), topItem->AbsoluteIDList.get()))
        return nullptr;
    if (count == depth)
        return CopyPidl(topItem->AbsoluteIDList.get());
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
        if (!item || !item->OwnFolder)
            continue;
        // A path the top-level folder reads by itself (below it, relative).
        if (platform::SUCCEEDED(item->OwnFolder->parseDisplayName(Value, found)) && found)
            break;
        found.reset();
        // Otherwise compare whole components with the top-level folder's
        // path, case-sensitively: the folder itself and the folders that
        // hold it stand for the top-level node, a path below it is read
        // from the top-level folder on. A path beside it names nothing in
        // the tree.
        const QString base = WithoutTrailingSlash(GetNodePath(top));
        if (base.isEmpty())
            continue;
        const QString value = WithoutTrailingSlash(Value);
        const bool atOrAbove = value == base || value == u"/" || base.startsWith(value + u'/');
        if (atOrAbove) {
            found = CopyPidl(item->AbsoluteIDList.get());
            break;
        }
        const QString prefix = base == u"/" ? base : base + u'/';
        if (!value.startsWith(prefix))
            continue;
        const QString relative = value.mid(prefix.size());
        if (!relative.isEmpty() && platform::SUCCEEDED(item->OwnFolder->parseDisplayName(relative, found)) && found)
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
        FBrowser->SetFolderIDList(item->AbsoluteIDList.get());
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
            inTree = CopyPidl(top->AbsoluteIDList.get());
    }
    LocateIDList(inTree.get(), laSelect);
}

// ---- Messages and change notifications -----------------------------------------------

bool TZibShellTree::event(QEvent* event)
{
    if (event->type() != platform::ViewMessageEvent::eventType())
        return platform::TreeControl::event(event);
    auto* message = static_cast<platform::ViewMessageEvent*>(event);
    switch (message->message()) {
    case WM_SHELLVIEW_SETFOLDER: {
        const auto* folder = reinterpret_cast<PCItemIDList>(message->wParam());
        if (!folder)
            break;
        bool done = false;
        try {
            if (SameIDList(DesktopIDList(), folder)) {
                SetSpecialFolder(SF_DESKTOP);
                done = true;
            } else {
                FBrowser->SetFolderIDList(folder);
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
            IdListPtr inTree = TreeIDList(folder);
            if (!inTree) {
                if (const TZibShellTreeItem* top = ItemOf(firstNode()))
                    inTree = CopyPidl(top->AbsoluteIDList.get());
            }
            LocateIDList(inTree.get(), laSelect);
        }
        break;
    }
    case WM_SHELLVIEW_REFRESH:
        RefreshTree();
        break;
    case WM_SHELLVIEW_CHANGED:
        RefreshSelected();
        if (CheckBoxes) // another view's ticks show here too
            UpdateDescendantStates(firstNode());
        break;
    case WM_SHELLVIEW_GOUP:
        GoUp();
        message->setResult(1); // also when nothing moved: the list must not go up by itself
        break;
    default:
        break;
    }
    return true;
}

void TZibShellTree::NotifierChange(TZibShellChangeNotifier*, TNotificationEvent Event, PCItemIDList IDList1,
                                   PCItemIDList)
{
    TLocateAction action = laRefreshParent;
    switch (Event) {
    case neFileCreate:
    case neFolderCreate:
    case neFolderUpdate:
        action = laRefresh;
        break;
    case neFileDelete:
    case neDriveRemove:
    case neFolderDelete:
        action = laDelete;
        break;
    default:
        break;
    }
    // Changes outside the tree concern no node.
    const IdListPtr inTree = TreeIDList(IDList1);
    if (inTree)
        LocateIDList(inTree.get(), action);
}

// ---- Helpers -------------------------------------------------------------------------

TZibShellTreeItem* TZibShellTree::ItemOf(const TreeNode* Node)
{
    return Node ? Node->dataAs<TZibShellTreeItem>() : nullptr;
}

bool TZibShellTree::BindBrowser(PCItemIDList AbsoluteIDList)
{
    FBrowserFolder.reset();
    try {
        FBrowser->SetFolderIDList(AbsoluteIDList);
    } catch (const EShellScoutError&) {
        return false;
    }
    FBrowserFolder = SharedFolder(AbsoluteIDList);
    return FBrowserFolder != nullptr;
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
    if (hadSelection)
        FNotifyAtOnce = true;
    deleteNode(Node);
    // The tree always keeps a selection inside it: when the view found no
    // node to move to, the parent takes it.
    if (hadSelection && !selected() && parent)
        setSelected(parent);
}

void TZibShellTree::EmptyNode(TreeNode& Node)
{
    if (Node.childCount() == 0)
        return;
    const bool hadSelection = SelectionWithin(Node) && selected() != &Node;
    if (hadSelection)
        FNotifyAtOnce = true;
    Node.deleteChildren();
    if (hadSelection && !selected())
        setSelected(&Node);
}
