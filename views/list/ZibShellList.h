#pragma once

#include "platform/dragdrop/DropTarget.h"
#include "platform/namespace/ItemData.h"
#include "platform/verbs/VerbOutcome.h"
#include "platform/widgets/ImageList.h"
#include "platform/widgets/ListControl.h"
#include "platform/widgets/PooledAllocation.h"
#include "shell/ShellGlobals.h"
#include "views/common/ShellViewTypes.h"
#include "views/common/ShellPane.h"
#include "views/common/ZibPaneControl.h"
#include "views/link/ZibShellLink.h"
#include "views/list/ZibThumbnailKeeper.h"

#include <QElapsedTimer>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <QHash>
#include <QIcon>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QKeyEvent;
class QMimeData;
class QMouseEvent;
class QTimer;
class TShellScout;
class TZibShellChangeNotifier;
class TZibSystemImageLists;
class TZibThumbnailPool;
namespace platform {
class RootHandle;
}
namespace model {
class FolderListing;
struct ListingDelta;
}
struct TZibThumbnailRequest;

namespace platform {
class ShellFolder;
class ViewMessageEvent;
} // namespace platform

enum TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };

// The record hung on every list item.
class TZibShellListItem : public platform::ItemData, public platform::PooledAllocation<TZibShellListItem> {
public:
    TZibShellListItem(IdListPtr relative, bool isParentItem)
        : RelativeIDList(std::move(relative))
        , IsParentItem(isParentItem)
    {
    }

    // The record of a list item; null for an item without one.
    static TZibShellListItem* Of(const platform::ListItem& Item) { return Item.dataAs<TZibShellListItem>(); }
    // An entry's caption is made from its list when shown: the item keeps no copy.
    QString text() const override
    {
        return IsParentItem ? QString() : platform::item::lastEntryDisplayName(RelativeIDList.get());
    }

    IdListPtr RelativeIDList; // relative to the list's folder; null for the parent-folder item
    int Seen = 1;             // 1 while the item is known to exist (see RefreshItems)
    bool IsParentItem = false;
};

// Called for each new item while the list fills; CanAdd comes in true, false removes the item again.
using TOnAddItem = std::function<void(platform::ListItem& Item, bool& CanAdd)>;
using TNotifyEvent = std::function<void(QObject* Sender)>;

// What the item comparison of a sort works with: the folder whose
// compareIds orders two items by FolderColumn, or, without a folder, the
// texts of list column TextColumn (the caption for column 0).
struct TListSortData {
    platform::ShellFolder* Folder = nullptr;
    int FolderColumn = 0;
    int TextColumn = 0;
};

// Factor of every comparison result: 1 ascending, -1 descending. Shared by
// all lists and set right before each sort (sorts run on the main thread).
extern int SortSign;

// The comparison of two list items: the parent-folder item first in both
// directions, then the folder's own order of the column (or the text order
// of the column), times SortSign.
int ListSortCompare(const platform::ListItem& Item1, const platform::ListItem& Item2, const TListSortData& Data);

class TZibShellList;

// The drop target of a list's item, of its " .. " item (the parent folder),
// or of the folder shown (Item null), as its engine sees them; null when
// there is none (ZibShellListDragDrop.cpp).
std::unique_ptr<platform::DropTarget> ListDropTarget(TZibShellList& List, const TShellScout& Engine,
                                                     platform::ListItem* Item);

// The right-hand pane: the items of one folder of the namespace as large
// icons, small icons, a list or a details table. It owns an engine bound to
// the folder it shows and asks it for everything it displays. Items are
// added with their captions only; details, icons, overlays, check states
// and the ghosted state of hidden objects are filled in when an item is
// first drawn. A change notifier and a 500 ms timer keep the items in step
// with the folder; the link keeps the list in step with the other views.
using TZibShellListPane = TZibPaneControl<platform::ListControl, platform::ListItem>;

class TZibShellList : public TZibShellListPane {
    Q_OBJECT
public:
    // How a new list starts: showing Computer at once, or loading (as
    // BeginLoading), so that the first folder it reads is the one its owner
    // gives it before Loaded.
    enum class TStart { ShowComputer, Loading };

    explicit TZibShellList(QWidget* parent = nullptr, TStart Start = TStart::ShowComputer);
    ~TZibShellList() override;

    // ---- Loading: between BeginLoading and Loaded, Path only remembers its
    // value, Populate does nothing, SpecialFolder binds without populating
    // and ViewStyle leaves the header alone; Loaded then shows the folder.
    void BeginLoading() { FLoading = true; }
    bool Loading() const { return FLoading; }
    void Loaded();

    // ---- Published properties
    bool Details() const { return FDetails; }
    void SetDetails(bool Value);
    // The folder's file-system path with its '/', empty for a folder without one.
    // Writing binds the engine (empty: Computer) and raises EShellScoutError
    // for a path that cannot be found; the list then stays as it was.
    QString Path() const;
    void SetPath(const QString& Value);
    TZibShellFolder SpecialFolder() const;
    void SetSpecialFolder(TZibShellFolder Value);
    // The folder the list never leaves (with its '/'; empty: none). While
    // it is set the engine is never left at a folder outside it — another
    // folder, or an object without a path such as Computer: Path,
    // SpecialFolder, the link's folder, going up and entering a folder or a
    // shortcut that would lead there show the root instead, and nothing
    // outside is ever read. A list outside when it is set goes to the root
    // at once (while loading: when Loaded). Matched case-sensitively by
    // whole path components, against the path the engine reports.
    const QString& RootFolder() const { return FRootFolder; }
    void SetRootFolder(const QString& Value);
    // Whether Folder (a path as Path gives it) lies at or below RootFolder;
    // always true without a root folder.
    bool AdmitsFolder(const QString& Folder) const;
    bool ShellContextMenu() const { return FShellContextMenu; }
    void SetShellContextMenu(bool Value) { FShellContextMenu = Value; }
    // Not owned; forgotten when the menu is destroyed.
    QMenu* BackgroundPopupMenu() const { return FBackgroundPopupMenu; }
    void SetBackgroundPopupMenu(QMenu* Value) { FBackgroundPopupMenu = Value; }
    bool ShowFolders() const { return FShowFolders; }
    void SetShowFolders(bool Value);
    bool ShowParentFolder() const { return FShowParentFolder; }
    void SetShowParentFolder(bool Value);
    // Pictures of the items' contents in the icon style (see ZibShellListThumbnails.cpp).
    bool Thumbnails() const { return FThumbnails; }
    void SetThumbnails(bool Value);
    TViewStyle ViewStyle() const;
    void SetViewStyle(TViewStyle Value);
    bool Checkboxes() const { return FCheckboxes; }
    void SetCheckboxes(bool Value);
    int ThumbnailHeight() const;
    int ThumbnailWidth() const;
    // A new size empties the thumbnail images until the next population.
    void SetThumbnailHeight(int Value);
    void SetThumbnailWidth(int Value);
    // Made pictures kept at most; those of items out of sight beyond it are
    // given up, least recently shown first, and made again when their items
    // are drawn again. Follows the thumbnail size (kKeptThumbnailBytes of
    // pictures) until set.
    static constexpr qint64 kKeptThumbnailBytes = 32 * 1024 * 1024;
    int MaxKeptThumbnails() const { return FThumbnailKeeper.Capacity(); }
    void SetMaxKeptThumbnails(int Value);
    int KeptThumbnails() const { return FThumbnailKeeper.Count(); }
    // The administrator's root folder, held open: the thumbnail view opens
    // every picture beneath it, so a shortcut that leads outside keeps its
    // icon (null: the list is confined to no root). Until it is given, a
    // list whose engine confines its verbs to a root (`allowedRoot`) holds
    // that folder itself when it first asks for a thumbnail. A root that
    // cannot be held (or a null handle while the engine has a root) gives
    // no thumbnails at all.
    void SetRootHandle(std::shared_ptr<const platform::RootHandle> Root);

    // ---- Events
    TOnAddItem OnAddItem;
    TNotifyEvent OnPopulated;
    // After the columns were built from the engine, before the items are
    // added; a handler may add columns of its own.
    TNotifyEvent OnCreateColumns;
    // Never called by the list's sort; while assigned the list sorts by
    // column texts instead of the folder's own order.
    std::function<int(const platform::ListItem&, const platform::ListItem&)> OnCompare;

    // ---- Operations
    // Enumerates the folder afresh; false when it did nothing (loading or disabled).
    bool Populate();
    // A new copy of the folder's absolute identifier list (null without a folder).
    IdListPtr GetFolderIDList() const;
    // Shows the parent folder: through the link when there is one (another
    // view moves up and tells the list), else by itself.
    void GoUp();

    // Brings the items in step with the folder without rebuilding them.
    void RefreshItems();
    // RefreshTimerTick runs RefreshDelayMs after the last restart.
    void RestartRefreshTimer();
    static constexpr int RefreshDelayMs = 500;
    // Above this many items a refresh builds the items again from the
    // folder's listing (and sorts them) instead of applying its changes.
    static constexpr int RefreshLimit = 300;
    // A refresh is on its way: the timer runs, or an operation of the
    // list's own changed the folder shown and the change registry has not
    // announced it yet.
    bool RefreshPending() const;
    // Reports a file operation through OnOperation (when Files holds
    // entries); sopDelete also removes the selected items.
    void DoOperation(TZibShellOperations Operations, const QStringList& Files, const QString& Destination) override;
    // Reports a paste (TZibShellPane) and selects what it made once shown.
    void ReportPaste(const platform::VerbOutcome& Outcome, const QString& Destination) override;
    // The objects an operation made (its typed result names them) are
    // selected once they are shown in this list's folder.
    void SelectWhenShown(const QList<QByteArray>& Paths);
    // Selects them when all are shown or, after a refresh (`AfterRefresh`),
    // those that are (a hidden object never is).
    void SelectAwaited(bool AfterRefresh);
    int GetItemStateIndex(int Index) const;

    // ---- Commands (every file operation is a verb of the engine)
    // InvokeVerb (TZibShellPane) runs Verb on the selected items:
    // "default"/"open" enters folders and the folders shortcuts lead to,
    // and runs anything else's default command.
    // Runs Verb on the folder shown, as an object of its parent ("paste" into it).
    bool InvokeFolderVerb(const QString& Verb);
    // Makes the folder Name in the folder shown, then (EditAfter) opens its
    // caption editor; false when it could not be made.
    bool CreateNewFolder(const QString& Name, bool EditAfter);
    // Why Ctrl+V cannot paste into the folder shown; empty when it can.
    QString FolderPasteRefusal();
    // Why no new folder can be made in the folder shown; empty when one can.
    QString NewFolderRefusal();
    // The names of the selected objects, in index order (cached until the
    // selection or a caption changes).
    const QStringList& GetSelectedNames();
    // Selects the items of Names (those the folder holds) and takes the focus.
    void SetSelectedNames(const QStringList& Names);
    bool SelectionToMultiObjects();
    // The index of the item whose relative list is IDList, or -1.
    int IndexOfIDList(IdListPtr IDList);
    void ShowContextMenu(QPoint ScreenPoint, QString& Verb);
    // The engine's OnRename: opens the selected item's caption editor.
    void StartRename() override;

    // ---- Drag and drop (the drop's steps: TZibPaneControl)
    // Starts a drag of the selected items with a button (0 left, 1 right, 2 middle).
    void BeginOleDrag(int Button);

    // The workers that extract the thumbnails (made on first use).
    TZibThumbnailPool& ThumbnailPool();

    void SortByColumn(int Index);
    void SortItems();
    void UpdateSortArrows();
    int SortColumn() const { return FSortColumn; }
    bool SortDescending() const { return FSortDescending; }

protected:
    // ---- The control's hooks
    // The first-shown fill: detail texts, icon (or thumbnail), check state,
    // overlay and the ghosted state of hidden objects.
    void loadItemInfo(platform::ListItem& Item) override;
    // The item's kept thumbnail goes with it, and a drag forgets it as its target.
    void deleting(platform::ListItem& Item) override;
    // The keys (PaneKeys): Enter opens, Backspace goes up, Ctrl+V pastes
    // into the folder shown; every key run is consumed.
    bool keyDown(QKeyEvent& Event) override;
    // A left click on an item's check box ticks it (with a link and
    // Checkboxes); a double click runs the default command.
    bool mouseDown(QMouseEvent& Event) override;
    // On an item the folder's menu (ShellContextMenu) or the program's, on
    // the background BackgroundPopupMenu when set.
    void contextMenu(QPoint Pos, bool FromKeyboard) override;
    // Drags start from the selection only, never from the control itself.
    void beginDrag(Qt::MouseButton Button) override;
    // The " .. " item is never edited; the engine says whether an object may be renamed.
    bool canEdit(platform::ListItem& Item) override;
    // In the icon style the list is read afresh after a rename (the edited item goes).
    bool RenameItem(platform::ListItem& Item, QString& Text) override;
    // A click on a column's header sorts by it.
    void columnClick(int Column) override;

    // ---- The pane (TZibShellPane)
    TShellScout& PaneEngine() const override { return *FBrowser; }
    bool RunVerb(const QString& Verb) override;
    // Why a file command cannot apply to the selection; "paste" goes where
    // InvokeVerb puts it: the one folder selected, else the folder shown.
    QString SelectionRefusal(const QString& Verb) override;
    // The link's messages: another view's folder is shown (the root instead
    // of one outside it), SELECTALL selects all and takes the focus,
    // REFRESH reads the folder afresh, CHANGED restarts the refresh timer,
    // GOUP goes up and tells the link.
    void LinkSetFolder(PCItemIDList Folder) override;
    void LinkSelectAll() override;
    void LinkRefresh() override;
    void LinkViewsChanged() override;
    void LinkGoUp() override;

    void AddCurrentObject(bool FillDetails);
    void AddParentItem(const QString& Caption);
    void CreateColumns();
    void SaveColumnWidths();
    void RefreshTimerTick();
    void NotifierChange();
    // After an operation of the list's own: the change registry brings its
    // refresh (no timer of our own); until then a refresh is pending.
    void AwaitOwnChanges(const platform::VerbOutcome& Outcome);
    // A thumbnail request came back: its picture replaces the placeholder
    // when it is still wanted.
    void ThumbnailDone(TZibThumbnailRequest& Request);

private:
    bool ControlEnabled() const;
    bool HasFolder() const;
    // The listing of the folder shown, made current (read from the disk
    // again under FReadAgain); held while the folder is shown.
    std::shared_ptr<model::FolderListing> ShownListing();
    // Holds Listing (null: none) and follows what it reports.
    void SetShownListing(std::shared_ptr<model::FolderListing> Listing);
    // Brings the items in line with what the listing reported since they
    // were last (FListingChanges): the items that went are deleted in one
    // pass, those that came are appended in the folder's order among
    // themselves; nothing is read and nothing else is compared.
    void ApplyListingChanges();
    // HasFolder, and the folder lies inside RootFolder: the only folder
    // whose objects are read into the list.
    bool ReadsFolder() const;
    // Runs Bind, which moves the engine to another folder (and may raise,
    // leaving it where it was); true when that folder is kept. A folder
    // outside RootFolder is not: the list shows the root instead (and tells
    // the link) unless it stood there already, and the answer is false.
    bool BindInsideRoot(const std::function<void()>& Bind);
    // The attributes (panes::TargetAttributesMask) of the folder shown, as
    // an object of its parent, and its name; 0 when it cannot be looked at.
    unsigned ShownFolderAttributes(QString& Name);
    QString PasteRefusal(bool IntoSelected);
    void ClearAfterFailedBinding();
    void TellLinkFolderChanged();
    // The check states come from the link's selection list.
    int CheckStateOf(const TZibShellListItem& Record) const;
    void SelectedNamesChange();
    // Opens the folder the engine now stands at: the items, and the link.
    void ShowEnteredFolder(bool LinkFirst);

    // Thumbnails: the placeholder and the request for an item (Relative
    // null: the folder itself, for the parent-folder item).
    bool ShowsThumbnails() const;
    void LoadThumbnail(platform::ListItem& Item, int IconIndex, PCItemIDList Relative);
    QIcon ThumbnailPlaceholder(int IconIndex);
    // The pixels per logical pixel of the screen the list is on (at least 1).
    qreal ThumbnailPixelRatio() const;
    void ResizeThumbnails(QSize Size);
    void ClearThumbnails();
    void DropThumbnailRequests();
    // The item that shows thumbnail image Index, or null.
    platform::ListItem* ThumbnailOwner(int Index) const;
    void KeepThumbnail(int Index);
    void GiveUpThumbnail(int Index);
    bool ItemInSight(const platform::ListItem& Item) const;
    void FollowThumbnailBudget();
    // Whether pictures may be asked for: the root, when there is one, is held.
    bool ThumbnailRootHeld();

    static constexpr int MaxColumns = 256;

    bool FLoading = false;
    // An explicit refresh (F5, the link's refresh): the folder is read from the disk again.
    bool FReadAgain = false;
    std::shared_ptr<model::FolderListing> FListing; // of the folder shown
    QMetaObject::Connection FListingConnection;
    // What FListing reported since the items were last brought in line
    // with it: each item's bytes and whether it came (true) or went, in order.
    std::vector<std::pair<QByteArray, bool>> FListingChanges;
    // The items are FListing's rows as of the last population plus
    // FListingChanges: a refresh applies those instead of comparing.
    bool FFollowsListing = false;
    bool FCatchingUp = false; // ShownListing brings the listing up to date
    // The items were just added in the listing's order (the folder's own
    // order by name), so sorting by name ascending has nothing to do.
    bool FItemsInListingOrder = false;
    QString FLoadingPath; // the path to show once loaded
    QString FRootFolder;
    TShellScout* FBrowser;
    TZibSystemImageLists* FSystemImages;
    platform::ImageList* FThumbnailImages;
    TZibThumbnailPool* FThumbnailPool = nullptr;
    std::uint64_t FThumbnailGeneration = 0; // results asked for in an earlier one are discarded
    QHash<int, QIcon> FThumbnailPlaceholders; // by icon index, at the current size
    qreal FThumbnailPlaceholderRatio = 0;     // the pixel ratio they were made for
    // Per thumbnail image index: the item it shows and that item's icon.
    struct TThumbnailSlot {
        platform::ListItem* Item = nullptr;
        int IconIndex = -1;
    };
    std::vector<TThumbnailSlot> FThumbnailSlots;
    TZibThumbnailKeeper FThumbnailKeeper{1};
    bool FKeptThumbnailsSet = false; // by SetMaxKeptThumbnails
    std::shared_ptr<const platform::RootHandle> FRootHandle;
    bool FRootHandleKnown = false; // given, or taken from the engine
    bool FRootUnavailable = false; // a root is set and could not be held
    QTimer* FRefreshTimer;
    QElapsedTimer FLastRefreshRequest;
    bool FAwaitingOwnChanges = false;
    bool FShownSinceLoaded = false; // the folder read by Loaded, until the link names one
    QStringList FSelectWhenShown; // captions of made objects not shown yet
    TZibShellChangeNotifier* FNotifier;
    QPointer<QMenu> FBackgroundPopupMenu;
    QStringList FSelectedNames;
    bool FSelectedNamesFilled = false;
    bool FUpdatingSelection = false;

    int FDetailIndex = 0;
    int FColumnCount = 0;
    bool FDetails = true;
    bool FShowFolders = true;
    int FSortColumn = 0;
    bool FSortDescending = false;
    std::array<int, MaxColumns> FColumnWidths{};
    std::array<int, MaxColumns> FColumnMap{};
    bool FKeepColumnWidths = false;
    bool FShellContextMenu = true;
    bool FShowParentFolder = false;
    bool FThumbnails = false;
    bool FCheckboxes = false;
};
