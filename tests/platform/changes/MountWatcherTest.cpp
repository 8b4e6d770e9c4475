/*
 * Checks how differences between two mount tables become shell change events. Text in the layout
 * of Linux mountinfo is parsed into tables; one test compares two of them directly in both
 * directions, the other drives a watcher through check(), with its handler and its table source
 * supplied as lambdas.
 */
#include "platform/changes/MountWatcher.h"
#include "platform/changes/ShellChangeEvents.h"

#include <gtest/gtest.h>

namespace {

using platform::MountTable;
using platform::PathChange;

const QByteArray kBase = "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
                         "2 1 0:3 / /proc rw - proc proc rw\n";

TEST(MountWatcher, ReportsVolumesThatComeAndGo)
{
    const MountTable before = MountTable::parse(kBase + "3 1 8:17 / /mnt/data rw - ext4 /dev/sdb1 rw\n");
    // The file system type and mount point decide the event: vfat under /media is inserted media,
    // cifs is an added drive, and the fuse.portal mount yields nothing.
    const MountTable after = MountTable::parse(kBase + "4 1 8:33 / /media/u/STICK rw - vfat /dev/sdc1 rw\n"
                                                       "5 1 0:50 / /mnt/share rw - cifs //srv/share rw\n"
                                                       "6 1 0:51 / /run/user/1000/doc rw - fuse.portal portal rw\n");
    const auto changes = platform::MountWatcher::difference(before, after);
    // Vectors compare in order, so the removal must precede the additions.
    EXPECT_EQ(changes, (std::vector<PathChange>{{platform::SHCNE_DRIVEREMOVED, "/mnt/data", {}},
                                                {platform::SHCNE_MEDIAINSERTED, "/media/u/STICK", {}},
                                                {platform::SHCNE_DRIVEADD, "/mnt/share", {}}}));
    const auto back = platform::MountWatcher::difference(after, before);
    EXPECT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0], (PathChange{platform::SHCNE_MEDIAREMOVED, "/media/u/STICK", {}}));
}

TEST(MountWatcher, CheckReportsOnlyChanges)
{
    QByteArray current = kBase;
    std::vector<PathChange> received;
    platform::MountWatcher watcher([&](const std::vector<PathChange>& c) { received = c; },
                                   [&] { return MountTable::parse(current); });
    watcher.check();
    // Mounts present from the start are the baseline, not news.
    EXPECT_TRUE(received.empty());
    current += "7 1 8:17 / /media/u/DVD ro - iso9660 /dev/sr0 ro\n";
    watcher.check();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], (PathChange{platform::SHCNE_MEDIAINSERTED, "/media/u/DVD", {}}));
}

} // namespace
