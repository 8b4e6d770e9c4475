// Keeping the list in step: the delayed refresh, file operations, the
// views' own messages and the checkboxes.

#include "views/list/ZibShellList.h"
#include "views/common/PasteReport.h"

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
#include <deque>
#include <utility>
#include <exception>
#include <vector>

using platform::ListItem;

namespace {

// Above this many items a refresh rebuilds the list instead of matching items.
constexpr int kIncrementalRefreshLimit = 300;

TZibShellListItem* recordOf(const ListItem& item)
{
    return item.dataAs<TZibShellListItem>();
}


// The items a refresh has not confirmed yet, by caption: an enumerated
// name takes the first of them in index order (captions compare as the
// file system names them, case-sensitively), so equal names pair one to
// one, and a folder of thousands of items costs no search per name.
class UnseenItems {
public:
    void Add(const QString& caption, TZibShellListItem& record) { m_byCaption[caption].push_back(&record); }
    TZibShellListItem* Take(const QString& name)
    {
        const auto found = m_byCaption.find(name);
        if (found == m_byCaption.end() || found->empty())
            return nullptr;
        TZibShellListItem* first = found->front();
        found->pop_front();
        return first;
    }

private:
    QHash<QString, std::deque<TZibShellListItem*>> m_byCaption;
};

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
    AwaitChangesIn(changed);
}

void TZibShellList::AwaitChangesIn(const QList<QByteArray>& ChangedFolders)
{
    // The registry announces only what it watches: the folder shown, once
    // the list has registered it.
    if (FNotifier->RegisteredMask() == 0)
        return;
    const QByteArray shown = platform::bytepath::withoutTrailingSlash(QFile::encodeName(Path()));
    if (shown.isEmpty())
        return;
    for (const QByteArray& folder : ChangedFolders) {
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
    if (count() > kIncrementalRefreshLimit) {
        Populate();
        return;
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
                unseen.Add(item(i)->caption(), *record);
            }
        }
        // A folder that vanished (or could not be bound) yields nothing, so
        // every item but the parent-folder item goes.
        const int known = count();
        if (ReadsFolder()) {
            while (FBrowser->NextObject()) {
                const QString name = FBrowser->GetDisplayName();
                TZibShellListItem* known = name.isEmpty() ? nullptr : unseen.Take(name);
                if (known)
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
