/*
 * Checks where a trashed item goes, how its original place is recorded, and what a listing gives
 * back. Each test works on real folders in a temporary tree, while a made-up mount table decides
 * which of them count as separate volumes. A TrashLocations object picks a TrashDirectory for a
 * path, creating it if asked, and listTrash later reads the records found in the existing ones.
 * Tests that list must therefore first call forPath with true, or there are no folders to write
 * to.
 */
#include "platform/trash/TrashInfo.h"
#include "platform/trash/TrashLocations.h"

#include "tests/support/TempTree.h"

#include <QFile>

#include <cstdio>
#include <sys/stat.h>
#include <utility>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using platform::MountTable;
using platform::TrashDirectory;
using platform::TrashLocations;

// Paths are compared and passed to system calls as bytes, so names from the tree are encoded once
// here.
QByteArray bytes(const QString& s)
{
    return QFile::encodeName(s);
}

// A fixture with a "home" volume and a second volume, both folders of a
// temporary tree, described to the code by a synthetic mount table.
class Trash : public ::testing::Test {
protected:
    void SetUp() override
    {
        home = bytes(tree.folder(QStringLiteral("home")));
        volume = bytes(tree.folder(QStringLiteral("media/usb")));
        // Both folders also lie under "/", so the deepest mount point holding a path has to win.
        // The three entries carry different device numbers, 8:1 to 8:3, although on disk
        // everything is in one temporary tree.
        const QByteArray mountinfo = "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                     "2 1 8:2 / " + home + " rw - ext4 /dev/sda2 rw\n"
                                     "3 1 8:3 / " + volume + " rw - vfat /dev/sdb1 rw\n";
        mounts = MountTable::parse(mountinfo);
    }

    // Builds a new object on each call, so no state passes from one lookup to the next. The user
    // number is fixed at 1000, whoever runs the tests, which gives names such as ".Trash-1000".
    TrashLocations locations() const { return TrashLocations(home + "/.local/share/Trash", mounts, 1000); }

    TempTree tree;
    QByteArray home;
    QByteArray volume;
    MountTable mounts;
};

TEST_F(Trash, ItemsOnTheHomeVolumeGoToTheHomeTrash)
{
    const auto trash = locations().forPath(home + "/Documents/a.txt", true);
    ASSERT_TRUE(trash);
    EXPECT_TRUE(trash->isHome());
    EXPECT_EQ(trash->root, home + "/.local/share/Trash");
    EXPECT_TRUE(QFile::exists(QFile::decodeName(trash->filesDir())));
    EXPECT_TRUE(QFile::exists(QFile::decodeName(trash->infoDir())));
}

TEST_F(Trash, OtherVolumesUseTheirOwnTrashFolder)
{
    const auto trash = locations().forPath(volume + "/games/a.sav", true);
    ASSERT_TRUE(trash);
    EXPECT_EQ(trash->topdir, volume);
    EXPECT_EQ(trash->root, volume + "/.Trash-1000");
    // On a volume the record is relative to its top folder, so it still holds when the volume is
    // mounted elsewhere.
    EXPECT_EQ(trash->recordedPath(volume + "/games/a.sav"), QByteArray("games/a.sav"));
}

TEST_F(Trash, SharedTrashIsUsedOnlyWhenStickyAndNotALink)
{
    // Without the sticky bit, users could remove each other's items from the shared folder, so the
    // private ".Trash-1000" is used.
    ASSERT_EQ(::mkdir((volume + "/.Trash").constData(), 0777), 0);
    EXPECT_EQ(locations().forPath(volume + "/x", true)->root, volume + "/.Trash-1000") << "not sticky";

    // chmod sets the mode exactly, while the mode given to mkdir is cut down by the umask. The
    // shared folder now wins, even though the lookup before it chose the private one.
    ASSERT_EQ(::chmod((volume + "/.Trash").constData(), 01777), 0);
    EXPECT_EQ(locations().forPath(volume + "/x", true)->root, volume + "/.Trash/1000");
}

TEST_F(Trash, SharedTrashThatIsASymbolicLinkIsIgnored)
{
    const QByteArray elsewhere = bytes(tree.folder(QStringLiteral("elsewhere")));
    // The target gets the sticky bit, so the link itself is the only reason left to turn the
    // folder down.
    ASSERT_EQ(::chmod(elsewhere.constData(), 01777), 0);
    ASSERT_EQ(::symlink(elsewhere.constData(), (volume + "/.Trash").constData()), 0);
    EXPECT_EQ(locations().forPath(volume + "/x", true)->root, volume + "/.Trash-1000");
}

TEST_F(Trash, WithoutCreateNothingIsMade)
{
    EXPECT_FALSE(locations().forPath(volume + "/x", false));
    EXPECT_FALSE(QFile::exists(QFile::decodeName(volume + "/.Trash-1000")));
}

TEST_F(Trash, RecordedPathsThatLeaveTheVolumeAreRefused)
{
    const TrashDirectory volumeTrash{volume + "/.Trash-1000", volume};
    // The home trash has no top folder, so its records must hold absolute paths.
    const TrashDirectory homeTrash{home + "/.local/share/Trash", {}};
    // An empty expected value means the record is refused. On the volume, "games/a.sav" is joined
    // to the top folder and an absolute path is accepted only below it. The top folder itself, a
    // ".." part and an empty part as in "a//b" are refused.
    struct Case {
        const TrashDirectory* dir;
        QByteArray recorded;
        std::optional<QByteArray> expected;
    } cases[] = {
        {&volumeTrash, "games/a.sav", volume + "/games/a.sav"},
        {&volumeTrash, volume + "/games/a.sav", volume + "/games/a.sav"},
        {&volumeTrash, "../../etc/passwd", std::nullopt},
        {&volumeTrash, "games/../../x", std::nullopt},
        {&volumeTrash, "/etc/passwd", std::nullopt},
        {&volumeTrash, volume, std::nullopt},
        {&volumeTrash, "a//b", std::nullopt},
        {&homeTrash, "/home/u/a.txt", QByteArray("/home/u/a.txt")},
        {&homeTrash, "relative.txt", std::nullopt},
        {&homeTrash, "/home/u/../../etc/shadow", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.dir->originalPath(c.recorded), c.expected) << c.recorded.constData();
}

TEST_F(Trash, ListingReadsRecordsFromEveryTrash)
{
    const auto homeTrash = *locations().forPath(home + "/a.txt", true);
    const auto usbTrash = *locations().forPath(volume + "/b.txt", true);
    const QDateTime date(QDate(2026, 1, 2), QTime(3, 4, 5));
    // The item is written before its record, and both files are closed when the lambda returns, so
    // the listing sees complete data. A failed ASSERT leaves only the lambda, not the test.
    auto put = [&](const TrashDirectory& dir, const QByteArray& name, const QByteArray& recorded) {
        QFile f(QFile::decodeName(dir.filesDir() + '/' + name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QFile info(QFile::decodeName(dir.infoDir() + '/' + name + ".trashinfo"));
        ASSERT_TRUE(info.open(QIODevice::WriteOnly));
        info.write(platform::formatTrashInfo(recorded, date));
    };
    put(homeTrash, "a.txt", home + "/a.txt");
    put(usbTrash, "b.txt", "b.txt");
    // This item does exist in the trash; its record alone keeps it out of the listing.
    put(usbTrash, "evil", "../../../etc/passwd");
    // A record without its item is not an entry.
    QFile orphan(QFile::decodeName(usbTrash.infoDir() + "/gone.trashinfo"));
    ASSERT_TRUE(orphan.open(QIODevice::WriteOnly));
    orphan.write(platform::formatTrashInfo("gone", date));
    // Closing flushes the record to disk, so it is dropped for its missing item and not for being
    // empty.
    orphan.close();

    const auto dirs = locations().existing();
    ASSERT_EQ(dirs.size(), 2u);
    const auto entries = platform::listTrash(dirs);
    // Four records were written and two remain. The order follows dirs: the home trash, then the
    // volume.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].originalPath, home + "/a.txt");
    EXPECT_EQ(entries[0].deletionDate, date);
    EXPECT_EQ(entries[1].originalPath, volume + "/b.txt");
    EXPECT_EQ(entries[1].filePath(), volume + "/.Trash-1000/files/b.txt");
}

// An item whose name is not UTF-8 (trashed by this program or by another
// one) is listed with its record, byte for byte.
TEST_F(Trash, AnItemNamedInBytesThatAreNotUtf8IsListed)
{
    const auto homeTrash = *locations().forPath(home + "/a.txt", true);
    // 0xE9 opens a three-byte sequence in UTF-8, but a plain "o" follows, so the name cannot be
    // decoded.
    const QByteArray name = "gio\xe9one.txt";
    const QByteArray file = homeTrash.filesDir() + '/' + name;
    const QByteArray info = homeTrash.infoDir() + '/' + name + ".trashinfo";
    const QByteArray record = platform::formatTrashInfo(home + '/' + name, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
    // The C functions take the path as bytes. QFile would need a QString, and the stray byte might
    // not survive that conversion.
    for (const auto& [path, content] : {std::pair{file, QByteArray("x")}, std::pair{info, record}}) {
        FILE* f = std::fopen(path.constData(), "wb");
        ASSERT_TRUE(f) << path.constData();
        std::fwrite(content.constData(), 1, std::size_t(content.size()), f);
        std::fclose(f);
    }
    const auto entries = platform::listTrash(locations().existing());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, name);
    EXPECT_EQ(entries[0].originalPath, home + '/' + name);
}

} // namespace
