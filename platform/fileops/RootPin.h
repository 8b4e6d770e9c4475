#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

namespace platform {

class RootHandle;

// The administrator's root folder as it was found when the program
// started: its path and the identity (device and inode) of the folder
// there. The pin holds while the path still leads to that same folder.
// Renamed away, removed, unmounted or swapped for a link to another
// folder, it does not hold, and nothing may then be shown, read or written
// under the path: a folder in its place is not the one the administrator
// chose. When the same folder comes back (renamed back, mounted again),
// the pin holds again.
class RootPin {
public:
    RootPin() = default; // no root: nothing to hold, holds() is true

    // Pins the folder found at `path` now (a link to a folder is followed).
    // Nothing there: a pin that never holds.
    static RootPin take(const QByteArray& path);
    // Pins the folder `root` holds, under the path it was opened by, so the
    // pin and the handle name one folder whatever happened in between.
    static RootPin of(const RootHandle& root);

    bool isSet() const { return !m_path.isEmpty(); }
    // The path as the administrator gave it.
    const QByteArray& path() const { return m_path; }
    // Whether `path` leads to the pinned folder now (true without a root).
    bool holds() const;
    // Whether a folder was found at the path when the pin was taken.
    bool found() const { return m_found; }
    // The file system (st_dev) of the folder pinned; 0 when none was found.
    dev_t device() const { return m_device; }
    // Says that the folder is not available and that commands wait for it.
    QString unavailableMessage() const;

private:
    QByteArray m_path;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    bool m_found = false;
};

} // namespace platform
