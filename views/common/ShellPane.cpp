/*
 * Carries out what the list and the tree have in common: joining a link, running commands,
 * reporting file operations and answering the link's messages. The file work itself goes to the
 * engine behind PaneEngine(), and CommandScope guards it. The outermost scope stores its
 * event-loop depth in FCommandLoopLevel; while that is set, commands from deeper loops are refused
 * and link messages are queued in FDeferredMessages. When the scope ends, it posts the call that
 * answers the queue.
 */
#include "views/common/ShellPane.h"

#include "model/FolderListingCache.h"
#include "platform/core/MessageBox.h"
#include "platform/core/WaitCursor.h"
#include "platform/core/ViewMessage.h"
#include "platform/dragdrop/DropTarget.h"
#include "platform/dragdrop/DragSource.h"
#include "platform/verbs/VerbOutcome.h"
#include "shell/ShellScout.h"
#include "views/common/CommandRefusal.h"
#include "views/common/PaneDragDrop.h"
#include "views/common/PasteReport.h"
#include "views/link/ShellViewMessages.h"

#include <QFile>
#include <QThread>
#include <QTimer>

void TZibShellPane::SetShellLink(TZibShellLink* Value)
{
    // Setting the same link again must not remove the view and add it back.
    if (Value == FShellLink)
        return;
    LeaveShellLink();
    FShellLink = Value;
    if (FShellLink)
        FShellLink->AddView(&FPane);
}

QString TZibShellPane::GetFilter() const
{
    return PaneEngine().GetFilter();
}

void TZibShellPane::SetFilter(const QString& Value)
{
    PaneEngine().SetFilter(Value);
    LinkRefresh();
}

void TZibShellPane::SetShowOptions(TZibShellShowOptions Value)
{
    if (Value == FShowOptions)
        return;
    FShowOptions = Value;
    // The engine and the pane's own hook learn of the new options before the refresh, which
    // repopulates the pane under them.
    PaneEngine().SetShowErrorMessages((Value & ShowOption(soShowErrorMessages)) != 0);
    ShowOptionsChanged();
    LinkRefresh();
}

void TZibShellPane::ToggleSelectionCheck(PCItemIDList Absolute, bool Checked)
{
    if (!FShellLink)
        return;
    // Held to the end of the function, so the wait cursor covers the search for completed folders
    // as well.
    const platform::WaitCursor hourglass;
    TZibSelectionList& selection = *FShellLink->SelectionList();
    if (Checked) {
        selection.UncheckIDList(Absolute);
        return;
    }
    selection.CheckIDList(Absolute);
    // The search has to follow the tick above, since it is that tick which may complete a folder.
    // The returned list stays owned here while the selection list reads it.
    const IdListPtr complete = selection.FindFullyCheckedIDList(Absolute);
    selection.CheckIDList(complete.get());
}

bool TZibShellPane::FileSystemOnly() const
{
    return PaneEngine().FileSystemOnly();
}

void TZibShellPane::SetFileSystemOnly(bool Value)
{
    PaneEngine().SetFileSystemOnly(Value);
    LinkRefresh();
}

std::function<void(const QString&, bool&)> TZibShellPane::GetOnContextMenuSelect() const
{
    return PaneEngine().OnContextMenuSelect;
}

void TZibShellPane::SetOnContextMenuSelect(std::function<void(const QString&, bool&)> Value)
{
    PaneEngine().OnContextMenuSelect = std::move(Value);
}

QString TZibShellPane::CommandRefusal(const QString& Verb)
{
    // Empty while a command runs means that nothing was looked up, not that Verb would be
    // accepted: InvokeVerb's own scope still decides that.
    if (!panes::IsFileCommand(Verb) || CommandRunning())
        return {};
    return SelectionRefusal(Verb);
}

bool TZibShellPane::InvokeVerb(const QString& Verb)
{
    // The scope is a named local so that it holds the pane until RunVerb has returned; a refused
    // scope short-circuits and RunVerb is not called.
    const CommandScope command(*this);
    return command && RunVerb(Verb);
}

bool TZibShellPane::TellRefusal(const QString& Verb, const QString& Refusal)
{
    if (Refusal.isEmpty())
        return false;
    platform::MessageBox::error(&FPane, panes::CommandTitle(Verb), Refusal);
    return true;
}

QString TZibShellPane::Version() const
{
    // The class name is read from the control's meta object at run time, so the list and the tree
    // each report their own.
    return QStringLiteral("%1 V3.11").arg(QString::fromLatin1(FPane.metaObject()->className()));
}

void TZibShellPane::ReportPaste(const platform::VerbOutcome& Outcome, const QString& Destination)
{
    TZibShellOperations operations = 0;
    QStringList files;
    if (PasteReport(Outcome, operations, files))
        DoOperation(operations, files, Destination);
}

void TZibShellPane::DoOperation(TZibShellOperations Operations, const QStringList& Files, const QString& Destination)
{
    ReportOperation(Operations, Files, Destination);
}

platform::HRESULT TZibShellPane::DropOn(platform::DropTarget* Target, const QMimeData* Data, unsigned KeyState,
                                        QPoint Point, unsigned& Effect, bool ReadOnly, const QString& Destination,
                                        platform::VerbOutcome& Outcome)
{
    // Reset before any exit, so that after a refused drop the caller does not read the outcome of
    // an earlier one.
    Outcome = {};
    const CommandScope command(*this);
    // A refusal is an ordinary answer, not an error: the source sees success with no effect, and
    // so has nothing to remove on its side.
    if (ReadOnly || !command) {
        Effect = platform::DROPEFFECT_NONE;
        return platform::S_OK;
    }
    if (!Target)
        return platform::E_UNEXPECTED;
    const platform::HRESULT result = Target->drop(Data, KeyState, Point, Effect, &Outcome);
    // What the drop brought or took away reaches the panes with the change
    // registry's refresh; here it is only reported, as the operation says
    // it went: a file skipped in a conflict was not dropped.
    TZibShellOperations operations = 0;
    QStringList files;
    if (platform::SUCCEEDED(result) && DropReport(Outcome, operations, files))
        DoOperation(operations, files, Destination);
    return result;
}

void TZibShellPane::AllowEngineRename(bool Allowed)
{
    // StartRename is virtual, so the engine's event reaches the editor of the pane that derives
    // from this class.
    if (Allowed)
        PaneEngine().OnRename = [this](TShellScout*) { StartRename(); };
    else
        PaneEngine().OnRename = nullptr;
}

bool TZibShellPane::RenameCurrentObject(QString& Text, bool TellLater)
{
    TShellScout& engine = PaneEngine();
    engine.RenameObject(Text); // refused names leave the old one
    const QString error = engine.RenameError();
    if (error.isEmpty())
        return true;
    QWidget* pane = &FPane;
    // The timer fires after this function has returned, so the lambda holds copies of the pointer
    // and the text. With the pane as context object, Qt drops the call if the pane is destroyed
    // first.
    if (TellLater)
        QTimer::singleShot(0, pane, [pane, error] { platform::MessageBox::error(pane, QStringLiteral("Переименование"), error); });
    else
        platform::MessageBox::error(pane, QStringLiteral("Переименование"), error);
    return false;
}

void TZibShellPane::ShowEngineMenu(QPoint Point, QString& Verb, bool ReadOnly, TZibShellShowOptions Options)
{
    TShellScout& engine = PaneEngine();
    // Both settings stay on the engine after the call, so they are written afresh before each menu
    // rather than assumed.
    engine.ReadOnly = ReadOnly;
    engine.SetShowContextMenuOnTop((Options & ShowOption(soShowContextMenuOnTop)) != 0);
    engine.ShowContextMenu(Point, FPopupMenu, Verb);
}

void TZibShellPane::DragAndReport(const QList<QByteArray>& Paths, unsigned Allowed)
{
    // With a root, other programs are offered a copy only (moves stay for drops here).
    const bool confined = !TShellScout::VerbEnvironmentFor(&FPane).allowedRoot.isEmpty();
    const unsigned effect = platform::DragSource::exec(&FPane, Paths, Allowed, platform::DROPEFFECT_MOVE, confined);
    // A drag that was cancelled or refused ends without an effect and is not reported.
    if (effect == platform::DROPEFFECT_NONE)
        return;
    QStringList files;
    for (const QByteArray& path : Paths)
        files.append(QFile::decodeName(path));
    // Unlike a drop, this names all the dragged paths, and the destination is left empty.
    DoOperation(DragDropOperations(sopDrag, effect), files, QString());
}

bool TZibShellPane::RunPaneKey(const QKeyEvent& Event, const PaneKeys& Keys)
{
    // This probe never calls Begin, so it holds nothing and ends with the if statement. Delete
    // pressed while a confirmation is open comes from a deeper loop, and returning true keeps the
    // view from acting on it.
    if (const CommandScope probe(*this, CommandScope::TStart::Later); !probe)
        return true;
    using Command = PaneKeys::Command;
    const Command command = PaneKeys::commandOf(Event);
    // The commands that can fail to apply say why rather than do nothing
    // (a read-only pane says it only shows).
    const auto checked = [this](const QString& Verb) {
        if (!RefuseCommand(Verb))
            InvokeVerb(Verb);
    };
    // The result tells whether the pane supplied the action, not whether the action achieved
    // anything.
    const auto own = [](const std::function<void()>& Action) {
        if (Action)
            Action();
        return static_cast<bool>(Action);
    };
    // Turns false only for an action the pane left unset; a verb that was refused or failed still
    // counts as run.
    bool ran = true;
    bool menuShown = false;
    switch (command) {
    case Command::None: return false;
    case Command::Open: ran = own(Keys.open); break;
    case Command::Properties: InvokeVerb(QStringLiteral("properties")); break;
    case Command::Delete: checked(QStringLiteral("delete")); break;
    case Command::SelectAll: ran = own(Keys.selectAll); break;
    case Command::Copy: checked(QStringLiteral("copy")); break;
    case Command::Cut: checked(QStringLiteral("cut")); break;
    case Command::Paste: ran = own(Keys.paste); break;
    case Command::Undo:
        // Undo goes straight to the engine instead of through InvokeVerb, so it has to hold the
        // pane itself.
        if (const CommandScope undo(*this); undo)
            PaneEngine().UndoLastOperation();
        break;
    case Command::Rename: checked(QStringLiteral("rename")); break;
    case Command::Refresh: {
        // Every folder shown is read from the disk again, once, however
        // many of the link's views show it.
        const model::FolderListingCache::FreshReads once(Listings());
        // Both refreshes must happen while the object above is alive, which is why this case has
        // its own block. Without a link only this pane is read again.
        LinkRefresh();
        if (FShellLink)
            FShellLink->RefreshViews(&FPane);
        break;
    }
    case Command::Menu:
        ran = static_cast<bool>(Keys.menu);
        menuShown = ran && Keys.menu();
        break;
    case Command::Up: ran = own(Keys.up); break;
    }
    if (!ran)
        return false;
    // With consumesPlainKeys false, Ctrl+C returns true but Delete returns false although it ran,
    // so the control still sees the Delete key. Shift+F10 returns true only if a menu appeared.
    return Keys.consumesPlainKeys || PaneKeys::isChord(command) || menuShown;
}

void TZibShellPane::ReportOperation(TZibShellOperations Operations, const QStringList& Files, const QString& Destination)
{
    if (OnOperation && !Files.isEmpty())
        OnOperation(&FPane, Operations, Files, Destination);
}

void TZibShellPane::LeaveShellLink()
{
    // The pointer is a QPointer: a link destroyed earlier already reads as null here, and a second
    // call does nothing.
    if (FShellLink)
        FShellLink->RemoveView(&FPane);
    FShellLink = nullptr;
}

bool TZibShellPane::DispatchViewMessage(platform::ViewMessageEvent& Message)
{
    const unsigned message = Message.message();
    switch (message) {
    case WM_SHELLVIEW_SETFOLDER:
    case WM_SHELLVIEW_SELECTALL:
    case WM_SHELLVIEW_REFRESH:
    case WM_SHELLVIEW_CHANGED:
    case WM_SHELLVIEW_GOUP:
        break;
    default:
        return false; // WM_SHELLVIEW_SELECTITEM among them
    }
    const auto* folder = reinterpret_cast<PCItemIDList>(Message.wParam());
    if (message == WM_SHELLVIEW_GOUP)
        Message.setResult(1); // also when nothing moved: the sender must not go up by itself
    if (!CommandRunning()) {
        AnswerViewMessage(message, folder);
        return true;
    }
    // A folder change without a folder would be ignored when answered, so it is not queued. The
    // list is copied because the sender's pointer need not outlive this call.
    if (message != WM_SHELLVIEW_SETFOLDER || folder)
        FDeferredMessages.push_back({message, CopyPidl(folder)});
    return true;
}

// Shared by immediate and deferred messages, so both get the same treatment.
void TZibShellPane::AnswerViewMessage(unsigned Message, PCItemIDList Folder)
{
    switch (Message) {
    case WM_SHELLVIEW_SETFOLDER:
        if (Folder)
            LinkSetFolder(Folder);
        break;
    case WM_SHELLVIEW_SELECTALL:
        LinkSelectAll();
        break;
    case WM_SHELLVIEW_REFRESH:
        LinkRefresh();
        break;
    case WM_SHELLVIEW_CHANGED:
        LinkViewsChanged();
        break;
    case WM_SHELLVIEW_GOUP:
        LinkGoUp();
        break;
    default:
        break;
    }
}

void TZibShellPane::AnswerDeferredMessages()
{
    // In the order they came; an answer may start a command of its own,
    // which defers what comes after it again.
    std::vector<DeferredMessage> messages;
    // The swap empties the member first: messages deferred while these are being answered go into
    // a fresh queue and do not disturb the vector being walked.
    messages.swap(FDeferredMessages);
    for (std::size_t i = 0; i < messages.size(); ++i) {
        // The posted call can itself be delivered inside the loop of a newer command's dialog.
        // Whatever is unanswered then goes back to the queue, and the end of that command posts
        // another call.
        if (CommandRunning()) {
            for (std::size_t rest = i; rest < messages.size(); ++rest)
                FDeferredMessages.push_back(std::move(messages[rest]));
            return;
        }
        AnswerViewMessage(messages[i].Message, messages[i].Folder.get());
    }
}

TZibShellPane::CommandScope::CommandScope(TZibShellPane& Pane, TStart Start)
    : FPane(Pane)
    , FLevel(QThread::currentThread()->loopLevel())
{
    // Modal dialogs, menus and drags run nested event loops: a command
    // arriving deeper than the running one started came from inside one.
    if (FPane.FCommandLoopLevel >= 0 && FLevel > FPane.FCommandLoopLevel)
        return;
    FAccepted = true;
    if (Start == TStart::Now)
        Begin();
}

void TZibShellPane::CommandScope::Begin()
{
    // A scope nested in a running command is accepted but does not take over the level. Only the
    // scope that set it may clear it, otherwise the pane would be released while the outer command
    // is still working.
    if (!FAccepted || FOutermost || FPane.FCommandLoopLevel >= 0)
        return;
    FOutermost = true;
    FPane.FCommandLoopLevel = FLevel;
}

// The command scope starts as a mere probe, and the engine's handler is wrapped so that the pane
// is held only once a verb is really going to run.
TZibShellPane::MenuCommandScope::MenuCommandScope(TZibShellPane& Pane, QString& Verb)
    : FCommand(Pane, CommandScope::TStart::Later)
    , FEngine(Pane.PaneEngine())
    , FSaved(FEngine.OnContextMenuSelect)
{
    Verb.clear();
    if (!FCommand)
        return;
    // The handler captures this object, so the scope must outlive the menu's run and must not be
    // copied. The decision comes first: a vetoed verb leaves Execute false and the pane free.
    FEngine.OnContextMenuSelect = [this](const QString& Verb, bool& Execute) {
        if (FSaved)
            FSaved(Verb, Execute);
        else
            Execute = FEngine.RunsChosenVerb(Verb);
        if (Execute)
            FCommand.Begin();
    };
}

TZibShellPane::MenuCommandScope::~MenuCommandScope()
{
    // This body runs before the members are destroyed, so the previous handler is back in place
    // before FCommand releases the pane. After a refused start it puts back the same handler.
    FEngine.OnContextMenuSelect = std::move(FSaved);
}

TZibShellPane::CommandScope::~CommandScope()
{
    // Refused scopes, nested ones and those that never began leave the running command's level
    // alone.
    if (!FOutermost)
        return;
    FPane.FCommandLoopLevel = -1;
    if (FPane.FDeferredMessages.empty())
        return;
    // Answered once the command has returned to whoever called it.
    TZibShellPane* pane = &FPane;
    // The control serves as context object, so a pane destroyed before the queued call arrives is
    // not touched. Queuing also lets the command's callers finish with their items before a
    // refresh replaces them.
    QMetaObject::invokeMethod(&FPane.FPane, [pane] { pane->AnswerDeferredMessages(); }, Qt::QueuedConnection);
}

TZibShellPane::TZibShellPane(QWidget& Pane)
    : FPane(Pane)
{
}

// Defined here, where FolderListingCache is a complete type, because the header only declares it
// and the unique_ptr member must be able to delete it.
TZibShellPane::~TZibShellPane() = default;

model::FolderListingCache& TZibShellPane::Listings()
{
    if (FShellLink)
        return FShellLink->Listings();
    // Created on first use, so a pane that always has a link never builds one. Without a current
    // engine the cache gets a null registry.
    if (!FOwnListings) {
        const ShellEngine* engine = ShellEngine::current();
        FOwnListings = std::make_unique<model::FolderListingCache>(engine ? engine->changeRegistry() : nullptr);
    }
    return *FOwnListings;
}
