#pragma once

#include "platform/changes/PathChange.h"
#include "platform/namespace/IdList.h"
#include "platform/namespace/ShellNamespace.h"

#include <QByteArray>
#include <QObject>

#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <unordered_map>
#include <variant>
#include <vector>

namespace platform {

class InotifyWatcher;
class MountWatcher;

// The process's change notifications. A registration names an object of
// the namespace (an absolute identifier list), whether everything below it
// counts, and the events (SHCNE_* bits) it wants; every matching change is
// handed to its listener on the registry's thread, in the order the
// changes happened, as (event bits, item 1, item 2) — item 2 only for
// renames. The lists are valid only during the call.
//
// Sources: inotify on every registered file-system folder and, under a
// recursive registration, on the folders the namespace enumerates below it
// (the most recently enumerated kEnumeratedWatchLimit of them); the mount
// table (volumes and network mounts coming and going); the trash folders
// (any change there is a change of the Trash); and the changes the
// program's own operations post.
//
// Changes wait in one queue in the order they happened and are handed out
// in slices of at most kDeliverySliceMs per pass of the event loop: a burst
// of 10,000 changes read at once keeps the window repainting instead of
// blocking it until the last listener returned. A listener that runs the
// event loop does not receive changes from inside itself; they follow
// when it has returned.
class ChangeRegistry : public QObject {
    Q_OBJECT
public:
    using Listener = std::function<void(long event, const IdList* item1, const IdList* item2)>;

    static constexpr std::size_t kEnumeratedWatchLimit = 1024;
    static constexpr int kDeliverySliceMs = 20;
    // What the watchers report is gathered this long before it is handed
    // out: a burst read from the kernel in many small pieces is parsed and
    // delivered in a few slices (each slice opens the folders concerned
    // once), not piece by piece.
    static constexpr int kGatherMs = 10;

    explicit ChangeRegistry(std::shared_ptr<const ShellNamespace> ns,
                            std::size_t enumeratedWatchLimit = kEnumeratedWatchLimit, QObject* parent = nullptr);
    ~ChangeRegistry() override;

    // A registration number, or 0 when nothing can be registered (no list,
    // no listener, an empty mask, a file-system folder that cannot be watched).
    unsigned long registerFor(const IdList* absolute, bool recursive, long eventMask, Listener listener);
    // False when `id` is not registered.
    bool deregister(unsigned long id);
    std::size_t registrationCount() const { return m_registrations.size(); }

    // A change made by the program itself. Safe from any thread; delivered
    // on the registry's thread after what was queued before it.
    void post(long event, const IdList* item1, const IdList* item2 = nullptr);
    void postPaths(long event, const QByteArray& path1, const QByteArray& path2 = {});

    // Reads what the kernel has queued for the watched folders and delivers
    // every change waiting now, in order and not in slices: a listener that
    // must be exact at a moment of its choosing (a listing a view is about
    // to show) catches up with the disk first. Nothing happens from inside
    // a delivery; changes posted from other threads arrive as before.
    void catchUp();

    // Called by the namespace whenever it enumerates a file-system folder
    // (from any thread): under a recursive registration the folder is watched.
    void folderEnumerated(const QByteArray& path);

    std::size_t enumeratedWatchCount() const { return m_recent.size(); }
    std::size_t enumeratedWatchLimit() const { return m_enumeratedWatchLimit; }
    bool isWatching(const QByteArray& folder) const;

    // The identifier list a changed path stands for: the parsed path while
    // it exists, else its parent's list with an item for the vanished name
    // (a folder when `isFolder`). Null when neither can be made.
    IdListPtr idListForPath(const QByteArray& path, bool isFolder) const;

private:
    struct Registration {
        unsigned long id;
        IdListPtr idList;
        QByteArray path; // file-system folder, without a trailing '/'; empty for virtual objects
        bool recursive;
        long mask;
        Listener listener;
        bool coversTrash;
    };
    struct Change {
        long event;
        IdListPtr item1;
        IdListPtr item2;
        QByteArray path1;
        QByteArray path2;
    };

    // A change as a watcher reported it (made into lists when it is
    // delivered) or as the program posted it.
    using Pending = std::variant<PathChange, Change>;

    void enqueuePaths(const std::vector<PathChange>& changes);
    void scheduleDelivery();
    void deliverPending();
    // Delivers what is pending while `goOn` says so, as one delivery
    // (folders parsed for it are forgotten at its end).
    template <class GoOn>
    void deliverWhile(const GoOn& goOn);
    void deliver(const Change& change);
    bool matches(const Registration& r, const Change& change) const;
    void touchEnumerated(const QByteArray& path);
    bool coveredByRecursive(const QByteArray& path) const;
    void updateTrashWatches();
    bool isTrashPath(const QByteArray& path) const;
    Change changeFromPaths(const PathChange& change);
    // idListForPath, with the folders of the paths parsed once per slice.
    IdListPtr listOfChangedPath(const QByteArray& path, bool isFolder);

    std::shared_ptr<const ShellNamespace> m_ns;
    std::size_t m_enumeratedWatchLimit;
    std::unique_ptr<InotifyWatcher> m_inotify;
    std::unique_ptr<MountWatcher> m_mounts;
    std::vector<Registration> m_registrations; // registration order
    unsigned long m_nextId = 1;
    IdListPtr m_trashIdList;
    std::vector<QByteArray> m_trashWatches; // files/ folders of the trash directories

    // Folders watched because they were enumerated under a recursive
    // registration: most recent first.
    std::list<QByteArray> m_recent;
    std::unordered_map<QByteArray, std::list<QByteArray>::iterator> m_recentIndex;

    std::deque<Pending> m_pending;
    // The folders that changed paths lie in, parsed and opened once during
    // the slice being delivered (null: the folder does not parse), so a
    // burst of thousands of changes costs one lookup per change.
    std::unordered_map<QByteArray, std::unique_ptr<ShellNamespace::EntryBatch>> m_sliceFolders;
    bool m_deliveryScheduled = false;
    bool m_gathering = false; // a delivery of the watchers' reports is due after kGatherMs
    bool m_delivering = false;
};

} // namespace platform
