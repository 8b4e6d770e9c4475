/*
 * Parses a fixed mountinfo sample and checks the queries built on the resulting table: the mount
 * that holds a path, the volumes shown to a user, and the network mounts. The expected results
 * depend on the order and number of the sample's lines, so a new line means revising the counts
 * and indexes below. One test reads the running system's table instead and expects little more
 * than a root.
 */
#include "platform/volumes/MountTable.h"
#include "platform/paths/BytePath.h"

#include <gtest/gtest.h>

namespace {

using platform::MountTable;

// The shared:N field is present in some lines and absent in others, so the type and source are
// found after the lone dash and not at a fixed position. \\040 is the octal escape of a blank.
// /mnt comes after /mnt/games on purpose of the lookup: the last match in the table is not always
// the deepest.
const QByteArray kMountinfo =
    "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
    "23 22 0:21 / /proc rw,nosuid - proc proc rw\n"
    "24 22 0:5 / /dev rw - devtmpfs udev rw\n"
    "30 22 8:17 / /media/user/USB\\040STICK rw,nosuid shared:5 - vfat /dev/sdb1 rw\n"
    "31 22 8:33 / /mnt/games ro,relatime - ext4 /dev/sdc1 ro\n"
    "32 22 0:40 / /mnt/share rw - cifs //server/share rw\n"
    "33 22 0:41 / /home/user/remote rw - fuse.sshfs user@host: rw\n"
    "34 22 0:42 / /run/media/user/DVD ro - iso9660 /dev/sr0 ro\n"
    "35 22 0:43 / /mnt rw - tmpfs tmpfs rw\n"
    "garbage line\n"
    "36 31 8:49 / /mnt/games/dlc rw - ext4 /dev/sdd1 rw\n";

TEST(MountTable, ParsesFieldsAndUnescapesBlanks)
{
    const MountTable table = MountTable::parse(kMountinfo);
    // The sample has eleven lines and the garbage one is dropped, which leaves ten. Index 3 is the
    // USB stick and index 4 the read-only games mount.
    ASSERT_EQ(table.entries().size(), 10u);
    const auto& usb = table.entries()[3];
    EXPECT_EQ(usb.mountPoint, QByteArray("/media/user/USB STICK"));
    EXPECT_EQ(usb.fsType, QByteArray("vfat"));
    EXPECT_EQ(usb.source, QByteArray("/dev/sdb1"));
    EXPECT_FALSE(usb.isReadOnly());
    EXPECT_TRUE(table.entries()[4].isReadOnly());
}

TEST(MountTable, MountOfTakesTheDeepestMountByWholeComponents)
{
    const MountTable table = MountTable::parse(kMountinfo);
    struct Case {
        const char* path;
        const char* mount;
    } cases[] = {
        {"/", "/"},
        {"/etc/passwd", "/"},
        {"/mnt/games", "/mnt/games"},
        {"/mnt/games/quake/pak0", "/mnt/games"},
        {"/mnt/games/dlc/x", "/mnt/games/dlc"},
        {"/mnt/gamesX/y", "/mnt"}, // a common prefix is not an ancestor
        {"/media/user/USB STICK/a", "/media/user/USB STICK"},
    };
    for (const Case& c : cases) {
        const auto* m = table.mountOf(c.path);
        ASSERT_NE(m, nullptr) << c.path;
        EXPECT_EQ(m->mountPoint, QByteArray(c.mount)) << c.path;
    }
}

TEST(MountTable, UserVolumesAreRootAndRealMediaMounts)
{
    const auto volumes = MountTable::parse(kMountinfo).userVolumes();
    std::vector<QByteArray> points;
    for (const auto& v : volumes)
        points.push_back(v.mountPoint);
    // The order is that of the table, which puts the dlc mount last. The proc, devtmpfs, tmpfs,
    // cifs and sshfs mounts are left out.
    EXPECT_EQ(points, (std::vector<QByteArray>{"/", "/media/user/USB STICK", "/mnt/games",
                                               "/run/media/user/DVD", "/mnt/games/dlc"}));
}

TEST(MountTable, NetworkMountsAreNetworkFileSystems)
{
    const auto mounts = MountTable::parse(kMountinfo).networkMounts();
    // The types cifs and fuse.sshfs mark these two; where they are mounted plays no part, as one
    // is below /mnt and the other below /home.
    ASSERT_EQ(mounts.size(), 2u);
    EXPECT_EQ(mounts[0].mountPoint, QByteArray("/mnt/share"));
    EXPECT_EQ(mounts[1].mountPoint, QByteArray("/home/user/remote"));
}

TEST(MountTable, LiveTableHasARoot)
{
    const MountTable table = MountTable::read();
    ASSERT_NE(table.mountOf("/"), nullptr);
    EXPECT_FALSE(table.userVolumes().empty());
}

TEST(PathWithin, ComparesWholeComponentsCaseSensitively)
{
    // A trailing slash on either argument changes nothing, and a directory counts as inside
    // itself.
    EXPECT_TRUE(platform::bytepath::isSameOrInside("/srv/games", "/srv/games"));
    EXPECT_TRUE(platform::bytepath::isSameOrInside("/srv/games/", "/srv/games"));
    EXPECT_TRUE(platform::bytepath::isSameOrInside("/srv/games/x", "/srv/games/"));
    EXPECT_FALSE(platform::bytepath::isSameOrInside("/srv/gamesx", "/srv/games"));
    EXPECT_FALSE(platform::bytepath::isSameOrInside("/srv/Games/x", "/srv/games"));
    EXPECT_FALSE(platform::bytepath::isSameOrInside("/srv", "/srv/games"));
    EXPECT_TRUE(platform::bytepath::isSameOrInside("/anything", "/"));
}

} // namespace
