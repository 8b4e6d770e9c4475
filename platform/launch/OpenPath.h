#pragma once

#include "platform/launch/DocumentApps.h"
#include "platform/launch/MimeApps.h"
#include "platform/launch/ProcessStart.h"

#include <QByteArray>
#include <QString>

#include <sys/types.h>

#include <optional>

namespace platform {

// "Open" of an item in the explorer. The visitor is confined to one
// folder, so a folder is never handed to another program (the panes enter
// folders themselves), and nothing is ever run through a shell: a program
// is executed directly, with file names as whole argv elements.

struct OpenResult {
    bool started = false;
    // Why nothing started, in Russian, naming the item; empty when
    // something started and when nothing should be said (a folder).
    QString message;
};

enum class OpenKind {
    Folder,       // a folder, or a link to one: never opened here
    Program,      // executable for the user, with an ELF header or a "#!" line
    Launcher,     // *.desktop, [Desktop Entry] with Type=Application
    Document,     // anything else: the default application for its type
    DanglingLink, // a symbolic link whose target is gone
    Missing,      // nothing at that path
};

// What `path` is for opening; a symbolic link is followed.
OpenKind classifyForOpening(const QByteArray& path);

// What the administrator decided about opening (the configuration's
// [Security] section), for openPath.
struct OpenRules {
    // DocumentApps=: the applications documents may open with.
    DocumentApps documentApps;
    // The administrator's root folder (AccesedPath=, resolved); empty: none,
    // and programs, launchers and applications are taken as the desktop
    // takes them.
    QByteArray root;
    // The file system of the root as it was pinned at start; unset: the
    // root's as it is now.
    std::optional<dev_t> rootDevice;
    // AllowVisitorPrograms=1: programs and launchers inside the root start
    // even when the visitor could have written them.
    bool allowVisitorPrograms = false;

    // With a root, applications come from the system's folders only.
    ApplicationSources applicationSources() const
    {
        return root.isEmpty() ? ApplicationSources::Desktop : ApplicationSources::System;
    }
    // Whether programs inside the root must be beyond the visitor's reach.
    bool guardsPrograms() const { return !root.isEmpty() && !allowVisitorPrograms; }
};

// The message that refuses a program the visitor could have changed.
QString visitorProgramMessage(const QString& name);

// A regular file the user may execute (access(X_OK)) that starts with
// "\x7FELF" or "#!".
bool isProgramFile(const QByteArray& path);

// A file whose name ends in ".desktop" and that is a desktop entry of
// Type=Application (whether it may be executed is not asked here).
bool isLauncherFile(const QByteArray& path);

// Opens `path` (raw bytes, absolute or relative to the current folder):
// - a folder: nothing happens, no message;
// - a program: started with no arguments in its own folder;
// - a launcher: only with execute permission and without Terminal=true, its
//   Exec started (field codes dropped) in Path= or the launcher's folder;
// - a document: the default application's Exec with the file's absolute
//   path (or file:// URL) in place of %f/%F (%u/%U), or appended, started in
//   Path= or the document's folder; with a restricted `documentApps`, the
//   first application for its type that the administrator allows (nothing
//   starts, with a message saying so, when none is);
// - a symbolic link: its target, by the same rules.
// With a root in `rules` (and AllowVisitorPrograms off), a program or a
// launcher starts only when programTrust() finds it Trusted, and so does
// the program a launcher's Exec names when that lies inside the root;
// otherwise nothing starts and the message says that the visitor could
// have changed it. Documents then open only with applications of the
// system's folders (ApplicationSources::System).
// Every start goes through `starter` (the real one by default).
OpenResult openPath(const QByteArray& path, const ProcessStarter& starter, const OpenRules& rules);
OpenResult openPath(const QByteArray& path, const ProcessStarter& starter = ProcessStarter(startDetached),
                    const DocumentApps& documentApps = {});

} // namespace platform
