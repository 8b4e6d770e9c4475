// Keeping the list in step: the delayed refresh, file operations, the
// views' own messages and the checkboxes.

#include "views/list/ZibShellList.h"
#include "model/FolderListing.h"
#include "views/common/PasteReport.h"
#include "views/common/SortKeys.h"

#include "platform/dragdrop/DragTypes.h"
#include "platform/namespace/FileNames.h"
#include "platform/paths/BytePath.h"

#include "platform/core/ViewMessage.h"
#include "platform/core/WaitCursor.h"
#include "services/notifier/ZibShellChangeNotifier.h"
#include "shell/ShellScout.h"
#include "views/common/ControlScopes.h"
#include "views/link/ShellViewMessages.h"
#include "views/link/ZibShellLink.h"

#include <QFile>
#include <QHash>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>
#include <numeric>
#include <deque>
#include <utility>
#include <exception>
#include <vector>

using platform::ListItem;

namespace {


TZibShellListItem* recordOf(const ListItem& item)
{
    return item.dataAs<TZibShellListItem>();
}


// The items a refresh has not confirmed yet, by their items' bytes: an
// object of the listing takes the first of them in index order, so equal
// items pair one to one, two names that look alike on the screen (they
// differ in bytes that are not UTF-8) stay two items, and a folder of
// thousands of items costs no search per object.
class UnseenItems {
public:
    void Add(const QByteArray& item, TZibShellListItem& record) { m_byItem[item].push_back(&record); }
    TZibShellListItem* Take(const QByteArray& item)
    {
        const auto found = m_byItem.find(item);
        if (found == m_byItem.end() || found->empty())
            return nullptr;
        TZibShellListItem* first = found->front();
        found->pop_front();
        return first;
    }

private:
    QHash<QByteArray, std::deque<TZibShellListItem*>> m_byItem;
};

// Puts objects of `folder` in the folder's own order.
void inFolderOrder(const platform::ShellFolder* folder, std::vector<platform::IdListPtr>& Items)
{
    if (!folder || Items.size() < 2)
        return;
    SortKeys keys(Items.size());
    for (const platform::IdListPtr& item : Items) {
        if (!keys.Add(*folder, item.get()))
            keys.AddEmpty();
    }
    std::vector<std::size_t> order(Items.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return SortKeys::Compare(*folder, keys[a], Items[a].get(), keys[b], Items[b].get()) < 0;
    });
    std::vector<platform::IdListPtr> sorted;
    sorted.reserve(Items.size());
    for (const std::size_t i : order)
        sorted.push_back(std::move(Items[i]));
    Items = std::move(sorted);
}

} // namespace

// ---- Delayed refresh -------------------------------------------------------

void TZibShellList::RestartRefreshTimer()
{
    // A burst restarts the timer thousands of times: while it runs, only
    // the moment is noted, and its tick waits for the rest of the delay.
    FLastRefreshRequest.start();
    if (!FRefreshTimer->isActive())
        FRefreshTimer->start(RefreshDelayMs);
}

bool TZibShellList::RefreshPending() const
{
    return FRefreshTimer->isActive() || FAwaitingOwnChanges;
}

void TZibShellList::AwaitOwnChanges(const platform::VerbOutcome& Outcome)
{
    if (!Outcome.changedFiles())
        return;
    QList<QByteArray> changed{Outcome.destination};
    for (const QByteArray& made : Outcome.operation.resultPaths)
        changed.append(platform::bytepath::parentPath(platform::bytepath::withoutTrailingSlash(made)));
    // A move or a deletion also takes objects from where they were.
    using Kind = platform::FileOperationKind;
    if (Outcome.kind == Kind::Move || Outcome.kind == Kind::Trash || Outcome.kind == Kind::Delete) {
        for (const QByteArray& source : Outcome.sources)
            changed.append(platform::bytepath::parentPath(platform::bytepath::withoutTrailingSlash(source)));
    }
    // The registry announces only what it watches: the folder shown, once
    // the list has registered it.
    if (FNotifier->RegisteredMask() == 0)
        return;
    const QByteArray shown = platform::bytepath::withoutTrailingSlash(QFile::encodeName(Path()));
    if (shown.isEmpty())
        return;
    for (const QByteArray& folder : changed) {
        if (platform::bytepath::withoutTrailingSlash(folder) == shown) {
            FAwaitingOwnChanges = true;
            return;
        }
    }
}


void TZibShellList::RefreshTimerTick()
{
    const qint64 since = FLastRefreshRequest.isValid() ? FLastRefreshRequest.elapsed() : RefreshDelayMs;
    if (since < RefreshDelayMs) {
        FRefreshTimer->start(static_cast<int>(RefreshDelayMs - since));
        return;
    }
    if (CommandRunning()) {
        // Not under a confirmation or a conflict: once the command has returned.
        FRefreshTimer->start(RefreshDelayMs);
        return;
    }
    FRefreshTimer->stop();
    RefreshItems();
}

void TZibShellList::NotifierChange()
{
    // Which change it was does not matter: a burst of changes ends in one refresh.
    FAwaitingOwnChanges = false;
    RestartRefreshTimer();
}

void TZibShellList::RefreshItems()
{
    if (FLoading || !ControlEnabled())
        return;
    FAwaitingOwnChanges = false;
    // Above the limit the items are built again from the listing (and
    // sorted), as the visitor has always seen it; nothing is read.
    if (count() > RefreshLimit) {
        Populate();
        return;
    }
    if (FFollowsListing && ReadsFolder()) {
        // The listing is made current (it may read the folder again and
        // report the difference) and what it reported is applied.
        const std::shared_ptr<model::FolderListing> shown = FListing;
        if (shown && ShownListing() == shown && FFollowsListing) {
            ApplyListingChanges();
            SelectAwaited(true);
            return;
        }
    }
    QStringList vanished;
    {
        // One rebuild of the views for all items that come and go;
        // selection and focus of the items that stay survive it.
        const panes::UpdateGuard batch(*this);
        UnseenItems unseen;
        for (int i = 0; i < count(); ++i) {
            if (TZibShellListItem* record = recordOf(*item(i)); record && !record->IsParentItem) {
                record->Seen = 0;
                unseen.Add(platform::idlist::itemBytes(record->RelativeIDList.get()), *record);
            }
        }
        // A folder that vanished (or could not be bound) yields nothing, so
        // every item but the parent-folder item goes.
        const int known = count();
        if (ReadsFolder()) {
            const std::shared_ptr<model::FolderListing> listing = ShownListing();
            for (int row = 0; listing && row < listing->count(); ++row) {
                if (!FBrowser->TakeListedObject(listing->item(row)))
                    continue;
                if (TZibShellListItem* known = unseen.Take(platform::idlist::itemBytes(listing->item(row))))
                    known->Seen = 1;
                else
                    AddCurrentObject(FDetails); // appended, unsorted
            }
        }
        // The items that came are appended after those shown, as before,
        // but in the order of their names among themselves, not in the
        // order the folder happened to list them (four pasted photos came
        // in reverse).
        if (count() - known > 1) {
            // Each new name is decoded and keyed once (a burst brings
            // thousands), then the items take their places by rank.
            std::vector<std::pair<QByteArray, const ListItem*>> keyed;
            keyed.reserve(static_cast<std::size_t>(count() - known));
            for (int i = known; i < count(); ++i) {
                QByteArray key;
                platform::names::appendNaturalKey(key, item(i)->caption());
                keyed.emplace_back(std::move(key), item(i));
            }
            std::stable_sort(keyed.begin(), keyed.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            QHash<const ListItem*, int> rank;
            rank.reserve(count());
            for (int i = 0; i < known; ++i)
                rank.insert(item(i), i);
            for (std::size_t i = 0; i < keyed.size(); ++i)
                rank.insert(keyed[i].second, known + static_cast<int>(i));
            sortItems([&](const ListItem& a, const ListItem& b) { return rank.value(&a) - rank.value(&b); });
        }

        const QString folderPath = Path();
        for (int i = 0; i < count();) {
            ListItem& current = *item(i);
            TZibShellListItem* record = recordOf(current);
            if (!record || record->IsParentItem) {
                ++i;
                continue;
            }
            if (FCheckboxes && FShellLink)
                current.setStateIndex(CheckStateOf(*record));
            if (record->Seen == 0) {
                // An object cut earlier that is gone has been moved away.
                if (current.isCut())
                    vanished.append(folderPath + current.caption());
                deleteItem(current);
            } else {
                ++i;
            }
        }
    }
    if (!vanished.isEmpty())
        DoOperation(Operation(sopCut) | Operation(sopRemove), vanished, QString());
    SelectAwaited(true);
}


void TZibShellList::ApplyListingChanges()
{
    std::vector<std::pair<QByteArray, bool>> changes;
    changes.swap(FListingChanges);
    QStringList vanished;
    {
        const panes::UpdateGuard batch(*this);
        if (!changes.empty()) {
            // The last word on each item; the items shown, by their bytes.
            QHash<QByteArray, bool> present;
            present.reserve(static_cast<qsizetype>(changes.size()));
            for (const auto& [item, came] : changes)
                present.insert(item, came);
            QHash<QByteArray, ListItem*> shown;
            shown.reserve(count());
            std::vector<ListItem*> gone;
            const QString folderPath = Path();
            for (int i = 0; i < count(); ++i) {
                const TZibShellListItem* record = recordOf(*item(i));
                if (!record || record->IsParentItem)
                    continue;
                QByteArray bytes = platform::idlist::itemBytes(record->RelativeIDList.get());
                const auto said = present.constFind(bytes);
                if (said != present.cend() && !said.value()) {
                    // An object cut earlier that is gone has been moved away.
                    if (item(i)->isCut())
                        vanished.append(folderPath + item(i)->caption());
                    gone.push_back(item(i));
                } else {
                    shown.insert(std::move(bytes), item(i));
                }
            }
            deleteItems(gone);
            // What came and is not shown yet, in the folder's order among
            // itself, after the items shown (as before: appended).
            std::vector<platform::IdListPtr> came;
            for (auto said = present.cbegin(); said != present.cend(); ++said) {
                if (said.value() && !shown.contains(said.key()))
                    came.push_back(platform::idlist::fromBytes(said.key()));
            }
            inFolderOrder(FBrowser->ShellFolder(), came);
            for (const platform::IdListPtr& item : came) {
                if (FBrowser->TakeListedObject(item.get()))
                    AddCurrentObject(FDetails);
            }
        }
        if (FCheckboxes && FShellLink) {
            for (int i = 0; i < count(); ++i) {
                if (const TZibShellListItem* record = recordOf(*item(i)); record && !record->IsParentItem)
                    item(i)->setStateIndex(CheckStateOf(*record));
            }
        }
    }
    if (!vanished.isEmpty())
        DoOperation(Operation(sopCut) | Operation(sopRemove), vanished, QString());
}


void TZibShellList::SelectWhenShown(const QList<QByteArray>& Paths)
{
    const QByteArray shown = platform::bytepath::withoutTrailingSlash(QFile::encodeName(Path()));
    FSelectWhenShown.clear();
    for (const QByteArray& made : Paths) {
        const QByteArray path = platform::bytepath::withoutTrailingSlash(made);
        if (platform::bytepath::parentPath(path) == shown)
            FSelectWhenShown.append(QFile::decodeName(platform::bytepath::baseName(path)));
    }
    SelectAwaited(false);
}

void TZibShellList::SelectAwaited(bool AfterRefresh)
{
    if (FSelectWhenShown.isEmpty())
        return;
    QList<ListItem*> found;
    for (int i = 0; i < count(); ++i) {
        const TZibShellListItem* record = recordOf(*item(i));
        if (record && !record->IsParentItem && FSelectWhenShown.contains(item(i)->caption()))
            found.append(item(i));
    }
    // Not all shown yet: the refresh that brings them selects them.
    if (found.size() < FSelectWhenShown.size() && !AfterRefresh)
        return;
    FSelectWhenShown.clear();
    if (found.isEmpty())
        return;
    clearSelection();
    for (ListItem* made : found)
        made->setSelected(true);
    found.first()->setFocused(true);
    scrollToItem(*found.first());
}

// ---- File operations -------------------------------------------------------

void TZibShellList::ReportPaste(const platform::VerbOutcome& Outcome, const QString& Destination)
{
    SelectWhenShown(Outcome.operation.resultPaths);
    TZibShellListPane::ReportPaste(Outcome, Destination);
}

void TZibShellList::DoOperation(TZibShellOperations Operations, const QStringList& Files, const QString& Destination)
{
    if (Operations & Operation(sopDelete)) {
        const panes::UpdateGuard batch(*this);
        for (ListItem* selectedItem : selectedItems())
            deleteItem(*selectedItem);
    }
    ReportOperation(Operations, Files, Destination);
    // What the list took away is told to the other views of the link at
    // once; what came in reaches every pane through the change registry.
    const TZibShellOperations changing
        = Operation(sopMove) | Operation(sopDelete) | Operation(sopRemove) | Operation(sopRename);
    if ((Operations & changing) && FShellLink)
        FShellLink->ViewsChanged(this);
}

// ---- The views' own messages (taken by TZibPaneControl) ---------------------

void TZibShellList::ClearAfterFailedBinding()
{
    // Nothing is shown and nothing is watched until the next folder binds.
    FRefreshTimer->stop();
    FNotifier->Deregister();
    SetShownListing(nullptr);
    clear();
    ClearThumbnails();
}

void TZibShellList::LinkSetFolder(PCItemIDList Folder)
{
    // At start-up the tree reports the folder the list has just read (the
    // root): read once, not twice (a root of 100,000 entries costs a fifth
    // of a second each time).
    if (std::exchange(FShownSinceLoaded, false)) {
        const IdListPtr shown = GetFolderIDList();
        if (shown && platform::idlist::sameBytes(shown.get(), Folder))
            return;
    }
    // The link is not told: the folder came from it. A folder outside the
    // root folder is not shown: the list shows the root.
    try {
        if (BindInsideRoot([&] { FBrowser->SetFolderIDList(Folder); }))
            Populate();
    } catch (const std::exception&) {
        ClearAfterFailedBinding();
    }
}

void TZibShellList::LinkSelectAll()
{
    selectAll();
    setFocus();
}

void TZibShellList::LinkRefresh()
{
    const panes::FlagScope readAgain(FReadAgain, true);
    Populate();
}

void TZibShellList::LinkViewsChanged()
{
    RestartRefreshTimer();
}

void TZibShellList::LinkGoUp()
{
    if (!BindInsideRoot([&] { FBrowser->GoUp(); }))
        return;
    Populate();
    TellLinkFolderChanged();
}

// ---- Checkboxes ------------------------------------------------------------

int TZibShellList::GetItemStateIndex(int Index) const
{
    const ListItem* found = item(Index);
    return found ? found->stateIndex() : 0;
}

int TZibShellList::CheckStateOf(const TZibShellListItem& Record) const
{
    const IdListPtr folder = GetFolderIDList();
    const IdListPtr absolute = ConcatPidls(folder.get(), Record.RelativeIDList.get());
    return FShellLink->SelectionList()->GetIDListState(absolute.get());
}
