#pragma once

#include "platform/volumes/MountTable.h"

#include <memory>
#include <mutex>

namespace platform {

// The mount table, read again only after the kernel has reported a change:
// /proc/self/mountinfo turns exceptional for poll() when a file system is
// mounted or unmounted, so asking costs one poll() instead of reading and
// parsing the table. Parsing a path asks for the volumes every time, which
// a burst of thousands of changes would otherwise pay for each change.
// Safe from any thread.
class MountTableCache {
public:
    MountTableCache();
    ~MountTableCache();
    MountTableCache(const MountTableCache&) = delete;
    MountTableCache& operator=(const MountTableCache&) = delete;

    // The table as it is now; the same object until the table changes.
    std::shared_ptr<const MountTable> current();

private:
    std::mutex m_mutex;
    int m_fd = -1; // open on /proc/self/mountinfo; -1: read every time
    std::shared_ptr<const MountTable> m_table;
};

} // namespace platform
