#pragma once

#include "platform/fileops/ChangeEvents.h"
#include "platform/fileops/RootPin.h"
#include "platform/launch/DocumentApps.h"
#include "platform/launch/OpenPath.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace platform {

class FileSystem;
class RootHandle;
class UndoJournal;

// What an object of a verb is, as the verbs need to know it.
struct VerbObject {
    enum class Kind {
        File,       // a file, a folder, a shortcut (symbolic link) or a desktop entry
        TrashItem,  // an item in the Trash (path: its copy in the trash's files/)
        Trash,      // the Trash itself
        Place,      // the home folder, a volume, a network mount: a folder with a path
        Virtual,    // Computer, Network: no path
    };
    Kind kind = Kind::File;
    QByteArray path;       // raw bytes; empty for Trash and Virtual
    QString displayName;
    QString typeName;      // empty: not looked up (the properties window finds it)
    QString location;      // the folder that holds it, as shown (the original folder of a trashed item)
    QString deletionDate;  // trashed items
    bool isFolder = false; // a real folder (never a shortcut)
    bool isLink = false;
    bool isVolume = false;
};

// Where verbs reach the world outside the namespace. The defaults are the
// real desktop; tests replace the parts they watch.
struct VerbEnvironment {
    QPointer<QWidget> owner;          // parent of dialogs and messages; null: none
    ChangeSink changes;               // the program's own changes, for the change registry
    std::shared_ptr<FileSystem> fileSystem; // file operations' system calls (tests)
    QByteArray homeTrash;             // the home Trash (tests); empty: $XDG_DATA_HOME/Trash
    int progressDelayMs = 500;
    // The administrator's root folder, resolved; empty: no restriction.
    // With a root, pasted and dropped objects must lie below it: nothing is
    // brought in, moved or deleted outside it through the clipboard or a drop.
    QByteArray allowedRoot;
    // The root folder as found at start: while the folder at its path is
    // not that one (renamed, removed, unmounted, swapped for a link), no
    // verb runs and no drop is taken.
    RootPin rootPin;
    // The root folder held open since it was pinned: the file operations
    // reach every path beneath it (null without a root).
    std::shared_ptr<const RootHandle> rootHandle;
    // What the window's operations did, newest last, so that a mistake can
    // be taken back (UndoCommand); null: nothing is noted.
    std::shared_ptr<UndoJournal> undo;

    // The applications documents may open with (DocumentApps= of the
    // configuration); by default any, the desktop's default for each type.
    // With a root they come from the system's folders only.
    DocumentApps documentApps;
    // AllowVisitorPrograms=1: with a root, programs and launchers start
    // even where the visitor could have written them (by default they do
    // not; see ProgramTrust).
    bool allowVisitorPrograms = false;

    // Opens a file the way the desktop does; false (with a message, or an
    // empty message when nothing should be said) when it could not. Empty:
    // openPath with openRules(): programs and launchers start (with a root
    // only those the visitor could not have written), documents go to
    // their default application among `documentApps`.
    std::function<bool(const QByteArray& path, QString& message)> open;
    // Shows the properties of the objects (one dialog per call); empty:
    // the properties window.
    std::function<void(QWidget* owner, const QList<VerbObject>& objects)> properties;

    // The rules openPath follows here: the root, its pinned file system,
    // documentApps and allowVisitorPrograms.
    OpenRules openRules() const
    {
        OpenRules rules;
        rules.documentApps = documentApps;
        rules.root = allowedRoot;
        if (rootPin.found())
            rules.rootDevice = rootPin.device();
        rules.allowVisitorPrograms = allowVisitorPrograms;
        return rules;
    }
};

} // namespace platform
