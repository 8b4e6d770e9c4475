#include "platform/volumes/MountTableCache.h"

#include "tests/support/TempTree.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>

namespace {

using platform::MountTableCache;

bool hasMountPoint(const platform::MountTable& table, const QByteArray& point)
{
    for (const auto& entry : table.entries()) {
        if (entry.mountPoint == point)
            return true;
    }
    return false;
}

TEST(MountTableCache, GivesTheTableAndKeepsItWhileNothingChanges)
{
    MountTableCache cache;
    const auto first = cache.current();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->entries().size(), platform::MountTable::read().entries().size());
    EXPECT_EQ(cache.current(), first); // not read again
}

TEST(MountTableCache, ReadsAgainAfterAMountAndAnUnmount)
{
    // A mount namespace of this process's own keeps the mount away from
    // the rest of the machine; without the right to make one, skip.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        GTEST_SKIP() << "no mount namespace of our own (needs CAP_SYS_ADMIN)";
    TempTree tree;
    tree.folder(QStringLiteral("point"));
    const QByteArray point = QFile::encodeName(tree.path(QStringLiteral("point")));

    MountTableCache cache; // opened in this namespace
    const auto before = cache.current();
    ASSERT_FALSE(hasMountPoint(*before, point));
    ASSERT_EQ(::mount("none", point.constData(), "tmpfs", 0, nullptr), 0);
    const auto mounted = cache.current();
    EXPECT_NE(mounted, before);
    EXPECT_TRUE(hasMountPoint(*mounted, point));
    EXPECT_EQ(cache.current(), mounted);

    ASSERT_EQ(::umount(point.constData()), 0);
    EXPECT_FALSE(hasMountPoint(*cache.current(), point));
}

} // namespace
