#pragma once

#include "platform/launch/DesktopEntry.h"
#include "platform/launch/DocumentApps.h"

#include <QByteArray>
#include <QMimeType>
#include <QString>
#include <QStringList>

#include <optional>

namespace platform {

// The freedesktop "Association between MIME types and applications":
// where the lists are, which desktop file a desktop file id names, and the
// default application for a MIME type. Everything is read from the
// environment (XDG_CONFIG_HOME, XDG_CONFIG_DIRS, XDG_DATA_HOME,
// XDG_DATA_DIRS, XDG_CURRENT_DESKTOP, PATH, HOME) and the disk at each call.

// Which folders the applications and the lists come from.
enum class ApplicationSources {
    // As the desktop reads them: the user's own ($XDG_CONFIG_HOME,
    // $XDG_DATA_HOME) first, then the system's.
    Desktop,
    // Only the system's ($XDG_CONFIG_DIRS, $XDG_DATA_DIRS, with their
    // defaults /etc/xdg and /usr/local/share:/usr/share), and of those none
    // that lies in the user's home ($HOME, the account's home folder,
    // $XDG_DATA_HOME, $XDG_CONFIG_HOME, symbolic links followed: flatpak
    // puts ~/.local/share/flatpak/exports/share there). A program named by
    // a bare name is looked up in the PATH entries outside the home only.
    // What the visitor can write never decides what a document runs.
    System,
};

// The mimeapps.list files in precedence order: in $XDG_CONFIG_HOME, each of
// $XDG_CONFIG_DIRS, $XDG_DATA_HOME/applications and each of
// $XDG_DATA_DIRS/applications, "<desktop>-mimeapps.list" for each name in
// $XDG_CURRENT_DESKTOP (lower case) first, then "mimeapps.list". Files that
// do not exist are listed too. With System sources, the user's folders are
// left out.
QStringList mimeappsListPaths(ApplicationSources sources = ApplicationSources::Desktop);

// $XDG_DATA_HOME/applications, then $XDG_DATA_DIRS/…/applications (with
// System sources the latter only).
QStringList applicationDirectories(ApplicationSources sources = ApplicationSources::Desktop);

// The file a desktop file id names: the first applications folder that has
// it, either as the id itself or with some '-' standing for sub-folders
// ("kde-foo.desktop" at kde/foo.desktop). Empty when none has it.
QString desktopFileForId(const QString& id, ApplicationSources sources = ApplicationSources::Desktop);

// An application that can open files: a desktop entry that is
// Type=Application, not Hidden, not Terminal=true (no terminal for
// visitors), whose Exec tokenises and whose program exists and may be
// executed (found in PATH when it is a bare name).
struct DesktopApplication {
    QString desktopFile;
    DesktopEntry entry;
    QByteArray program; // absolute path of the Exec program
};
std::optional<DesktopApplication> usableApplication(const QString& desktopFile,
                                                    ApplicationSources sources = ApplicationSources::Desktop);

// The absolute path of an Exec program: a name with '/' is taken as it is
// (a relative one from `baseDirectory`), a bare name is looked up in PATH
// (with System sources, in its entries outside the user's home only).
// Empty when it does not name an executable regular file.
QByteArray findProgram(const QString& name, const QByteArray& baseDirectory = {},
                       ApplicationSources sources = ApplicationSources::Desktop);

// The default application for a MIME type, its aliases and then its
// ancestors (text/x-csrc → text/plain): for each type, the [Default
// Applications] of every mimeapps.list in order, then the [Added
// Associations] less the [Removed Associations] of lists of higher
// precedence, then mimeinfo.cache of each applications folder (or, where a
// folder has no cache, its desktop files' MimeType) less every removal.
// Only usable applications count, and with a restricted `allowed` only
// those it allows: the first allowed one in that order is the answer.
// Never anything for inode/directory. `sources` chooses the folders.
std::optional<DesktopApplication> defaultApplication(const QMimeType& mimeType, const DocumentApps& allowed = {},
                                                     ApplicationSources sources = ApplicationSources::Desktop);

// The desktop file of defaultApplication for a MIME type name; empty when
// none.
QString defaultApplicationFor(const QString& mimeType, ApplicationSources sources = ApplicationSources::Desktop);

// The MIME type of a file named by raw bytes: by its content and name when
// it can be read, by its name otherwise; inode/… for special files.
QMimeType mimeTypeForPath(const QByteArray& path);

} // namespace platform
