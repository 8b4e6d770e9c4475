#include "views/list/ZibShellList.h"

#include "model/FolderListing.h"
#include "model/FolderListingCache.h"

#include "platform/core/WaitCursor.h"
#include "platform/namespace/ShellFolder.h"
#include "platform/namespace/ShellTypes.h"
#include "platform/paths/BytePath.h"
#include "services/notifier/ZibShellChangeNotifier.h"
#include "shell/PathHelpers.h"
#include "shell/ShellScout.h"
#include "views/common/ControlScopes.h"
#include "views/common/ObjectVisibility.h"
#include "views/common/PaneChangeWiring.h"
#include "views/common/SystemImageLists.h"
#include "views/common/ZibSelectionStateImageList.h"
#include "views/link/ZibShellLink.h"

#include <QLoggingCategory>
#include <QTimer>

using platform::ListItem;

// Each folder the list reads and each one it keeps out, for following the
// panes at start-up (QT_LOGGING_RULES="zavel.list.debug=true"); off unless
// asked for.
Q_LOGGING_CATEGORY(lcList, "zavel.list", QtWarningMsg)

namespace {

constexpr int kThumbnailSize = 100;

// The kinds of change the list follows: every kind from neFileChange to
// neNetUnShare except neDriveSpaceChange.
constexpr TNotificationEvents kListEvents = EventBit(neFileChange) | EventBit(neFileCreate) | EventBit(neFileDelete)
    | EventBit(neFileRename) | EventBit(neDriveAdd) | EventBit(neDriveRemove) | EventBit(neShellDriveAdd)
    | EventBit(neMediaInsert) | EventBit(neMediaRemove) | EventBit(neFolderCreate) | EventBit(neFolderDelete)
    | EventBit(neFolderRename) | EventBit(neFolderUpdate) | EventBit(neNetShare) | EventBit(neNetUnShare);
static_assert(kListEvents == 0x3FDFC);

platform::ViewStyle toPlatform(TViewStyle style)
{
    switch (style) {
    case vsIcon: return platform::ViewStyle::Icon;
    case vsSmallIcon: return platform::ViewStyle::SmallIcon;
    case vsList: return platform::ViewStyle::List;
    case vsReport: break;
    }
    return platform::ViewStyle::Report;
}

// A folder as the log names it: its path, or the name of an object
// without one (Computer, the Trash).
QString FolderForLog(const TShellScout& engine)
{
    if (!engine.Folder().isEmpty())
        return engine.Folder();
    QString name;
    const IdListPtr folder = engine.GetFolderIDList();
    if (folder && ShellDesktop())
        ShellDesktop()->getDisplayNameOf(folder.get(), platform::SHGDN_NORMAL, name);
    return QStringLiteral("«%1»").arg(name);
}


} // namespace

TZibShellList::TZibShellList(QWidget* parent, TStart Start)
    : TZibShellListPane(parent)
    , FBrowser(new TShellScout(this))
    , FSystemImages(new TZibSystemImageLists(this))
    , FThumbnailImages(new platform::ImageList(QSize(kThumbnailSize, kThumbnailSize), this))
    , FRefreshTimer(new QTimer(this))
    // Any change re-reads the folder shown: where it was does not matter.
    , FNotifier(FollowChangesLater(this, kListEvents, false, [this] { NotifierChange(); }))
{
    FShowOptions = ShowOption(soShowNethood) | ShowOption(soShowRecycleBin) | ShowOption(soShowErrorMessages)
        | ShowOption(soShowFiles);
    // Shell failures are swallowed by the list; the engine's messages stay
    // off until ShowOptions is written.
    FBrowser->SetShowErrorMessages(false);
    FBrowser->SetFileSystemOnly(false);
    setSmallImages(FSystemImages->Small());
    setLargeImages(FSystemImages->Large());
    // What is drawn is what the visitor sees: the keeper gives up the
    // pictures drawn longest ago first.
    FThumbnailImages->setPaintObserver([this](int Index) { FThumbnailKeeper.Shown(Index); });
    FollowThumbnailBudget();
    SetViewStyle(vsReport);
    setMultiSelect(true);

    FRefreshTimer->setSingleShot(true);
    FRefreshTimer->setInterval(RefreshDelayMs);
    connect(FRefreshTimer, &QTimer::timeout, this, &TZibShellList::RefreshTimerTick);

    connect(this, &platform::ListControl::itemChanged, this, [this](ListItem* Item, platform::ItemChange) {
        if (FUpdatingSelection)
            return;
        // Captions and selections decide the selected names.
        FSelectedNames.clear();
        FSelectedNamesFilled = false;
        // A newly selected item is reported to the other views.
        if (!Item || !FShellLink || FLoading || !Item->isSelected())
            return;
        const auto* record = Item->dataAs<TZibShellListItem>();
        if (!record || record->IsParentItem)
            return;
        const IdListPtr folder = GetFolderIDList();
        FShellLink->ChangeItem(this, folder.get(), record->RelativeIDList.get());
    });

    // Drops (ZibShellListDragDrop.cpp): anywhere in an item's cell or row is
    // the item, as for the press that picks it up and the rectangle a screen
    // reader reports (the middle of an icon's cell lies between its picture
    // and its label); an item that takes no drop leaves it to the folder shown.
    FDrop.hooks.itemAt = [this](QPoint Point) { return itemWithin(Point); };
    FDrop.hooks.targetOf = [this](ListItem& Item) { return ListDropTarget(*this, *FBrowser, &Item); };
    FDrop.hooks.backgroundTarget = [this] { return ListDropTarget(*this, *FBrowser, nullptr); };
    FDrop.hooks.destination = [this](const ListItem* Item) { return Item ? Path() + Item->caption() : Path(); };
    FDrop.hooks.targetName = [this](const ListItem* Item) {
        return Item ? Item->caption() : platform::bytepath::withoutTrailingSlash(Path()).section(u'/', -1);
    };
    // What a drop made is selected once shown, as after a paste.
    FDrop.hooks.dropped = [this](const platform::VerbOutcome& Outcome) {
        if (Outcome.changedFiles())
            SelectWhenShown(Outcome.operation.resultPaths);
        AwaitOwnChanges(Outcome);
    };

    // The engine may now show the namespace's prompts over this list, and
    // the list starts out showing Computer (empty when even that is missing)
    // — or, loading, only remembers it and reads nothing yet.
    FBrowser->Loaded();
    FLoading = Start == TStart::Loading;
    try {
        SetPath(QString());
    } catch (const EShellScoutError&) {
        Populate();
    }
}

TZibShellList::~TZibShellList()
{
    FRefreshTimer->stop();
    LeaveShellLink();
}

void TZibShellList::Loaded()
{
    FLoading = false;
    if (FShellLink && count() > 0)
        return;
    if (!FLoadingPath.isEmpty())
        SetPath(FLoadingPath);
    else
        Populate();
    // The tree, loaded next, reports the same folder: it is shown already.
    FShownSinceLoaded = true;
}

// ---- Properties ------------------------------------------------------------

void TZibShellList::SetDetails(bool Value)
{
    if (Value == FDetails)
        return;
    FDetails = Value;
    Populate();
}

QString TZibShellList::Path() const
{
    return FLoading ? FLoadingPath : FBrowser->Folder();
}

void TZibShellList::SetPath(const QString& Value)
{
    if (FLoading) {
        FLoadingPath = Value;
        return;
    }
    // Raises for a folder that cannot be found; for one outside the root
    // folder the list shows the root.
    if (!BindInsideRoot([&] { FBrowser->SetFolder(Value); }))
        return;
    TellLinkFolderChanged();
    Populate();
}

TZibShellFolder TZibShellList::SpecialFolder() const
{
    const TZibShellFolder kind = FBrowser->GetFolderSpecialFolder();
    return kind == SF_DRIVES && !Path().isEmpty() ? SF_FILESYSTEMFOLDER : kind;
}

void TZibShellList::SetSpecialFolder(TZibShellFolder Value)
{
    // A folder the system cannot locate leaves the engine where it is; for
    // one outside the root folder the list shows the root.
    if (Value != SF_FILESYSTEMFOLDER && !BindInsideRoot([&] { FBrowser->SetSpecialFolder(Value); }))
        return;
    Populate();
    TellLinkFolderChanged();
    FLoadingPath.clear();
}

void TZibShellList::SetRootFolder(const QString& Value)
{
    FRootFolder = Value.isEmpty() ? QString() : AddBackslash(Value);
    if (FLoading) {
        if (!AdmitsFolder(FLoadingPath))
            FLoadingPath = FRootFolder;
        return;
    }
    if (FRootFolder.isEmpty() || AdmitsFolder(FBrowser->Folder()))
        return;
    // What the list showed lies outside: it goes, whether or not the root
    // can be shown instead.
    try {
        SetPath(FRootFolder);
    } catch (const EShellScoutError&) {
    }
    if (!AdmitsFolder(FBrowser->Folder()))
        Populate();
}

bool TZibShellList::AdmitsFolder(const QString& Folder) const
{
    if (FRootFolder.isEmpty())
        return true;
    // Case-sensitive, as the file system is; the root ends in '/', so a
    // prefix is a match of whole components. No path: no file-system
    // folder, never inside.
    return !Folder.isEmpty() && AddBackslash(Folder).startsWith(FRootFolder);
}

bool TZibShellList::BindInsideRoot(const std::function<void()>& Bind)
{
    if (FRootFolder.isEmpty()) {
        Bind();
        return true;
    }
    const IdListPtr before = FBrowser->GetFolderIDList();
    const bool wasAtRoot = AddBackslash(FBrowser->Folder()) == FRootFolder;
    Bind();
    if (AdmitsFolder(FBrowser->Folder()))
        return true;
    qCDebug(lcList).noquote() << "keeps out" << FolderForLog(*FBrowser);
    // The list goes to the root instead (as far as it is not there yet);
    // when the root cannot be bound, back to where it stood, and a folder
    // outside is never read (ReadsFolder).
    try {
        FBrowser->SetFolder(FRootFolder);
    } catch (const EShellScoutError&) {
        try {
            FBrowser->SetFolderIDList(before.get());
        } catch (const EShellScoutError&) {
        }
        return false;
    }
    if (!wasAtRoot && !FLoading) {
        TellLinkFolderChanged();
        Populate();
    }
    return false;
}

void TZibShellList::SetShowFolders(bool Value)
{
    if (Value == FShowFolders)
        return;
    FShowFolders = Value;
    Populate();
}

void TZibShellList::SetShowParentFolder(bool Value)
{
    if (Value == FShowParentFolder)
        return;
    FShowParentFolder = Value;
    Populate();
}

TViewStyle TZibShellList::ViewStyle() const
{
    switch (viewStyle()) {
    case platform::ViewStyle::Icon: return vsIcon;
    case platform::ViewStyle::SmallIcon: return vsSmallIcon;
    case platform::ViewStyle::List: return vsList;
    case platform::ViewStyle::Report: break;
    }
    return vsReport;
}

void TZibShellList::SetViewStyle(TViewStyle Value)
{
    setViewStyle(toPlatform(Value));
    if (!FLoading)
        UpdateSortArrows();
    // Thumbnails exist only in the icon style.
    if (Value != vsIcon)
        SetThumbnails(false);
}

void TZibShellList::SetCheckboxes(bool Value)
{
    FCheckboxes = Value;
    ShowCheckStates(Value);
    Populate();
}

int TZibShellList::ThumbnailHeight() const
{
    return FThumbnailImages->iconSize().height();
}

int TZibShellList::ThumbnailWidth() const
{
    return FThumbnailImages->iconSize().width();
}

// ---- Population ------------------------------------------------------------

bool TZibShellList::ControlEnabled() const
{
    // The list's own Enabled property; a disabled parent window does not count.
    return !testAttribute(Qt::WA_ForceDisabled);
}

bool TZibShellList::HasFolder() const
{
    return FBrowser->GetFolderIDList() != nullptr;
}

bool TZibShellList::ReadsFolder() const
{
    return HasFolder() && AdmitsFolder(FBrowser->Folder());
}

IdListPtr TZibShellList::GetFolderIDList() const
{
    return FBrowser->GetFolderIDList();
}

void TZibShellList::TellLinkFolderChanged()
{
    if (!FShellLink || FLoading)
        return;
    const IdListPtr folder = GetFolderIDList();
    FShellLink->ChangeFolder(this, folder.get());
}

bool TZibShellList::Populate()
{
    if (FLoading || !ControlEnabled())
        return false;
    FAwaitingOwnChanges = false;
    const platform::WaitCursor hourglass;
    {
        const panes::UpdateGuard batch(*this);
        clear();
        ClearThumbnails();
        CreateColumns();
        if (OnCreateColumns)
            OnCreateColumns(this);
        // The engine lists folders, non-folders and hidden objects and
        // applies FileSystemOnly and Filter; every other rule is applied here.
        // Outside the root folder nothing is read: the list shows nothing.
        if (ReadsFolder()) {
            qCDebug(lcList).noquote() << "shows" << FolderForLog(*FBrowser);
            // The folder's listing, shared with the tree when it shows the
            // same folder: read once for both, already in the folder's order.
            const std::shared_ptr<model::FolderListing> listing = ShownListing();
            for (int row = 0; listing && row < listing->count(); ++row) {
                if (FBrowser->TakeListedObject(listing->item(row)))
                    AddCurrentObject(FDetails);
            }
            // From now on the listing says what changes.
            FListingChanges.clear();
            FFollowsListing = true;
        } else {
            SetShownListing(nullptr);
        }
        if (FShowParentFolder)
            AddParentItem(QString());
        SortSign = FSortDescending ? -1 : 1;
        // Unless a handler could have changed the items' texts or order.
        const panes::FlagScope inOrder(FItemsInListingOrder, ReadsFolder() && !OnAddItem);
        SortItems();
        UpdateSortArrows();
    }
    if (OnPopulated)
        OnPopulated(this);
    // From now on changes of the folder shown restart the refresh timer.
    if (const IdListPtr folder = GetFolderIDList(); folder && ReadsFolder())
        FNotifier->RegisterIDList(folder.get());
    else
        FNotifier->Deregister();
    return true;
}

std::shared_ptr<model::FolderListing> TZibShellList::ShownListing()
{
    const std::shared_ptr<platform::ShellFolder>& folder = FBrowser->SharedFolder();
    if (!FListing || !folder || !platform::idlist::sameBytes(FListing->absoluteIdList(), folder->absoluteIdList()))
        SetShownListing(Listings().listing(folder));
    if (!FListing)
        return nullptr; // no folder bound: nothing to show
    // What the listing reports now is applied by the caller.
    const panes::FlagScope catchingUp(FCatchingUp, true);
    if (FReadAgain)
        Listings().readAgain(*FListing);
    else
        FListing->ensureCurrent();
    return FListing;
}

void TZibShellList::SetShownListing(std::shared_ptr<model::FolderListing> Listing)
{
    QObject::disconnect(FListingConnection);
    FListingChanges.clear();
    FFollowsListing = false;
    FListing = std::move(Listing);
    if (FListing) {
        // What the listing reports is kept until a refresh applies it.
        FListingConnection = connect(FListing.get(), &model::FolderListing::rowsChanged, this,
                                     [this](const model::ListingDelta& Delta) {
            if (!FFollowsListing)
                return;
            if (count() > RefreshLimit) {
                // Refreshed by building the items again: nothing to keep.
                FFollowsListing = false;
                FListingChanges.clear();
                return;
            }
            // A change the listing applies after the list's own refresh (it
            // was held, or collected a while) is shown by the next one; a
            // refresh on its way is not put off by it.
            if (!FCatchingUp && !RefreshPending() && (!Delta.removedItems.isEmpty() || !Delta.inserted.isEmpty()))
                RestartRefreshTimer();
            for (const QByteArray& gone : Delta.removedItems)
                FListingChanges.emplace_back(gone, false);
            for (const int row : Delta.inserted)
                FListingChanges.emplace_back(platform::idlist::itemBytes(FListing->item(row)), true);
        });
    }
}

void TZibShellList::AddCurrentObject(bool FillDetails)
{
    if (!(FShowFolders || !FBrowser->IsFolder()) || !IsObjectVisible(*FBrowser, FShowOptions))
        return;
    // Everything is taken from the engine before the item exists: showing a
    // new item may make the engine's current object another one.
    // Shared with the folder's listing (and the tree): one copy of each object's list.
    IdListPtr relative = FBrowser->ShareObjectIDList();
    // An entry is named by its record (TZibShellListItem::text).
    const QString caption = platform::item::endsInEntry(relative.get()) ? QString() : FBrowser->GetDisplayName();
    QStringList details;
    if (OnAddItem && FillDetails) {
        for (int n = 1; n < FColumnCount && n < MaxColumns; ++n)
            details.append(FBrowser->GetDetailsText(FColumnMap[n], false));
    }

    ListItem& item = addItem(caption);
    item.setData(std::make_unique<TZibShellListItem>(std::move(relative), false));
    if (!OnAddItem)
        return;
    item.setSubItems(details);
    bool canAdd = true;
    OnAddItem(item, canAdd);
    if (!canAdd)
        deleteItem(item);
}

void TZibShellList::AddParentItem(const QString& Caption)
{
    // Nothing above the root folder is offered.
    if ((FShellLink && !FShellLink->CanGoUp) || SpecialFolder() == SF_DESKTOP
        || (!FRootFolder.isEmpty() && AddBackslash(FBrowser->Folder()) == FRootFolder))
        return;
    ListItem& item = addItem(Caption.isEmpty() ? QStringLiteral(" .. ") : Caption);
    const int image = GetTempFolderIconIndex(); // a plain closed folder
    FSystemImages->Sync(image);
    item.setImageIndex(image);
    item.setData(std::make_unique<TZibShellListItem>(nullptr, true));
    item.setStateIndex(cstNone);
    item.setOverlayIndex(-1);
}

void TZibShellList::loadItemInfo(ListItem& Item)
{
    const auto* record = Item.dataAs<TZibShellListItem>();
    if (!record)
        return;
    // Painting asks the folder about the item and never moves the engine's
    // current object (a command may be using it).
    // The parent-folder item was given everything it shows when it was
    // added, but for its thumbnail: the picture of the folder shown.
    if (record->IsParentItem) {
        if (ShowsThumbnails() && ShellDesktop()) {
            const IdListPtr shown = FBrowser->GetFolderIDList();
            const int image = ItemIconIndex(*ShellDesktop(), shown.get(), false);
            FSystemImages->Sync(image);
            LoadThumbnail(Item, image, nullptr);
        }
        return;
    }
    const platform::ShellFolder* folder = FBrowser->ShellFolder();
    PCItemIDList object = record->RelativeIDList.get();
    if (!folder || !object)
        return;

    // Columns a handler of OnCreateColumns added have no engine column;
    // their texts come from OnAddItem.
    if (FDetails) {
        const int engineColumns = std::min(FColumnCount, MaxColumns);
        for (int i = Item.subItems().size() + 1; i < engineColumns; ++i)
            Item.addSubItem(ItemDetailsText(*folder, object, FColumnMap[i]));
    }

    // In the icon style with thumbnails the item shows a placeholder with
    // its large icon until its picture arrives.
    const int image = ItemIconIndex(*folder, object, false);
    FSystemImages->Sync(image);
    if (ShowsThumbnails())
        LoadThumbnail(Item, image, record->RelativeIDList.get());
    else
        Item.setImageIndex(image);

    if (FShellLink && FCheckboxes)
        Item.setStateIndex(CheckStateOf(*record));
    Item.setOverlayIndex(ItemOverlayIndex(*folder, object));
    // Hidden objects are drawn ghosted.
    if (ItemIsHidden(*folder, object))
        Item.setCut(true);
}

void TZibShellList::GoUp()
{
    if (FShellLink) {
        FShellLink->GoUp(this);
        return;
    }
    if (BindInsideRoot([&] { FBrowser->GoUp(); }))
        Populate();
}
