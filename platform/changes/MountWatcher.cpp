/*
 * Reports mount changes by comparing two snapshots of the mount table. The kernel's signal only
 * says that something changed; check then reads a fresh table through m_reader, compares it with
 * m_last and passes on the differences. Only the mount points of user volumes and network mounts
 * take part.
 */
#include "platform/changes/MountWatcher.h"
#include "platform/paths/BytePath.h"

#include "platform/changes/ShellChangeEvents.h"

#include <QSocketNotifier>

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

std::vector<QByteArray> shownMountPoints(const MountTable& table)
{
    std::vector<QByteArray> points;
    for (const MountEntry& e : table.userVolumes())
        points.push_back(e.mountPoint);
    for (const MountEntry& e : table.networkMounts())
        points.push_back(e.mountPoint);
    return points;
}

bool isRemovablePlace(const QByteArray& mountPoint)
{
    return bytepath::isSameOrInside(mountPoint, "/media") || bytepath::isSameOrInside(mountPoint, "/run/media");
}

bool contains(const std::vector<QByteArray>& points, const QByteArray& p)
{
    return std::find(points.begin(), points.end(), p) != points.end();
}

} // namespace

// The first snapshot is taken here, so mounts already present are not reported as new. If the
// kernel's table cannot be opened there is no notifier, but check still works when called
// directly.
MountWatcher::MountWatcher(Handler handler, TableReader reader, QObject* parent)
    : QObject(parent)
    , m_handler(std::move(handler))
    , m_reader(reader ? std::move(reader) : TableReader(&MountTable::read))
    , m_last(m_reader())
{
    // The kernel flags /proc/self/mountinfo as exceptional when the table changes.
    m_fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (m_fd >= 0) {
        m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Exception);
        connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] {
            ::lseek(m_fd, 0, SEEK_SET);
            // The bytes are thrown away; check gets its table from m_reader.
            char sink[4096];
            while (::read(m_fd, sink, sizeof sink) > 0) {
            }
            check();
        });
    }
}

MountWatcher::~MountWatcher()
{
    m_notifier.reset();
    if (m_fd >= 0)
        ::close(m_fd);
}

void MountWatcher::check()
{
    MountTable now = m_reader();
    const auto changes = difference(m_last, now);
    // Stored before the handler runs, so a check made from inside it compares with the new table
    // and does not report the same changes again.
    m_last = std::move(now);
    if (!changes.empty() && m_handler)
        m_handler(changes);
}

// Removals come before additions, and only paths are compared. Going from "/media/a" and "/data"
// to "/media/b" and "/data" gives SHCNE_MEDIAREMOVED for the first, SHCNE_MEDIAINSERTED for
// "/media/b" and nothing for "/data".
std::vector<PathChange> MountWatcher::difference(const MountTable& before, const MountTable& after)
{
    const auto old = shownMountPoints(before);
    const auto now = shownMountPoints(after);
    std::vector<PathChange> changes;
    for (const QByteArray& p : old) {
        if (!contains(now, p))
            changes.push_back({isRemovablePlace(p) ? SHCNE_MEDIAREMOVED : SHCNE_DRIVEREMOVED, p, {}});
    }
    for (const QByteArray& p : now) {
        if (!contains(old, p))
            changes.push_back({isRemovablePlace(p) ? SHCNE_MEDIAINSERTED : SHCNE_DRIVEADD, p, {}});
    }
    return changes;
}

} // namespace platform
