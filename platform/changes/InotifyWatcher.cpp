/*
 * Turns raw inotify records into path changes, gathered into one batch per call of readEvents. Two
 * maps carry the state: m_byPath counts requests under the path that was asked for, and
 * m_byDescriptor holds where each watched directory is now, which is the path its events are
 * reported under. After a followed move the two differ, so unwatch still takes the path given to
 * watch. The socket notifier calls readEvents when the descriptor is readable; the handler runs
 * once everything has been read and both maps are up to date.
 */
#include "platform/changes/InotifyWatcher.h"
#include "platform/paths/BytePath.h"

#include "platform/changes/ShellChangeEvents.h"
#include "platform/volumes/MountTable.h"

#include <QSocketNotifier>

#include <cerrno>
#include <map>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// IN_ONLYDIR makes adding a watch fail for anything but a directory. IN_EXCL_UNLINK stops events
// for children that were unlinked but are still open. Overflow, ignored and unmount records arrive
// without being asked for here.
constexpr std::uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE
                                   | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;

// The root is treated as empty before the slash is added, so "/" and "etc" give "/etc" and not
// "//etc". The name ends at its first NUL, which drops the padding the kernel may add.
QByteArray childPath(const QByteArray& folder, const char* name)
{
    return (folder == "/" ? QByteArray() : folder) + '/' + QByteArray(name);
}

// The directory `path` leads to, as (device, inode); false when there is none.
bool identityOf(const QByteArray& path, std::uint64_t& device, std::uint64_t& inode)
{
    struct stat st {};
    if (::stat(path.constData(), &st) != 0)
        return false;
    device = st.st_dev;
    inode = st.st_ino;
    return true;
}

} // namespace

// When inotify cannot be initialised, m_fd stays negative and there is no notifier: watch then
// returns false and readEvents returns at once.
InotifyWatcher::InotifyWatcher(Handler handler, QObject* parent)
    : QObject(parent)
    , m_handler(std::move(handler))
    , m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    if (m_fd < 0)
        return;
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &InotifyWatcher::readEvents);
}

InotifyWatcher::~InotifyWatcher()
{
    // The notifier goes before the descriptor is closed, so the event loop never monitors a closed
    // descriptor number.
    m_notifier.reset();
    if (m_fd >= 0)
        ::close(m_fd);
}

bool InotifyWatcher::watch(const QByteArray& folder)
{
    if (m_fd < 0 || folder.isEmpty())
        return false;
    if (auto known = m_byPath.find(folder); known != m_byPath.end()) {
        ++known->second.uses;
        return true;
    }
    const int wd = ::inotify_add_watch(m_fd, folder.constData(), kWatchMask);
    if (wd < 0)
        return false;
    // The same directory under another path (a bind mount, a hard-linked
    // name, or its new place after a move) gives the same descriptor:
    // keep the path it reports under.
    m_byPath.emplace(folder, Watch{wd, 1});
    if (!m_byDescriptor.count(wd)) {
        Folder watched{folder, 0, 0};
        // The identity taken now lets stillAt tell this directory from another one later found at
        // the same path.
        identityOf(folder, watched.device, watched.inode);
        m_byDescriptor.emplace(wd, std::move(watched));
    }
    return true;
}

void InotifyWatcher::unwatch(const QByteArray& folder)
{
    const auto known = m_byPath.find(folder);
    // The count drops inside the condition: after two watch calls the first unwatch leaves 1 and
    // returns, the second reaches 0 and goes on. An unknown path changes nothing.
    if (known == m_byPath.end() || --known->second.uses > 0)
        return;
    const int wd = known->second.descriptor;
    m_byPath.erase(known);
    for (const auto& [path, w] : m_byPath) {
        if (w.descriptor == wd)
            return; // still used under another path
    }
    // With the entry gone first, the IN_IGNORED record that the kernel queues for the removed
    // watch finds no folder in readEvents and is skipped.
    m_byDescriptor.erase(wd);
    ::inotify_rm_watch(m_fd, wd);
}

bool InotifyWatcher::isWatching(const QByteArray& folder) const
{
    return m_byPath.count(folder) != 0;
}

// Clears the bookkeeping only, whatever the use counts, for every path that shares the descriptor.
// The kernel's watch is left to the caller.
void InotifyWatcher::forget(int descriptor)
{
    m_byDescriptor.erase(descriptor);
    for (auto it = m_byPath.begin(); it != m_byPath.end();) {
        if (it->second.descriptor == descriptor)
            it = m_byPath.erase(it);
        else
            ++it;
    }
}

// Only the reporting paths change; the keys of m_byPath stay. With `from` "/a/b" and `to` "/c/d",
// a folder at "/a/b/x" keeps its tail "/x" and becomes "/c/d/x".
void InotifyWatcher::followMove(const QByteArray& from, const QByteArray& to)
{
    for (auto& [descriptor, watched] : m_byDescriptor) {
        if (bytepath::isSameOrInside(watched.path, from))
            watched.path = to + watched.path.mid(from.size());
    }
}

bool InotifyWatcher::stillAt(int descriptor) const
{
    const auto known = m_byDescriptor.find(descriptor);
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    return known != m_byDescriptor.end() && identityOf(known->second.path, device, inode)
        && device == known->second.device && inode == known->second.inode;
}

void InotifyWatcher::letGoBelow(const QByteArray& path)
{
    // Descriptors are collected first because forget erases from the map being walked.
    std::vector<int> gone;
    for (const auto& [descriptor, watched] : m_byDescriptor) {
        if (bytepath::isSameOrInside(watched.path, path))
            gone.push_back(descriptor);
    }
    for (const int descriptor : gone) {
        forget(descriptor);
        ::inotify_rm_watch(m_fd, descriptor);
    }
}

void InotifyWatcher::readEvents()
{
    if (m_fd < 0)
        return;
    std::vector<PathChange> changes;
    // Moved-from halves waiting for their moved-to: cookie → index in `changes`.
    std::map<std::uint32_t, std::size_t> pendingMoves;

    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n <= 0)
            break; // EAGAIN: drained
        for (ssize_t offset = 0; offset < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + offset);
            // Records vary in length: a 16-byte header with a name field of 16 bytes moves the
            // offset by 32.
            offset += static_cast<ssize_t>(sizeof(inotify_event) + e->len);

            // This must come before the folder lookup: an overflow record carries descriptor -1,
            // which belongs to no watch. Events were lost, so each watched folder is reported as
            // changed.
            if (e->mask & IN_Q_OVERFLOW) {
                for (const auto& [wd, watched] : m_byDescriptor)
                    changes.push_back({SHCNE_UPDATEDIR, watched.path, {}});
                continue;
            }
            const auto folderIt = m_byDescriptor.find(e->wd);
            if (folderIt == m_byDescriptor.end())
                continue;
            const QByteArray folder = folderIt->second.path;
            const bool isDir = (e->mask & IN_ISDIR) != 0;

            // The kernel has already dropped this watch, so only the maps need clearing. It
            // follows a deletion or an unmount, which is why those branches leave the entry in
            // place.
            if (e->mask & IN_IGNORED) {
                forget(e->wd);
                continue;
            }
            if (e->mask & IN_DELETE_SELF) {
                changes.push_back({SHCNE_RMDIR, folder, {}});
                continue;
            }
            if (e->mask & IN_MOVE_SELF) {
                // Moved between watched folders, its rename was reported and
                // its watch followed it. Moved elsewhere, it is gone from
                // its place, and what is watched in it no longer has a path.
                if (!stillAt(e->wd)) {
                    changes.push_back({SHCNE_RMDIR, folder, {}});
                    letGoBelow(folder);
                }
                continue;
            }
            if (e->mask & IN_UNMOUNT) {
                changes.push_back({SHCNE_UPDATEDIR, folder, {}});
                continue;
            }
            if (e->len == 0) {
                // The folder's own rights or times changed: a listing of it
                // may no longer be readable (or be readable again).
                if (e->mask & IN_ATTRIB)
                    changes.push_back({SHCNE_ATTRIBUTES, folder, {}});
                continue;
            }
            const QByteArray path = childPath(folder, e->name);

            if (e->mask & IN_CREATE) {
                changes.push_back({isDir ? SHCNE_MKDIR : SHCNE_CREATE, path, {}});
            } else if (e->mask & IN_DELETE) {
                changes.push_back({isDir ? SHCNE_RMDIR : SHCNE_DELETE, path, {}});
            } else if (e->mask & IN_MOVED_FROM) {
                // An index stays valid when `changes` grows, where a pointer might not. The entry
                // starts as a deletion and stays one if no matching half is read during this call;
                // otherwise it becomes the rename, keeping its place in the order.
                pendingMoves[e->cookie] = changes.size();
                changes.push_back({isDir ? SHCNE_RMDIR : SHCNE_DELETE, path, {}});
            } else if (e->mask & IN_MOVED_TO) {
                const auto from = pendingMoves.find(e->cookie);
                if (from != pendingMoves.end()) {
                    PathChange& rename = changes[from->second];
                    rename.event = isDir ? SHCNE_RENAMEFOLDER : SHCNE_RENAMEITEM;
                    rename.path2 = path;
                    pendingMoves.erase(from);
                    // Done at once, so later records in the same batch use the new path, and the
                    // folder's own IN_MOVE_SELF finds it still at its recorded place.
                    if (isDir)
                        followMove(rename.path1, path);
                } else {
                    changes.push_back({isDir ? SHCNE_MKDIR : SHCNE_CREATE, path, {}});
                }
            } else if (e->mask & IN_CLOSE_WRITE) {
                changes.push_back({SHCNE_UPDATEITEM, path, {}});
            } else if (e->mask & IN_ATTRIB) {
                changes.push_back({SHCNE_ATTRIBUTES, path, {}});
            }
        }
    }
    // No map is being walked any more, so the handler may call watch or unwatch.
    if (!changes.empty() && m_handler)
        m_handler(changes);
}

} // namespace platform
