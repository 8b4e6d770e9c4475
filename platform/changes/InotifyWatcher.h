#pragma once

#include "platform/changes/PathChange.h"

#include <QByteArray>
#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class QSocketNotifier;

namespace platform {

// Watches folders with inotify and reports what happens in them as path
// changes, on the thread that owns it, in the order the kernel reported:
//   create            → SHCNE_CREATE / SHCNE_MKDIR
//   delete            → SHCNE_DELETE / SHCNE_RMDIR
//   moved-from + to   → SHCNE_RENAMEITEM / SHCNE_RENAMEFOLDER (old, new)
//   lone moved-from   → delete;  lone moved-to → create
//   close after write → SHCNE_UPDATEITEM
//   attribute change  → SHCNE_ATTRIBUTES
//   the folder itself deleted or moved away → SHCNE_RMDIR for it
//   queue overflow    → SHCNE_UPDATEDIR for every watched folder
// Watches are counted: a folder watched twice needs two unwatch calls.
// A watch follows its folder, as inotify does: a watched folder renamed or
// moved into another watched folder (a rename both sides of which are
// seen) reports what happens in it, and in the watched folders below it,
// under its new path; one moved where no watch sees it is let go with
// those below it, since nothing tells where it went.
class InotifyWatcher : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const std::vector<PathChange>& changes)>;

    explicit InotifyWatcher(Handler handler, QObject* parent = nullptr);
    ~InotifyWatcher() override;

    bool isValid() const { return m_fd >= 0; }

    // `folder` absolute, without a trailing '/' (except "/"). False when it
    // cannot be watched (missing, unreadable, or out of watches).
    bool watch(const QByteArray& folder);
    void unwatch(const QByteArray& folder);
    bool isWatching(const QByteArray& folder) const;
    std::size_t watchCount() const { return m_byPath.size(); }

    // Reads and reports whatever the kernel has queued (normally driven by
    // the event loop; tests may call it directly).
    void readEvents();

private:
    // A watch by the path it was asked for (what unwatch names).
    struct Watch {
        int descriptor;
        int uses;
    };
    // A watched folder: where it is now, and which directory it is.
    struct Folder {
        QByteArray path;
        std::uint64_t device;
        std::uint64_t inode;
    };

    void forget(int descriptor);
    // The folder at `from` is now at `to`: watched folders at or below it
    // report under the new path.
    void followMove(const QByteArray& from, const QByteArray& to);
    // Whether the descriptor's path still leads to its folder.
    bool stillAt(int descriptor) const;
    // Lets go of the watches at or below `path`.
    void letGoBelow(const QByteArray& path);

    Handler m_handler;
    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::unordered_map<QByteArray, Watch> m_byPath;
    std::unordered_map<int, Folder> m_byDescriptor;
};

} // namespace platform
