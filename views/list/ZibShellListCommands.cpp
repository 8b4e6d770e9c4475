// The list's commands: verbs on the selection or the folder shown, a new
// folder, the keys, opening items, in-place renaming and context menus.
// The list never touches a file itself: the engine's verbs do.
#include "views/list/ZibShellList.h"

#include "platform/core/MessageBox.h"
#include "platform/fileops/FileOperationEngine.h"
#include "platform/core/PopupMenu.h"
#include "platform/core/WaitCursor.h"
#include "platform/fileops/FileNames.h"
#include "platform/fileops/UndoJournal.h"
#include "platform/paths/UniqueFd.h"
#include "platform/verbs/RootEdge.h"
#include "shell/PathHelpers.h"
#include "shell/ShellGlobals.h"
#include "shell/ShellChangeNotify.h"
#include "shell/ShellScout.h"
#include "views/common/CommandRefusal.h"
#include "views/common/ControlScopes.h"
#include "views/common/PasteReport.h"

#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>

using platform::ListItem;

namespace {

const QString kNewFolderName = QStringLiteral("Новая папка");

// The items a cut took are ghosted until they go.
void MarkCut(const std::vector<ListItem*>& Items)
{
    for (ListItem* item : Items)
        item->setCut(true);
}

// Whether a click at Pos hits Item's check box: the state image lies left
// of the icon, at the icon's lower edge.
bool ClickHitsCheck(const TZibShellList& List, const ListItem& Item, QPoint Pos)
{
    const QRect icon = List.itemRect(Item, platform::ItemRect::Icon);
    const int stateHeight = List.stateImages() ? List.stateImages()->iconSize().height() : 0;
    return Pos.x() < icon.left() && Pos.y() >= icon.bottom() + 1 - stateHeight;
}

} // namespace

// ---- Verbs -------------------------------------------------------------------

void TZibShellList::ShowEnteredFolder(bool LinkFirst)
{
    if (LinkFirst)
        TellLinkFolderChanged();
    Populate();
    if (!LinkFirst)
        TellLinkFolderChanged();
}

bool TZibShellList::RunVerb(const QString& Verb)
{
    const int selectedItems = selectedCount();
    ListItem* first = selected();
    const TZibShellListItem* firstRecord = first ? TZibShellListItem::Of(*first) : nullptr;
    const bool paste = IsVerb(Verb, "paste");
    if (paste) {
        // A paste goes into the one folder selected; otherwise into the
        // folder shown, as Ctrl+V does.
        bool intoSelected = selectedItems == 1 && firstRecord && !firstRecord->IsParentItem;
        if (intoSelected) {
            FBrowser->SetObjectIDList(firstRecord->RelativeIDList.get());
            intoSelected = FBrowser->IsFolder();
        }
        if (!intoSelected)
            return InvokeFolderVerb(Verb);
    }
    if (selectedItems == 0 || !firstRecord)
        return false;
    if (selectedItems == 1 && firstRecord->IsParentItem) {
        if (IsVerb(Verb, "default"))
            GoUp();
        return true;
    }
    AllowEngineRename(!isReadOnly());

    // What a deletion's report names: the objects deleted.
    QStringList deleted;
    if (IsVerb(Verb, "delete")) {
        for (const QString& name : GetSelectedNames())
            deleted.append(Path() + name);
    }

    bool ok = false;
    if (selectedItems == 1) {
        FBrowser->SetObjectIDList(firstRecord->RelativeIDList.get());
        if (!IsVerb(Verb, "default") && !IsVerb(Verb, "open")) {
            ok = FBrowser->ExecuteVerb(Verb);
        } else {
            const QString target = FBrowser->GetLinkedFolder();
            if (FBrowser->IsFolder()) {
                if (!BindInsideRoot([&] { FBrowser->EnterFolder(); }))
                    return false;
                ShowEnteredFolder(true);
                return true;
            }
            if (!target.isEmpty() && FolderExists(target)) {
                // A shortcut's folder is entered where it really is, and
                // only when that lies inside the administrator's root.
                const platform::VerbEnvironment environment = TShellScout::VerbEnvironmentFor(this);
                if (platform::leadsOutsideRoot(environment, QFile::encodeName(target))) {
                    platform::MessageBox::error(this, QStringLiteral("Открытие"),
                                                platform::leadsOutsideRootMessage(first->caption()));
                    return false;
                }
                if (!BindInsideRoot([&] { FBrowser->SetFolder(target); }))
                    return false;
                ShowEnteredFolder(false);
                return true;
            }
            ok = FBrowser->ExecuteVerb(Verb);
        }
    } else {
        SelectionToMultiObjects();
        ok = FBrowser->ExecuteVerb(Verb);
    }

    if (ok && IsVerb(Verb, "delete")) {
        DoOperation(Operation(sopDelete) | Operation(sopRemove), deleted, QString());
        AwaitOwnChanges(FBrowser->LastOutcome());
    }
    if (ok && paste)
        ReportPaste(FBrowser->LastOutcome(), Path());
    if (ok && IsVerb(Verb, "cut"))
        MarkCut(this->selectedItems());
    return ok;
}

bool TZibShellList::InvokeFolderVerb(const QString& Verb)
{
    const CommandScope command(*this);
    if (!command)
        return false;
    bool ok = false;
    platform::VerbOutcome outcome;
    {
        // The folder shown, as an object of its parent.
        TShellScout folder(this);
        folder.Loaded();
        const IdListPtr folderList = GetFolderIDList();
        try {
            folder.SetFolderIDList(folderList.get());
            folder.GoUp();
            ok = folder.ExecuteVerb(Verb);
            outcome = folder.LastOutcome();
        } catch (const EShellScoutError&) {
            ok = false;
        }
    }
    if (ok && IsVerb(Verb, "paste"))
        ReportPaste(outcome, Path());
    AwaitOwnChanges(outcome);
    return ok;
}

// ---- Why a command cannot apply ------------------------------------------------------

QString TZibShellList::SelectionRefusal(const QString& Verb)
{
    if (IsVerb(Verb, "paste"))
        return PasteRefusal(true);
    // The objects selected; the item that goes up a level is none.
    ListItem* first = nullptr;
    const TZibShellListItem* firstRecord = nullptr;
    int objects = 0;
    for (ListItem* item : selectedItems()) {
        const TZibShellListItem* record = TZibShellListItem::Of(*item);
        if (!record || record->IsParentItem)
            continue;
        if (!first) {
            first = item;
            firstRecord = record;
        }
        ++objects;
    }
    if (!first)
        return panes::NothingSelected(Verb);
    const QString what = panes::SelectionName(first->caption(), objects);
    if (isReadOnly() && !IsVerb(Verb, "copy"))
        return panes::CannotApply(Verb, what, panes::ViewOnlyPaneReason());
    // The objects of one folder share its permissions: the first speaks for all.
    try {
        FBrowser->SetObjectIDList(firstRecord->RelativeIDList.get());
    } catch (const EShellScoutError&) {
        return {}; // gone meanwhile: the verb itself finds out
    }
    return panes::ObjectRefusal(*FBrowser, Verb, what);
}

QString TZibShellList::FolderPasteRefusal()
{
    return PasteRefusal(false);
}

QString TZibShellList::PasteRefusal(bool IntoSelected)
{
    if (CommandRunning())
        return {};
    if (isReadOnly())
        return panes::CannotApply(QStringLiteral("paste"), QStringLiteral("сюда"), panes::ViewOnlyPaneReason());
    if (QString nothing = panes::NothingToPaste(); !nothing.isEmpty())
        return nothing;
    if (IntoSelected && selectedCount() == 1) {
        ListItem* first = selected();
        const TZibShellListItem* record = first ? TZibShellListItem::Of(*first) : nullptr;
        if (record && !record->IsParentItem) {
            try {
                FBrowser->SetObjectIDList(record->RelativeIDList.get());
                if (FBrowser->IsFolder())
                    return panes::PasteTargetRefusal(FBrowser->GetAttributes(panes::TargetAttributesMask()),
                                                     first->caption());
            } catch (const EShellScoutError&) {
                return {};
            }
        }
    }
    QString name;
    const unsigned attributes = ShownFolderAttributes(name);
    if (Path().isEmpty())
        return panes::PasteTargetRefusal(0, name); // Computer, the Trash: no folder of files
    return attributes ? panes::PasteTargetRefusal(attributes, name) : QString();
}

QString TZibShellList::NewFolderRefusal()
{
    QString name;
    const unsigned attributes = ShownFolderAttributes(name);
    if (Path().isEmpty())
        return panes::NewFolderRefusal(0, name); // Computer, the Trash: no folder of files
    return attributes ? panes::NewFolderRefusal(attributes, name) : QString();
}

unsigned TZibShellList::ShownFolderAttributes(QString& Name)
{
    TShellScout folder(this);
    folder.Loaded();
    const IdListPtr folderList = GetFolderIDList();
    try {
        folder.SetFolderIDList(folderList.get());
        if (!folder.GoUp())
            return 0;
        Name = folder.GetDisplayName();
        return folder.GetAttributes(panes::TargetAttributesMask());
    } catch (const EShellScoutError&) {
        return 0;
    }
}

// ---- New folder ----------------------------------------------------------------

bool TZibShellList::CreateNewFolder(const QString& Name, bool EditAfter)
{
    const CommandScope command(*this);
    if (!command)
        return false;
    const QString name = Name.isEmpty() ? kNewFolderName : Name;
    const QString folder = Path();
    // A folder without a path (Computer, the Trash, Network) holds no new folders.
    if (folder.isEmpty())
        return false;
    const QByteArray bytes = QFile::encodeName(name);
    // Never a name that would reach outside the folder or hold a line break;
    // the visitor is told why.
    if (QString reason = platform::filenames::invalidNameReason(bytes); !reason.isEmpty()) {
        if (reason.endsWith(u'.'))
            reason.chop(1); // a clause of the message, which ends in its own period
        platform::MessageBox::error(this, QStringLiteral("Новая папка"),
                                    QStringLiteral("Не удалось создать папку «%1»: %2.")
                                        .arg(platform::filenames::withControlPictures(name), reason));
        return false;
    }
    if (!TShellScout::VerbEnvironmentFor(this).rootPin.holds())
        return false; // another folder may stand at the root's path now
    const QByteArray target = QFile::encodeName(folder) + bytes;
    // Made inside the folder opened beneath the root, never where a link
    // put in its place meanwhile leads.
    const platform::UniqueFd place(ShellSpace() ? ShellSpace()->openFolder(QFile::encodeName(folder), O_PATH) : -1);
    const bool ok = place && ::mkdirat(place.get(), bytes.constData(), 0777) == 0;
    // A folder of that name already there is the one edited below; any
    // other failure is told, or the command would seem to do nothing.
    if (const int error = errno; !ok && error != EEXIST) {
        platform::MessageBox::error(this, QStringLiteral("Новая папка"),
                                    QStringLiteral("Не удалось создать папку «%1»: %2.")
                                        .arg(platform::filenames::withControlPictures(name), platform::describeError(error)));
        return false;
    }
    SHChangeNotifyRawPaths(platform::SHCNE_MKDIR, target);
    if (const auto undo = TShellScout::VerbEnvironmentFor(this).undo; ok && undo)
        undo->recordNewFolder(target); // Ctrl+Z removes it while it is empty
    if (!EditAfter)
        return ok;
    RefreshItems();
    for (int i = 0; i < count(); ++i) {
        ListItem& candidate = *item(i);
        const TZibShellListItem* record = TZibShellListItem::Of(candidate);
        if (!record || record->IsParentItem || candidate.caption() != name) // case-sensitive, as the file system
            continue;
        clearSelection();
        candidate.setSelected(true);
        candidate.setFocused(true);
        scrollToItem(candidate);
        editCaption(candidate);
        break;
    }
    return ok;
}

// ---- Selected names ------------------------------------------------------------


const QStringList& TZibShellList::GetSelectedNames()
{
    if (FSelectedNamesFilled)
        return FSelectedNames;
    FSelectedNames.clear();
    for (ListItem* item : selectedItems()) {
        const TZibShellListItem* record = TZibShellListItem::Of(*item);
        if (!record || record->IsParentItem)
            continue;
        FBrowser->SetObjectIDList(record->RelativeIDList.get());
        const QString name = FBrowser->ObjectName();
        FSelectedNames.append(name.isEmpty() ? FBrowser->GetDisplayName() : name);
    }
    FSelectedNamesFilled = true;
    return FSelectedNames;
}

void TZibShellList::SetSelectedNames(const QStringList& Names)
{
    FSelectedNames = Names;
    FSelectedNamesFilled = true;
    SelectedNamesChange();
}

void TZibShellList::SelectedNamesChange()
{
    if (FUpdatingSelection)
        return;
    const panes::FlagScope updating(FUpdatingSelection, true);
    clearSelection();
    for (const QString& name : std::as_const(FSelectedNames)) {
        FBrowser->SetObjectName(name); // raises for a name the folder does not hold
        const int index = IndexOfIDList(FBrowser->GetObjectIDList());
        if (index < 0)
            continue;
        ListItem& found = *item(index);
        found.setSelected(true);
        found.setFocused(true);
        scrollToItem(found);
        setFocus();
    }
}

bool TZibShellList::SelectionToMultiObjects()
{
    if (selectedCount() == 0)
        return false;
    const QStringList& names = GetSelectedNames();
    FBrowser->MultiObjects().append(names);
    return !names.isEmpty();
}

int TZibShellList::IndexOfIDList(IdListPtr IDList)
{
    platform::ShellFolder* folder = FBrowser->ShellFolder();
    if (!IDList || !folder)
        return -1;
    for (int i = 0; i < count(); ++i) {
        const TZibShellListItem* record = TZibShellListItem::Of(*item(i));
        if (record && record->RelativeIDList && folder->compareIds(0, IDList.get(), record->RelativeIDList.get()) == 0)
            return i;
    }
    return -1;
}

// ---- Renaming --------------------------------------------------------------------

void TZibShellList::StartRename()
{
    if (ListItem* item = selected()) {
        bool folder = false;
        if (const TZibShellListItem* record = TZibShellListItem::Of(*item); record && record->RelativeIDList) {
            FBrowser->SetObjectIDList(record->RelativeIDList.get());
            folder = FBrowser->IsFolder();
        }
        editCaption(*item, folder ? platform::EditSelection::WholeName : platform::EditSelection::BaseName);
    }
}

bool TZibShellList::canEdit(ListItem& Item)
{
    const TZibShellListItem* record = TZibShellListItem::Of(Item);
    if (!platform::ListControl::canEdit(Item) || !record || record->IsParentItem)
        return false;
    FBrowser->SetObjectIDList(record->RelativeIDList.get());
    return FBrowser->CanRename();
}

bool TZibShellList::RenameItem(ListItem& Item, QString& Text)
{
    TZibShellListItem* record = TZibShellListItem::Of(Item);
    if (!record || record->IsParentItem)
        return false;
    FBrowser->SetObjectIDList(record->RelativeIDList.get());
    // The name left as it was renames nothing and reports nothing (its
    // text may stand for bytes that are not UTF-8).
    if (Text == Item.caption())
        return true;
    const QStringList files{Path() + FBrowser->ObjectName()};
    // A refusal is told once the edit has closed, as in the tree: a message
    // box inside the commit would take the focus from an editor that is
    // still closing, and the renamed item would not get it back.
    const bool renamed = RenameCurrentObject(Text, true);
    record->RelativeIDList = FBrowser->GetObjectIDList();
    FSelectedNames.clear();
    FSelectedNamesFilled = false;
    if (ViewStyle() == vsIcon) {
        // The icons are arranged afresh; the edited item is gone with the old
        // ones. The object edited, renamed or not, is selected and has the
        // keyboard focus again, as it had before the edit.
        IdListPtr edited = platform::idlist::share(record->RelativeIDList.get());
        Populate();
        if (const int row = IndexOfIDList(std::move(edited)); row >= 0) {
            ListItem& again = *item(row);
            clearSelection();
            again.setSelected(true);
            again.setFocused(true);
            scrollToItem(again);
        }
    }
    if (renamed) // a refused rename did nothing to report
        DoOperation(Operation(sopRename), files, Text);
    return ViewStyle() != vsIcon;
}

// ---- Keys and the mouse ------------------------------------------------------------

bool TZibShellList::keyDown(QKeyEvent& Event)
{
    if (platform::ListControl::keyDown(Event))
        return true;
    if (isEditing())
        return false;
    PaneKeys keys;
    keys.open = [this] { InvokeVerb(QStringLiteral("default")); };
    keys.selectAll = [this] { selectAll(); };
    // Ctrl+V pastes into the folder shown.
    keys.paste = [this] {
        if (!TellRefusal(QStringLiteral("paste"), FolderPasteRefusal()))
            InvokeFolderVerb(QStringLiteral("paste"));
    };
    keys.menu = [this] {
        contextMenu({}, true);
        return true;
    };
    keys.up = [this] { GoUp(); };
    return RunPaneKey(Event, keys);
}

bool TZibShellList::mouseDown(QMouseEvent& Event)
{
    if (FShellLink && FCheckboxes && Event.button() == Qt::LeftButton
        && Event.type() != QEvent::MouseButtonDblClick) {
        const QPoint pos = Event.position().toPoint();
        const ListItem* hit = itemAt(pos);
        const TZibShellListItem* record = hit ? TZibShellListItem::Of(*hit) : nullptr;
        if (record && !record->IsParentItem && ClickHitsCheck(*this, *hit, pos)) {
            const IdListPtr folder = GetFolderIDList();
            const IdListPtr absolute = ConcatPidls(folder.get(), record->RelativeIDList.get());
            ToggleSelectionCheck(absolute.get(), hit->stateIndex() == cstChecked);
            // New check images everywhere: here, and in the other views.
            RefreshItems();
            if (FShellLink)
                FShellLink->ViewsChanged(this);
        }
    }
    if (platform::ListControl::mouseDown(Event))
        return true;
    if (Event.type() == QEvent::MouseButtonDblClick && Event.button() == Qt::LeftButton) {
        InvokeVerb(QStringLiteral("default"));
        return true;
    }
    return false;
}

// ---- Context menus ---------------------------------------------------------------

void TZibShellList::contextMenu(QPoint Pos, bool FromKeyboard)
{
    ListItem* target = nullptr;
    QPoint point;
    if (FromKeyboard) {
        target = selected();
        point = target ? mapToGlobal(itemRect(*target, platform::ItemRect::SelectBounds).bottomRight())
                       : mapToGlobal(QPoint(1, 1));
        Pos = target ? itemRect(*target, platform::ItemRect::SelectBounds).bottomRight() : QPoint(1, 1);
    } else {
        point = mapToGlobal(Pos);
        target = itemAt(Pos);
    }
    if (target) {
        if (FShellContextMenu) {
            QString verb;
            ShowContextMenu(point, verb);
        } else {
            platform::ListControl::contextMenu(Pos, FromKeyboard);
        }
        return;
    }
    if (FBackgroundPopupMenu)
        platform::PopupMenu::exec(*FBackgroundPopupMenu, point);
    else
        platform::ListControl::contextMenu(Pos, FromKeyboard);
}

void TZibShellList::ShowContextMenu(QPoint ScreenPoint, QString& Verb)
{
    const MenuCommandScope command(*this, Verb);
    if (!command || !SelectionToMultiObjects())
        return;
    AllowEngineRename(!isReadOnly());
    QStringList deleted;
    ListItem* first = selected();
    const TZibShellListItem* firstRecord = first ? TZibShellListItem::Of(*first) : nullptr;
    if (firstRecord && !firstRecord->IsParentItem) {
        for (const QString& name : GetSelectedNames())
            deleted.append(Path() + name);
    }
    const QString firstCaption = first ? first->caption() : QString();
    ShowEngineMenu(ScreenPoint, Verb, isReadOnly(), FShowOptions);

    const platform::VerbOutcome& outcome = FBrowser->LastOutcome();
    if (IsVerb(Verb, "delete") && outcome.changedFiles()) // a delete the visitor called off did nothing
        DoOperation(Operation(sopDelete) | Operation(sopRemove), deleted, QString());
    if (IsVerb(Verb, "paste"))
        ReportPaste(outcome, Path() + firstCaption);
    AwaitOwnChanges(outcome);
    if (IsVerb(Verb, "cut"))
        MarkCut(this->selectedItems());
}
