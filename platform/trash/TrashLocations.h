#pragma once

#include "platform/volumes/MountTable.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>
#include <sys/types.h>
#include <vector>

namespace platform {

// One trash directory: the home trash, or a volume's .Trash/$uid or .Trash-$uid.
struct TrashDirectory {
    QByteArray root;   // holds files/ and info/
    QByteArray topdir; // the volume's top folder; empty for the home trash

    bool isHome() const { return topdir.isEmpty(); }
    QByteArray filesDir() const { return root + "/files"; }
    QByteArray infoDir() const { return root + "/info"; }

    // The absolute place a recorded path names, or nothing when the record
    // may not be trusted: the home trash takes absolute paths; a volume
    // trash takes paths relative to its top folder (or absolute ones on the
    // volume) and never a path that leaves the volume. Paths with empty,
    // "." or ".." components are refused.
    std::optional<QByteArray> originalPath(const QByteArray& recorded) const;

    // How `absolutePath` is recorded in this trash: absolute in the home
    // trash, relative to the top folder in a volume trash.
    QByteArray recordedPath(const QByteArray& absolutePath) const;
};

// One item in a trash directory.
struct TrashEntry {
    TrashDirectory directory;
    QByteArray name;         // its name in files/ (and info/NAME.trashinfo)
    QByteArray originalPath; // absolute, checked by TrashDirectory::originalPath
    QDateTime deletionDate;

    QByteArray filePath() const { return directory.filesDir() + '/' + name; }
    QByteArray infoPath() const { return directory.infoDir() + '/' + name + ".trashinfo"; }
};

// Where the trash directories of this user are.
class TrashLocations {
public:
    TrashLocations(QByteArray homeTrash, MountTable mounts, uid_t uid);
    // $XDG_DATA_HOME/Trash (or ~/.local/share/Trash), the live mount table, this user.
    static TrashLocations forCurrentUser();

    const QByteArray& homeTrash() const { return m_homeTrash; }
    const MountTable& mounts() const { return m_mounts; }

    // The trash directories that exist: the home trash first, then the
    // valid trash directory of every other mounted file system, in mount order.
    std::vector<TrashDirectory> existing() const;

    // The trash directory an item at `absolutePath` goes to: the home trash
    // when the item is on the home trash's volume, else the volume's
    // .Trash/$uid (when .Trash is a real, sticky folder) or .Trash-$uid.
    // With `create`, missing folders are made (mode 0700). Nothing, with a
    // reason in `why`, when no usable trash exists.
    std::optional<TrashDirectory> forPath(const QByteArray& absolutePath, bool create, QString* why = nullptr) const;

private:
    std::optional<TrashDirectory> volumeTrash(const QByteArray& topdir, bool create, QString* why) const;

    QByteArray m_homeTrash;
    MountTable m_mounts;
    uid_t m_uid;
};

// Every entry of the given trash directories whose record can be read and
// trusted and whose item is present in files/.
std::vector<TrashEntry> listTrash(const std::vector<TrashDirectory>& directories);

} // namespace platform
