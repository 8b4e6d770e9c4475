#pragma once

#include "platform/changes/PathChange.h"
#include "platform/volumes/MountTable.h"

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

class QSocketNotifier;

namespace platform {

// Follows the mount table and reports volumes that appear and disappear:
// removable media (under /media and /run/media) as SHCNE_MEDIAINSERTED /
// SHCNE_MEDIAREMOVED, other volumes and network mounts as SHCNE_DRIVEADD /
// SHCNE_DRIVEREMOVED, each with the mount point as its path.
class MountWatcher : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const std::vector<PathChange>& changes)>;
    using TableReader = std::function<MountTable()>;

    // `reader` gives the current table (the live one by default).
    explicit MountWatcher(Handler handler, TableReader reader = {}, QObject* parent = nullptr);
    ~MountWatcher() override;

    // Compares the current table with the last one and reports the difference.
    void check();

    static std::vector<PathChange> difference(const MountTable& before, const MountTable& after);

private:
    Handler m_handler;
    TableReader m_reader;
    MountTable m_last;
    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace platform
