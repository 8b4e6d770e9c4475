#pragma once

#include "shell/ShellGlobals.h"
#include "platform/verbs/VerbOutcome.h"

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class QAction;
class QMenu;
class QWidget;

namespace platform {
class ContextMenu;
}

// The engine's only exception; raised by SetFolder, SetFolderIDList and SetObjectName.
class EShellScoutError : public std::runtime_error {
public:
    explicit EShellScoutError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString& Message() const { return m_message; }

private:
    QString m_message;
};

// The wildcard test of the name filter: '*' any run of characters, '?' one
// character, ASCII letters compared without regard to case.
bool MatchesMask(const QString& Name, const QString& Mask);

// How a column's text is aligned.
enum TAlignment { taLeftJustify, taRightJustify, taCenter };

// The columns shown when a folder offers no details of its own.
struct TDefaultColumn {
    const char* Caption;
    TAlignment Alignment;
    int Width; // pixels
};
extern const TDefaultColumn DefaultColumns[4];

// A file time as the user's locale writes it: short date, a blank, short
// time. Empty for a time whose high half is 0 and for times outside 1980 to 2107.
void FileTimeToText(const platform::FILETIME& FileTime, QString& S);

// The icon index of the temporary folder, looked up once per process; the
// list view shows it on its parent-folder item.
int GetTempFolderIconIndex();

// What GetIconIndex (GetOpenIconIndex when Open) and GetOverlayIndex answer
// for Item of Folder, asked of the folder itself: views fill an item when
// it is first drawn without moving their engine's current object.
int ItemIconIndex(const platform::ShellFolder& Folder, PCItemIDList Item, bool Open);
int ItemOverlayIndex(const platform::ShellFolder& Folder, PCItemIDList Item);
// What GetDetailsText(Column, false) answers for Item of Folder: the
// folder's own column, or for a folder without columns the name, size,
// type and modification time. FindData, when given, keeps the item's find
// data between calls (empty file name: not fetched yet).
QString ItemDetailsText(const platform::ShellFolder& Folder, PCItemIDList Item, int Column,
                        platform::FindData* FindData = nullptr);
// Whether Item of Folder is a hidden object (drawn ghosted).
bool ItemIsHidden(const platform::ShellFolder& Folder, PCItemIDList Item);
// The drag effects (DROPEFFECT_*) every one of Items of Folder allows:
// copying, moving, linking; all three when the folder cannot say.
unsigned ItemsDragEffects(const platform::ShellFolder& Folder, const std::vector<const platform::IdList*>& Items);

// Whether Verb names the verb Name ("delete", "paste", …); verbs are
// compared without regard to case.
bool IsVerb(const QString& Verb, const char* Name);

// The non-visual engine object: stands at one folder of the namespace and
// at most one current object inside it; every question about an object is
// asked of the current object. Bound to Computer from construction on.
// One engine object belongs to one thread.
class TShellScout : public QObject {
    Q_OBJECT
public:
    explicit TShellScout(QObject* AOwner = nullptr);
    ~TShellScout() override;

    // Marks the object as read from a form (its owner's window then shows the namespace's prompts).
    void Loaded();

    // ---- Binding
    const QString& Folder() const { return FFolder; }
    void SetFolder(const QString& Path);
    void SetFolderIDList(PCItemIDList Pidl);
    bool SetSpecialFolder(TZibShellFolder Value);
    IdListPtr GetFolderIDList() const;
    TZibShellFolder GetFolderSpecialFolder() const;

    // ---- Navigation
    bool GoUp();
    void SetAbsoluteIDList(PCItemIDList Pidl);
    bool EnterFolder();

    // ---- The current object
    void SetObjectIDList(PCItemIDList Pidl);
    IdListPtr GetObjectIDList() const;
    // The current object's relative list itself, shared (no copy): what a
    // view keeps for an object of a folder's listing.
    IdListPtr ShareObjectIDList() const;
    // Owned by the engine; valid until the object or the folder changes.
    PCItemIDList GetAbsoluteObjectIDList();
    TZibShellFolder GetObjectSpecialFolder();
    QString ObjectName() { return GetObjectName(); }
    QString GetObjectName();
    void SetObjectName(const QString& Name);
    QString GetNetResourceName() const;

    // ---- Enumeration and filter
    bool NextObject();
    // Makes Item (one object of the folder bound, as its listing holds it)
    // the current object, as NextObject would have reached it; false when
    // FileSystemOnly or the filter leave it out, as NextObject would skip it.
    bool TakeListedObject(PCItemIDList Item);
    bool MatchesFilter();
    QString GetFilter() const;
    void SetFilter(const QString& Value);
    QString Filter() const { return GetFilter(); }
    bool FileSystemOnly() const { return FFileSystemOnly; }
    void SetFileSystemOnly(bool Value) { FFileSystemOnly = Value; }

    // ---- Questions about the current object
    unsigned GetAttributes(unsigned Mask);
    bool IsFolder();
    bool HasSubFolders();
    bool IsHidden();
    bool IsLink();
    bool CanRename();
    QString GetDisplayName();
    QString GetDesktopName();
    // The folder a shortcut leads to (with its '/'), or empty for anything
    // else: not a shortcut, a shortcut to a file, a dangling shortcut.
    QString GetLinkedFolder();
    // Renames the current object; NewName comes back as the object's
    // display name afterwards (the old one when the rename was refused).
    // The change is announced to the change registry. A refused rename
    // leaves RenameError saying why, in Russian (empty after a success).
    void RenameObject(QString& NewName);
    // Takes back the window's last operation (Ctrl+Z), or says why it cannot.
    bool UndoLastOperation();
    const QString& RenameError() const { return FRenameError; }

    // ---- Icons: indexes into the system image list (TZibSystemImageList)
    int GetIconIndex();
    int GetOpenIconIndex();
    int GetDesktopIconIndex();
    // -1 none, 0 shared, 1 shortcut.
    int GetOverlayIndex();

    // ---- Details
    bool HasDetails();
    QString GetDetailsText(int Column, bool Header);
    TAlignment GetColumnInfo(int Column, int& Width);

    // ---- Thumbnail of the current object, at most Width x Height (64 x 64
    // when either is not positive), aspect ratio kept; null when there is
    // none. Safe on a worker thread's own engine object.
    QImage ExtractThumbnail(int Width, int Height);

    // ---- Verbs and context menus
    // At most this many names in MultiObjects: a verb on more is refused.
    static constexpr int MaxMultiObjects = 60000;
    // Runs Verb ("default" or empty: the object's default command) on the
    // current object or the MultiObjects; true when it ran and succeeded.
    bool ExecuteVerb(const QString& Verb);
    // Shows the commands of the current object or the MultiObjects merged
    // with PopupMenu's items at Point (screen) and runs the choice. Verb
    // receives the command that ran, empty when none did.
    void ShowContextMenu(QPoint Point, QMenu* PopupMenu, QString& Verb);
    // What the last verb run by ExecuteVerb or chosen in ShowContextMenu
    // did: its code and, for a file operation, the typed request and result.
    const platform::VerbOutcome& LastOutcome() const { return FLastOutcome; }
    // The relative lists of the MultiObjects names, in order; raises
    // EShellScoutError for a name the folder does not hold.
    std::vector<IdListPtr> GetMultiObjectIDLists();
    // A new action without owner that copies Item's looks and state, and
    // whose triggering triggers Item.
    static std::unique_ptr<QAction> CloneMenuItem(QAction* Item);
    // A command of the shown context menu is highlighted: its help text, or
    // an own item's long hint, becomes the application's hint.
    static void ForwardMenuMessage(TShellScout* Engine, QAction* Highlighted);

    using TOnContextMenuSelectEvent = std::function<void(const QString& Command, bool& Execute)>;
    using TOnRename = std::function<void(TShellScout* Sender)>;
    TOnContextMenuSelectEvent OnContextMenuSelect;
    TOnRename OnRename;
    // Whether a verb chosen in the context menu runs when no
    // OnContextMenuSelect decides: a read-only engine does not delete, cut or paste.
    bool RunsChosenVerb(const QString& Verb) const;

    // ---- Properties
    QStringList& MultiObjects() { return FMultiObjects; }
    bool ShowErrorMessages() const { return FShowErrorMessages; }
    void SetShowErrorMessages(bool Value) { FShowErrorMessages = Value; }
    bool ShowContextMenuOnTop() const { return FShowContextMenuOnTop; }
    void SetShowContextMenuOnTop(bool Value) { FShowContextMenuOnTop = Value; }
    QString Version() const { return GetVersion(); }
    QString GetVersion() const;
    void SetVersion(const QString&) {}

    // The folder's interface (the views order items through its compareIds).
    platform::ShellFolder* ShellFolder() const { return FShellFolder.get(); }
    // The same, shared, for objects that outlive the engine's binding (drop targets).
    const std::shared_ptr<platform::ShellFolder>& SharedFolder() const { return FShellFolder; }
    // The window the namespace may use for its own prompts; null for none.
    QWidget* GetOwnerWindow() const;
    // What verbs and drop targets of the program's panes work with: the
    // engine's environment, dialogs owned by `owner`, the program's own
    // changes announced to the change registry.
    static platform::VerbEnvironment VerbEnvironmentFor(QWidget* owner);

    bool ReadOnly = false;

private:
    // FileSystemOnly and the filter, for the current object.
    bool PassesFilters();
    void takeObject(IdListPtr object);
    bool refuseTooManyObjects();
    int iconIndexOf(platform::SHGFIF flags);

    QString FFolder;
    IdListPtr FFolderIDList;
    std::shared_ptr<platform::ShellFolder> FShellFolder;
    IdListPtr FObjectIDList;
    IdListPtr FAbsoluteIDList;
    std::unique_ptr<platform::IdEnumerator> FEnumList;
    bool FFileSystemOnly = false;
    QStringList FMultiObjects;
    QStringList FFilterMasks;
    bool FLoaded = false;
    int FHasSubFolders = -1;
    platform::FindData FFindData; // the current object's, fetched once (valid while its file name is not empty)
    const platform::ShellColumns* FShellFolder2 = nullptr; // the folder's details; lives with FShellFolder
    bool FNoDetails = false;
    bool FShowErrorMessages = true;
    bool FShowContextMenuOnTop = false;
    QString FRenameError;
    platform::VerbOutcome FLastOutcome;
    platform::ContextMenu* FContextMenu2 = nullptr; // while a context menu is shown
    QMenu* FMergedMenu = nullptr;                   // while a context menu is shown
};
