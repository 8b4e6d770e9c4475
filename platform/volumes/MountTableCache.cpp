#include "platform/volumes/MountTableCache.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace platform {

MountTableCache::MountTableCache()
    : m_fd(::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC))
{
    // Opened before the first read: a change in between is reported by
    // the first poll and only costs one more read.
}

MountTableCache::~MountTableCache()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::shared_ptr<const MountTable> MountTableCache::current()
{
    const std::lock_guard lock(m_mutex);
    bool changed = !m_table || m_fd < 0;
    if (m_fd >= 0) {
        // The kernel reports each change once per open file: this poll
        // also clears it.
        pollfd watch{m_fd, POLLPRI, 0};
        if (::poll(&watch, 1, 0) > 0 && (watch.revents & (POLLPRI | POLLERR)))
            changed = true;
    }
    if (changed)
        m_table = std::make_shared<const MountTable>(MountTable::read());
    return m_table;
}

} // namespace platform
