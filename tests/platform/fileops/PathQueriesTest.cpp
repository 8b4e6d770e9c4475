// Questions about a path asked of the file system without following the
// object itself: a link to a folder is never taken for the folder.
#include "tests/platform/fileops/FileOpsSupport.h"

#include "platform/fileops/FileNames.h"
#include "platform/fileops/RootPin.h"

#include <unistd.h>

#include <gtest/gtest.h>

using namespace fileops_test;
using platform::filenames::existsAsObject;
using platform::filenames::isRealFolder;
using platform::filenames::resolvedPath;

namespace {

class PathQueries : public ::testing::Test {
protected:
    TestFolder dir;
    QByteArray root = resolvedPath(dir.path());

    void SetUp() override
    {
        ASSERT_FALSE(root.isEmpty());
        ASSERT_TRUE(makeFolder(root + "/folder"));
        ASSERT_TRUE(writeFile(root + "/file", "x"));
        ASSERT_EQ(::symlink("folder", (root + "/to-folder").constData()), 0);
        ASSERT_EQ(::symlink("missing", (root + "/dangling").constData()), 0);
    }
};

TEST_F(PathQueries, OnlyAFolderItselfIsARealFolder)
{
    const struct {
        const char* name;
        bool folder;
        bool exists;
    } cases[] = {
        {"/folder", true, true},     {"/folder/", true, true},      {"/file", false, true},
        {"/to-folder", false, true}, {"/to-folder/", false, true},  {"/dangling", false, true},
        {"/missing", false, false},  {"/file/inside", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isRealFolder(root + c.name), c.folder);
        EXPECT_EQ(existsAsObject(root + c.name), c.exists);
    }
}

TEST_F(PathQueries, ResolvedPathFollowsLinksAndIsEmptyForNowhere)
{
    EXPECT_EQ(resolvedPath(root + "/to-folder"), root + "/folder");
    EXPECT_EQ(resolvedPath(root + "/folder/../file"), root + "/file");
    EXPECT_TRUE(resolvedPath(root + "/dangling").isEmpty());
    EXPECT_TRUE(resolvedPath(root + "/missing").isEmpty());
}

} // namespace

// What lies below an administrator's root: judged by where the object
// really is (its folder resolved), so a path through a link to a folder
// outside is outside, while a link kept inside is inside wherever it leads.
TEST_F(PathQueries, LiesBelowJudgesTheObjectsRealPlace)
{
    using platform::filenames::liesBelow;
    ASSERT_TRUE(makeFolder(root + "/club"));
    ASSERT_TRUE(makeFolder(root + "/club/games"));
    ASSERT_TRUE(makeFolder(root + "/clubX"));
    ASSERT_TRUE(writeFile(root + "/club/games/a.txt", "a"));
    ASSERT_TRUE(writeFile(root + "/clubX/b.txt", "b"));
    ASSERT_TRUE(writeFile(root + "/file2", "c"));
    ASSERT_EQ(::symlink((root + "/folder").constData(), (root + "/club/out").constData()), 0);
    const QByteArray club = root + "/club";
    const struct {
        QByteArray path;
        bool below;
    } cases[] = {
        {club + "/games/a.txt", true},
        {club + "/games", true},
        {club + "/games/", true},
        {club + "/out", true},               // the link itself lies inside
        {club + "/out/anything", false},     // through it, the place is outside
        {club + "/games/../../file2", false},
        {club, false},                       // the root itself is never taken
        {club + "/", false},
        {root + "/clubX/b.txt", false},      // a name that only starts like the root
        {root + "/file2", false},
        {QByteArray("/"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(liesBelow(c.path, club), c.below) << c.path.constData();
    EXPECT_FALSE(liesBelow(club + "/games/a.txt", QByteArray())) << "no root: nothing is below it";
}

// Where a shortcut's text leads from a folder: links on the way are
// followed while the path exists, the rest is taken by name.
TEST_F(PathQueries, LinkDestinationFollowsTheTextFromTheFolder)
{
    using platform::filenames::linkDestination;
    const QByteArray club = root + "/club";
    ASSERT_TRUE(makeFolder(club));
    ASSERT_TRUE(makeFolder(club + "/sub"));
    const struct {
        QByteArray folder;
        QByteArray text;
        QByteArray expected;
    } cases[] = {
        {club + "/sub", "..", club},
        {club + "/sub", "../doc.txt", club + "/doc.txt"},
        {club, "..", root},
        {club, "../../..", QByteArray("/")},
        {club + "/sub", "./x/./y", club + "/sub/x/y"},
        {club + "/sub", "/etc", QByteArray("/etc")},
        {club + "/sub", "../../to-folder/inner", root + "/folder/inner"}, // a link on the way, followed
        {club + "/sub", "../../dangling/../file", root + "/file"},        // past a dangling link: by name
        {club + "/sub", "nothing/../..", club},
    };
    for (const auto& c : cases)
        EXPECT_EQ(linkDestination(c.folder, c.text), c.expected) << c.folder.constData() << " + " << c.text.constData();
}

// The root pinned by identity: the same folder holds under its path; a
// folder moved away, removed or replaced — even by a link to another
// folder of the same name elsewhere — does not, until it is back.
TEST_F(PathQueries, TheRootPinHoldsOnlyForTheSameFolderAtItsPath)
{
    using platform::RootPin;
    const QByteArray club = root + "/club";
    const QByteArray away = root + "/club-away";
    ASSERT_TRUE(makeFolder(club));
    ASSERT_EQ(::symlink("club", (root + "/club-link").constData()), 0);
    EXPECT_TRUE(RootPin().holds()) << "no root: nothing to hold";
    const RootPin pin = RootPin::take(club);
    const RootPin throughLink = RootPin::take(root + "/club-link");
    EXPECT_TRUE(pin.holds());
    EXPECT_TRUE(throughLink.holds());

    ASSERT_EQ(::rename(club.constData(), away.constData()), 0); // renamed away
    EXPECT_FALSE(pin.holds());
    EXPECT_FALSE(throughLink.holds());
    ASSERT_TRUE(makeFolder(club)); // a new folder of the same name
    EXPECT_FALSE(pin.holds());
    ASSERT_EQ(::rmdir(club.constData()), 0);
    ASSERT_EQ(::symlink((root + "/folder").constData(), club.constData()), 0); // a link to another folder
    EXPECT_FALSE(pin.holds());
    ASSERT_EQ(::unlink(club.constData()), 0);
    ASSERT_EQ(::symlink(away.constData(), club.constData()), 0); // a link to the very folder
    EXPECT_TRUE(pin.holds());
    ASSERT_EQ(::unlink(club.constData()), 0);
    ASSERT_EQ(::rename(away.constData(), club.constData()), 0); // back in its place
    EXPECT_TRUE(pin.holds());
    EXPECT_TRUE(throughLink.holds());

    EXPECT_FALSE(RootPin::take(root + "/missing").holds());
    EXPECT_TRUE(pin.unavailableMessage().startsWith(QStringLiteral("Папка «%1» недоступна").arg(QString::fromUtf8(club))));
}
