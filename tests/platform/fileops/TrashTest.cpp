/*
 * Runs trash, restore, delete and empty operations on real temporary folders and checks what they
 * leave on disk: the item under files, its record under info, and the directorysizes cache. A test
 * lays out its sources, gets an unstarted run from the fixture, may set the answers in its policy,
 * starts it with go, and then compares the outcome and the folders. Steps inside a test depend on
 * one another, because a restore needs the item and the record that an earlier step put there.
 * Where the volume matters, a tmpfs holds the sources, so that they lie apart from the home Trash.
 */
#include "tests/platform/fileops/FileOpsSupport.h"

#include "platform/trash/TrashInfo.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace fileops_test;
using platform::ConflictChoice;
using platform::FileOperationKind;
using platform::FileOperationOutcome;

namespace {

class Trash : public ::testing::Test {
protected:
    // Declared before home and trash, whose initializers call dir.path(): members are built in
    // order of declaration.
    TestFolder dir;
    QByteArray home = dir.path() + "/home";
    // SetUp makes the parent folder data but not Trash itself, so the first trashing in a test has
    // to create Trash with its files and info.
    QByteArray trash = dir.path() + "/data/Trash";

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(makeFolder(home));
        ASSERT_TRUE(makeFolder(dir.path() + "/data"));
    }
    // Nothing runs here. The caller may still change the policy before calling go(), and homeTrash
    // keeps the results inside this test's temporary folder.
    OpRun make(FileOperationKind kind, QList<QByteArray> sources)
    {
        OpRun run;
        run.request = request(kind, std::move(sources));
        run.homeTrash = trash;
        return run;
    }
};

TEST_F(Trash, TrashThenRestoreRoundTripsWithARecordedAbsolutePath)
{
    // The byte \xe9 followed by t is not valid UTF-8, so the name survives only if it is carried
    // as raw bytes and never converted to text and back.
    const QByteArray odd = "notes \xe9t\xe9.txt";
    ASSERT_TRUE(writeFile(home + "/" + odd, "n"));
    ASSERT_TRUE(writeFile(home + "/second", "s"));
    OpRun first = make(FileOperationKind::Trash, {home + "/" + odd});
    EXPECT_EQ(first.go().outcome, FileOperationOutcome::Done);
    ASSERT_TRUE(writeFile(home + "/" + odd, "n2")); // the same name trashed again gets a new trash name
    OpRun again = make(FileOperationKind::Trash, {home + "/" + odd});
    EXPECT_EQ(again.go().outcome, FileOperationOutcome::Done);
    EXPECT_FALSE(exists(home + "/" + odd));
    // The counter goes before the extension: the second "notes \xe9t\xe9.txt" becomes "notes
    // \xe9t\xe9.2.txt". It is listed first because '2' sorts before 't'.
    EXPECT_EQ(listing(trash + "/files"), (QList<QByteArray>{"notes \xe9t\xe9.2.txt", odd}));
    const auto info = platform::parseTrashInfo(readFile(trash + "/info/" + odd + ".trashinfo"));
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->path, home + "/" + odd);
    EXPECT_TRUE(info->deletionDate.isValid());
    // The parser gives the path back decoded, so the raw record is looked at too, to see that the
    // path is stored in its encoded form.
    EXPECT_TRUE(readFile(trash + "/info/" + odd + ".trashinfo").contains("Path=" + platform::encodeTrashPath(home + "/" + odd)));
    EXPECT_EQ(first.changes.front(), Change(platform::SHCNE_DELETE, home + "/" + odd, {}));

    OpRun restore = make(FileOperationKind::Restore, {trash + "/files/" + odd});
    EXPECT_EQ(restore.go().outcome, FileOperationOutcome::Done);
    // The content tells the two items apart: "n" was trashed first under the plain name, while
    // "n2" waits under the name with ".2".
    EXPECT_EQ(readFile(home + "/" + odd), "n");
    EXPECT_FALSE(exists(trash + "/info/" + odd + ".trashinfo"));

    // The second one finds its place taken: it is asked about, never overwritten.
    OpRun blocked = make(FileOperationKind::Restore, {trash + "/files/notes \xe9t\xe9.2.txt"});
    // Skipping leaves the item and its record in the Trash, and the KeepBoth run below relies on
    // that to restore the same item.
    blocked.policy.onConflict = ConflictChoice::Skip;
    EXPECT_EQ(blocked.go().outcome, FileOperationOutcome::Incomplete);
    EXPECT_EQ(readFile(home + "/" + odd), "n");
    OpRun both = make(FileOperationKind::Restore, {trash + "/files/notes \xe9t\xe9.2.txt"});
    both.policy.onConflict = ConflictChoice::KeepBoth;
    EXPECT_EQ(both.go().outcome, FileOperationOutcome::Done);
    EXPECT_EQ(readFile(home + "/" + QByteArray("notes \xe9t\xe9 — копия.txt")), "n2");
}

TEST_F(Trash, RestoreRemakesAMissingFolderAndRefusesCraftedRecords)
{
    ASSERT_TRUE(makeFolder(home + "/gone"));
    ASSERT_TRUE(writeFile(home + "/gone/item", "i"));
    OpRun put = make(FileOperationKind::Trash, {home + "/gone/item"});
    EXPECT_EQ(put.go().outcome, FileOperationOutcome::Done);
    // rmdir succeeds only on an empty folder, so this also shows that the item has left it. The
    // restore then has to make the folder again from the recorded path.
    ASSERT_EQ(::rmdir((home + "/gone").constData()), 0);
    OpRun restore = make(FileOperationKind::Restore, {trash + "/files/item"});
    EXPECT_EQ(restore.go().outcome, FileOperationOutcome::Done);
    EXPECT_EQ(readFile(home + "/gone/item"), "i");

    // Records pointing into the Trash itself or with ".." are refused.
    for (const QByteArray& crafted : {trash + "/files/x/evil", home + "/../etc/evil", QByteArray("relative/evil")}) {
        SCOPED_TRACE(crafted.constData());
        // The item and its record are both written by hand, into the files and info folders that
        // the trashing above created. The third path is refused for being relative: records in the
        // home Trash hold absolute paths, unlike those of a volume's trash.
        ASSERT_TRUE(writeFile(trash + "/files/evil", "e"));
        ASSERT_TRUE(writeFile(trash + "/info/evil.trashinfo", platform::formatTrashInfo(crafted, QDateTime::currentDateTime())));
        OpRun bad = make(FileOperationKind::Restore, {trash + "/files/evil"});
        EXPECT_EQ(bad.go().outcome, FileOperationOutcome::Incomplete);
        EXPECT_EQ(readFile(trash + "/files/evil"), "e");
    }
}

TEST_F(Trash, VolumeTrashRecordsRelativePathsAndKeepsRestoresOnTheVolume)
{
    ScopedTmpfs volume(1024);
    REQUIRE_TMPFS(volume);
    ASSERT_TRUE(makeFolder(volume.path() + "/docs"));
    ASSERT_TRUE(writeFile(volume.path() + "/docs/a", "a"));
    OpRun put = make(FileOperationKind::Trash, {volume.path() + "/docs/a"});
    EXPECT_EQ(put.go().outcome, FileOperationOutcome::Done);
    // The volume's own trash is used although homeTrash is set. It sits at the top of the volume
    // and is named by user id: for id 1000, ".Trash-1000".
    const QByteArray volumeTrash = volume.path() + "/.Trash-" + QByteArray::number(::getuid());
    EXPECT_EQ(readFile(volumeTrash + "/files/a"), "a");
    const auto info = platform::parseTrashInfo(readFile(volumeTrash + "/info/a.trashinfo"));
    ASSERT_TRUE(info.has_value());
    // The record is relative to the top of the volume, so it stays right when the volume is
    // mounted elsewhere.
    EXPECT_EQ(info->path, "docs/a");

    // A record that leads off the volume through a link is refused.
    ASSERT_EQ(::symlink(home.constData(), (volume.path() + "/away").constData()), 0);
    // "away/a" is relative and has no "..", so its text alone looks harmless. Only following the
    // link shows that it would land in home, off the volume.
    ASSERT_TRUE(writeFile(volumeTrash + "/info/a.trashinfo", platform::formatTrashInfo("away/a", QDateTime::currentDateTime())));
    OpRun escape = make(FileOperationKind::Restore, {volumeTrash + "/files/a"});
    EXPECT_EQ(escape.go().outcome, FileOperationOutcome::Incomplete);
    EXPECT_FALSE(exists(home + "/a"));

    // The refused restore left the item in place, so putting the right record back is enough for
    // an ordinary restore to work.
    ASSERT_TRUE(writeFile(volumeTrash + "/info/a.trashinfo", platform::formatTrashInfo("docs/a", QDateTime::currentDateTime())));
    OpRun restore = make(FileOperationKind::Restore, {volumeTrash + "/files/a"});
    EXPECT_EQ(restore.go().outcome, FileOperationOutcome::Done);
    EXPECT_EQ(readFile(volume.path() + "/docs/a"), "a");
}

TEST_F(Trash, WhereTrashingIsImpossibleItAsksBeforeDeletingForGood)
{
    ScopedTmpfs volume(1024);
    REQUIRE_TMPFS(volume);
    ASSERT_TRUE(writeFile(volume.path() + "/a", "a"));
    // A plain file takes the name that the volume's trash folder needs, so the folder cannot be
    // made and trashing has nowhere to go.
    ASSERT_TRUE(writeFile(volume.path() + "/.Trash-" + QByteArray::number(::getuid()), "not a folder"));
    OpRun declined = make(FileOperationKind::Trash, {volume.path() + "/a"});
    declined.policy.deleteWhenTrashImpossible = false;
    EXPECT_EQ(declined.go().outcome, FileOperationOutcome::Incomplete);
    EXPECT_TRUE(exists(volume.path() + "/a"));
    OpRun accepted = make(FileOperationKind::Trash, {volume.path() + "/a"});
    accepted.policy.deleteWhenTrashImpossible = true;
    // The outcome is Done although nothing was trashed: with consent given, the file is deleted
    // for good instead.
    EXPECT_EQ(accepted.go().outcome, FileOperationOutcome::Done);
    EXPECT_FALSE(exists(volume.path() + "/a"));
}

TEST_F(Trash, EmptyingAndDeletingInsideTheTrashRemoveRecordsToo)
{
    ASSERT_TRUE(makeFolder(home + "/f"));
    ASSERT_TRUE(writeFile(home + "/f/x", "x"));
    ASSERT_TRUE(writeFile(home + "/y", "y"));
    OpRun put = make(FileOperationKind::Trash, {home + "/f", home + "/y"});
    EXPECT_EQ(put.go().outcome, FileOperationOutcome::Done);
    OpRun remove = make(FileOperationKind::Delete, {trash + "/files/y"});
    EXPECT_EQ(remove.go().outcome, FileOperationOutcome::Done);
    // Deleting y by its path under files took y.trashinfo along. Without that, a record would stay
    // behind with no item.
    EXPECT_EQ(listing(trash + "/info"), QList<QByteArray>{"f.trashinfo"});
    // There are no sources to name: the folder to empty comes from homeTrash. The folder f still
    // holds x, so emptying has to go down into folders.
    OpRun empty = make(FileOperationKind::EmptyTrash, {});
    EXPECT_EQ(empty.go().outcome, FileOperationOutcome::Done);
    EXPECT_TRUE(listing(trash + "/files").isEmpty());
    EXPECT_TRUE(listing(trash + "/info").isEmpty());
}

// A trashed folder's size is cached in the trash's directorysizes, as the
// freedesktop Trash standard asks; it goes when the folder leaves the trash.
TEST_F(Trash, ATrashedFolderHasItsSizeCachedUntilItLeaves)
{
    // The space and the Cyrillic letters matter: unless the name is encoded in directorysizes,
    // splitting its line at spaces would give four fields instead of three.
    const QByteArray folder = "Фото 2026";
    ASSERT_TRUE(makeFolder(home + "/" + folder));
    ASSERT_TRUE(writeFile(home + "/" + folder + "/a.jpg", pattern(10000, 1)));
    ASSERT_TRUE(writeFile(home + "/file.txt", "f"));
    ASSERT_TRUE(makeFolder(trash));
    // The Trash starts with a line for a folder this test never touches, to show that adding and
    // removing a line leaves the others alone.
    ASSERT_TRUE(writeFile(trash + "/directorysizes", "4096 1700000000 other\n"));
    // A folder and a file go together, yet one line is added below: plain files get no entry in
    // the cache.
    OpRun first = make(FileOperationKind::Trash, {home + "/" + folder, home + "/file.txt"});
    ASSERT_EQ(first.go().outcome, FileOperationOutcome::Done);

    const QList<QByteArray> lines = readFile(trash + "/directorysizes").split('\n');
    ASSERT_EQ(lines.size(), 3) << readFile(trash + "/directorysizes").constData(); // two lines and the last '\n'
    EXPECT_EQ(lines[0], "4096 1700000000 other") << "another folder's line is kept";
    const QList<QByteArray> fields = lines[1].split(' ');
    ASSERT_EQ(fields.size(), 3);
    // A lower bound, since the space taken on disk can be more than the 10000 bytes of content.
    EXPECT_GE(fields[0].toLongLong(), 10000);
    struct stat record {};
    ASSERT_EQ(::stat((trash + "/info/" + folder + ".trashinfo").constData(), &record), 0);
    // The middle field is the modification time of the folder's .trashinfo record, by which a
    // reader can tell whether the cached size still belongs to this item.
    EXPECT_EQ(fields[1].toLongLong(), qint64(record.st_mtime));
    EXPECT_EQ(fields[2], platform::encodeTrashPath(folder));
    EXPECT_TRUE(leftovers(trash).isEmpty());

    OpRun restore = make(FileOperationKind::Restore, {trash + "/files/" + folder});
    ASSERT_EQ(restore.go().outcome, FileOperationOutcome::Done);
    EXPECT_EQ(readFile(trash + "/directorysizes"), "4096 1700000000 other\n");
}

} // namespace
