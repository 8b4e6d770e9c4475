#pragma once

#include "shell/ShellGlobals.h"
#include "views/common/PaneKeys.h"
#include "views/common/ShellViewTypes.h"
#include "views/link/ZibShellLink.h"

#include <QMenu>
#include <QPoint>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QKeyEvent;
class QMenu;
class QMimeData;
class QWidget;
class TShellScout;
namespace model {
class FolderListingCache;
}

namespace platform {
class DropTarget;
class ViewMessageEvent;
struct VerbOutcome;
}

// What the list and the tree share as panes of one link: their place in
// the link (joined and left once, here) and the switch over the link's
// messages. A pane derives from its control and from this, and answers
// each message with its own population.
class TZibShellPane {
public:
    TZibShellPane(const TZibShellPane&) = delete;
    TZibShellPane& operator=(const TZibShellPane&) = delete;

    TZibShellLink* ShellLink() const { return FShellLink; }
    // Leaves the link it was in and joins Value (nullptr: none).
    void SetShellLink(TZibShellLink* Value);

    // The engine's name filter ("*", "*.txt"); a new one is shown at once.
    QString Filter() const { return GetFilter(); }
    QString GetFilter() const;
    void SetFilter(const QString& Value);
    // Which objects are shown (IsObjectVisible) and whether the engine shows
    // its error messages; a change is shown at once.
    TZibShellShowOptions ShowOptions() const { return FShowOptions; }
    void SetShowOptions(TZibShellShowOptions Value);
    // Only objects of the file system are shown; a change is shown at once.
    bool FileSystemOnly() const;
    void SetFileSystemOnly(bool Value);
    // The component's name and version ("TZibShellList V3.11"); a form
    // once wrote it, which changes nothing.
    QString Version() const;
    void SetVersion(const QString&) { }

    // The program's own items merged into the engine's context menu (not
    // owned; forgotten when the menu is destroyed).
    QMenu* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(QMenu* Value) { FPopupMenu = Value; }
    // The engine's event: asked before a verb of its menu runs; Execute false vetoes it.
    std::function<void(const QString&, bool&)> GetOnContextMenuSelect() const;
    void SetOnContextMenuSelect(std::function<void(const QString&, bool&)> Value);

    // Told of every file operation the pane carried out or saw dropped.
    TOnOperation OnOperation;
    // Reports a file operation through OnOperation (when Files holds
    // entries); a pane adds what its own items need.
    virtual void DoOperation(TZibShellOperations Operations, const QStringList& Files, const QString& Destination);
    // Reports what a paste says it did (Outcome) as a paste into
    // Destination (views/common/PasteReport); nothing when it changed nothing.
    virtual void ReportPaste(const platform::VerbOutcome& Outcome, const QString& Destination);

    // Why the file command Verb ("cut", "copy", "paste", "delete",
    // "rename") cannot apply to the pane's selection now, as the sentence
    // the visitor reads (views/common/CommandRefusal.h); empty when it can,
    // for any other verb and while a command of the pane runs (looking
    // would move the engine's object under the running verb). The window
    // disables its buttons by it; the commands show it.
    QString CommandRefusal(const QString& Verb);
    // Shows Refusal, when there is one, in a message box over the pane and
    // returns true: the command is not run. False for an empty Refusal.
    bool TellRefusal(const QString& Verb, const QString& Refusal);
    bool RefuseCommand(const QString& Verb) { return TellRefusal(Verb, CommandRefusal(Verb)); }
    // Runs a verb of the engine's ("default", "copy", "cut", "paste",
    // "delete", "rename", "properties") on the pane's selection, as a
    // command of the pane (RunVerb), and reports what it did; false when it
    // did not run (refused under a running command's dialog, or failed).
    bool InvokeVerb(const QString& Verb);
    // The engine's OnRename: opens the in-place editor of the selection (a
    // file's name offered without its extension, a folder's whole).
    virtual void StartRename() = 0;
    // A command of the pane runs (refreshes wait until it has returned;
    // the window leaves its buttons as they are, and no refusal is looked
    // for: that would move the engine's object under the running verb).
    bool CommandRunning() const { return FCommandLoopLevel >= 0; }

protected:
    explicit TZibShellPane(QWidget& Pane);
    virtual ~TZibShellPane();
    // The pane's engine: its folder is what the pane shows.
    virtual TShellScout& PaneEngine() const = 0;
    // Where the pane takes the listings of the folders it shows from: its
    // link's, shared with the other panes; its own while it has no link.
    model::FolderListingCache& Listings();
    // InvokeVerb's work, the command scope held.
    virtual bool RunVerb(const QString& Verb) = 0;
    // CommandRefusal's answer for a file command, while no command runs.
    virtual QString SelectionRefusal(const QString& Verb) = 0;
    // A command of the visitor's in this pane, held while it runs. Its
    // dialogs (a confirmation, a conflict, the drop menu, a progress window)
    // run event loops of their own; a second command that reaches the pane
    // from inside such a loop is refused — it would act on items the first
    // is still changing. A command called directly by the one running (a
    // paste the verb hands to the folder) is part of it and goes ahead.
    class CommandScope {
    public:
        enum class TStart { Now, Later };
        // Later: only decides whether the command may run; Begin() holds the pane.
        explicit CommandScope(TZibShellPane& Pane, TStart Start = TStart::Now);
        ~CommandScope();
        CommandScope(const CommandScope&) = delete;
        CommandScope& operator=(const CommandScope&) = delete;
        // False: refused, the command must do nothing.
        explicit operator bool() const { return FAccepted; }
        void Begin();

    private:
        TZibShellPane& FPane;
        int FLevel = 0;
        bool FAccepted = false;
        bool FOutermost = false;
    };

    // A context menu of the pane's engine. The menu is not yet a command:
    // the window's own items in it run commands of the pane from inside
    // the menu's loop. The verb chosen among the engine's is one, held
    // from the moment it starts (through the engine's OnContextMenuSelect,
    // which goes on deciding as before).
    class MenuCommandScope {
    public:
        // Verb, the verb the menu will have run, starts out empty.
        MenuCommandScope(TZibShellPane& Pane, QString& Verb);
        ~MenuCommandScope();
        MenuCommandScope(const MenuCommandScope&) = delete;
        MenuCommandScope& operator=(const MenuCommandScope&) = delete;
        explicit operator bool() const { return static_cast<bool>(FCommand); }

    private:
        CommandScope FCommand;
        TShellScout& FEngine;
        std::function<void(const QString&, bool&)> FSaved;
    };

    // Tells OnOperation of an operation (when Files holds entries).
    void ReportOperation(TZibShellOperations Operations, const QStringList& Files, const QString& Destination);
    // The steps every drop on a pane takes: nothing is done when the pane
    // is read-only, when no target takes the drop there (Target null) or
    // under a running command's dialog; else Target does the drop, and what
    // its file operation did (Outcome) is reported as a drop into
    // Destination (views/common/PasteReport). Effect goes out as what was done.
    platform::HRESULT DropOn(platform::DropTarget* Target, const QMimeData* Data, unsigned KeyState, QPoint Point,
                             unsigned& Effect, bool ReadOnly, const QString& Destination,
                             platform::VerbOutcome& Outcome);
    // Points the engine's OnRename (its "rename" verb) at StartRename, or at
    // nothing when renaming is not Allowed (a read-only pane, the top-level node).
    void AllowEngineRename(bool Allowed);
    // Commits an in-place edit of the engine's current object: renames it
    // to Text (never over another object; the change registry hears of it),
    // and Text becomes the name the namespace reports — the old one when
    // the name is refused, whose reason is shown (`TellLater`: once the
    // editor has closed, since a dialog inside the editor's commit lets the
    // view delete the editor under it). True when renamed.
    bool RenameCurrentObject(QString& Text, bool TellLater);
    // Shows the engine's context menu of its current objects merged with
    // PopupMenu at Point (screen; the engine's items first when the
    // options ask for it, none that change files in a read-only pane);
    // Verb receives the verb that ran, empty for none.
    void ShowEngineMenu(QPoint Point, QString& Verb, bool ReadOnly, TZibShellShowOptions Options);
    // Drags the objects at Paths (other programs are offered a copy only
    // under a root; drops in this program may move) and reports what the
    // drop did as [sopDrag] with the effect.
    void DragAndReport(const QList<QByteArray>& Paths, unsigned Allowed);
    // What else a pane does when ShowOptions changes, before it shows its objects afresh.
    virtual void ShowOptionsChanged() { }
    // A click on a check box: unticks Absolute when it is Checked, else
    // ticks it and then the folder it completes (as high as folders become
    // complete), in the link's selection list.
    void ToggleSelectionCheck(PCItemIDList Absolute, bool Checked);
    // Runs the command of a key press (PaneKeys) with the pane's own
    // commands in Keys; true when the key is consumed. A key arriving under
    // a running command's dialog is swallowed: each command the keys start
    // holds the pane itself (a menu key's menu is not one).
    bool RunPaneKey(const QKeyEvent& Event, const PaneKeys& Keys);
    // Leaves the link; a pane calls it first thing in its destructor, so
    // that nothing it does while going reaches the link.
    void LeaveShellLink();

    // The link's messages: SETFOLDER (another pane chose Folder), SELECTALL,
    // REFRESH (read everything again), CHANGED (another pane changed files),
    // GOUP (its answer is always "handled").
    virtual void LinkSetFolder(PCItemIDList Folder) = 0;
    virtual void LinkSelectAll() { }
    virtual void LinkRefresh() = 0;
    virtual void LinkViewsChanged() = 0;
    virtual void LinkGoUp() = 0;
    // Runs the message's answer; false for a message that is not the link's.
    // While a command of this pane runs, the answer waits until it has
    // returned: another pane's folder, a refresh or a step up must not
    // change the items under a confirmation or a conflict.
    bool DispatchViewMessage(platform::ViewMessageEvent& Message);

    QPointer<TZibShellLink> FShellLink;
    QPointer<QMenu> FPopupMenu;
    TZibShellShowOptions FShowOptions = 0;

private:
    std::unique_ptr<model::FolderListingCache> FOwnListings;
    struct DeferredMessage {
        unsigned Message;
        IdListPtr Folder; // SETFOLDER's list, copied: the sender's is gone by then
    };
    void AnswerViewMessage(unsigned Message, PCItemIDList Folder);
    void AnswerDeferredMessages();

    QWidget& FPane;
    std::vector<DeferredMessage> FDeferredMessages;
    int FCommandLoopLevel = -1; // the event-loop depth the running command started at; -1: none runs
};
