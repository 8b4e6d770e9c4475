// Identifier-list helpers, path helpers and the engine-wide state.
#include "shell/DroppedFiles.h"
#include "shell/PathHelpers.h"
#include "shell/ShellGlobals.h"
#include "tests/shell/EngineFixture.h"

#include <QFile>
#include <QMimeData>
#include <QUrl>

#include <unistd.h>

namespace {

using GlobalsTest = EngineTest;

// A list is a run of items, each led by a two-byte size, and closed by a zero size. The empty
// desktop list is therefore 2 bytes long with 0 items, while a null list has 0 bytes.
TEST_F(GlobalsTest, IdListHelpersFollowTheMemoryForm)
{
    EXPECT_EQ(GetPidlSize(DesktopIDList()), 2u);
    EXPECT_EQ(GetPidlSize(nullptr), 0u);
    EXPECT_EQ(GetPidlItemCount(DesktopIDList()), 0u);
    EXPECT_EQ(GetPidlItemCount(nullptr), 0u);
    EXPECT_EQ(CopyPidl(nullptr), nullptr);

    const IdListPtr file = PathToPidl(nullptr, path(QStringLiteral("vol/sub/file.txt")));
    ASSERT_TRUE(file);
    const unsigned count = GetPidlItemCount(file.get()); // Computer, volume, sub, file.txt
    EXPECT_EQ(count, 4u);
    const IdListPtr last = GetPidlItem(file.get(), count - 1);
    const IdListPtr joined = ConcatPidls(DesktopIDList(), last.get());
    EXPECT_EQ(GetPidlSize(joined.get()), GetPidlSize(last.get())); // one terminator, not two
    // The index one past the last item, 4 here, still yields a list, the bare terminator of 2
    // bytes. Only the index after that, 5, yields null.
    EXPECT_EQ(GetPidlSize(GetPidlItem(file.get(), count).get()), 2u);
    EXPECT_EQ(GetPidlItem(file.get(), count + 1), nullptr);
    const IdListPtr zeroed = AllocPidl(8);
    ASSERT_TRUE(zeroed);
    // The size is found by walking the items and not from the allocation: 8 zeroed bytes read as
    // an empty list of 2.
    EXPECT_EQ(GetPidlSize(zeroed.get()), 2u);
    FreePidl(nullptr);
}

TEST_F(GlobalsTest, PathsOfListsAndSpecialFolderKinds)
{
    // Virtual folders such as the desktop and Computer have no path, and a null list is answered
    // the same way, so callers see an empty string in each case.
    EXPECT_EQ(PidlToPath(DesktopIDList()), QString());
    const IdListPtr computer = SpecialFolderLocation(platform::CSIDL_DRIVES);
    EXPECT_EQ(PidlToPath(computer.get()), QString());
    EXPECT_EQ(PidlToPath(nullptr), QString());
    const IdListPtr volume = PathToPidl(nullptr, path(QStringLiteral("vol")));
    // A volume's path ends in a slash and a plain folder's does not. The root is a volume whose
    // path is the slash itself, which must not be doubled.
    EXPECT_EQ(PidlToPath(volume.get()), path(QStringLiteral("vol")) + u'/');
    const IdListPtr root = PathToPidl(nullptr, QStringLiteral("/"));
    EXPECT_EQ(PidlToPath(root.get()), QStringLiteral("/"));
    const IdListPtr home = PathToPidl(nullptr, path(QStringLiteral("home")));
    EXPECT_EQ(GetPidlItemCount(home.get()), 1u);
    EXPECT_EQ(PidlToPath(home.get()), path(QStringLiteral("home"))); // top-level, but a folder
    const IdListPtr note = PathToPidl(nullptr, path(QStringLiteral("home/Desktop/note.txt")));
    EXPECT_EQ(GetPidlItemCount(note.get()), 1u); // shown on the desktop
    EXPECT_EQ(PidlToPath(note.get()), path(QStringLiteral("home/Desktop/note.txt")));

    EXPECT_EQ(GetSpecialFolderKind(DesktopIDList()), SF_DESKTOP);
    EXPECT_EQ(GetSpecialFolderKind(computer.get()), SF_DRIVES);
    EXPECT_EQ(GetSpecialFolderKind(SpecialFolderLocation(platform::CSIDL_BITBUCKET).get()), SF_BITBUCKET);
    EXPECT_EQ(GetSpecialFolderKind(SpecialFolderLocation(platform::CSIDL_NETWORK).get()), SF_NETWORK);
    // Documents is a directory like vol/sub, but the special kind wins over the general one for
    // file system folders.
    EXPECT_EQ(GetSpecialFolderKind(PathToPidl(nullptr, path(QStringLiteral("home/Documents"))).get()), SF_PERSONAL);
    EXPECT_EQ(GetSpecialFolderKind(PathToPidl(nullptr, path(QStringLiteral("vol/sub"))).get()), SF_FILESYSTEMFOLDER);

    EXPECT_TRUE(IsInNetwork(PathToPidl(nullptr, path(QStringLiteral("net/share"))).get()));
    EXPECT_FALSE(IsInNetwork(volume.get()));
    EXPECT_FALSE(IsInNetwork(DesktopIDList()));
    EXPECT_FALSE(IsInNetwork(nullptr));
}

TEST_F(GlobalsTest, VolumeRootsAreDrivePaths)
{
    // Only the root of a mounted volume counts, with or without its closing slash. A folder inside
    // the volume and an empty path do not.
    const struct { QString path; bool drive; } cases[] = {
        {QStringLiteral("/"), true},
        {path(QStringLiteral("vol")), true},
        {path(QStringLiteral("vol")) + u'/', true},
        {path(QStringLiteral("net")), true},
        {path(QStringLiteral("vol/sub")), false},
        {QString(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsDrivePath(c.path), c.drive) << c.path.toStdString();

    world.tree.symlink(QStringLiteral("dangling"), path(QStringLiteral("missing")));
    // The link itself counts as existing although its target is missing. QFile::exists follows
    // links and would answer false here.
    EXPECT_TRUE(FileOrDriveExists(path(QStringLiteral("dangling"))));
    EXPECT_TRUE(FileOrDriveExists(path(QStringLiteral("vol/sub/file.txt"))));
    EXPECT_FALSE(FileOrDriveExists(path(QStringLiteral("missing"))));
}

TEST(PathHelpers, AddBackslashAndRelativePaths)
{
    // An empty path stays empty, since adding the slash would turn it into the root.
    EXPECT_EQ(AddBackslash(QString()), QString());
    EXPECT_EQ(AddBackslash(QStringLiteral("/a")), QStringLiteral("/a/"));
    EXPECT_EQ(AddBackslash(QStringLiteral("/a/")), QStringLiteral("/a/"));
    // The expected values are what remains once the common leading characters and then one slash
    // are cut, or "." when nothing remains. The cut goes by characters and not by folder names, so
    // "/srv/Gam" against "/srv/Games/x" leaves "es/x".
    const struct { const char* base; const char* path; const char* expected; } cases[] = {
        {"/srv/Games", "/srv/Games/Quake", "Quake"},
        {"/srv/Games", "/srv/Games", "."},
        {"/srv/games", "/srv/GAMES/x", "GAMES/x"}, // case-sensitive here
        {"/srv/Gam", "/srv/Games/x", "es/x"},
        {"/x", "/y/z", "y/z"},
        {"/a", "", "."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExtractRelativePath(QString::fromUtf8(c.base), QString::fromUtf8(c.path)), QString::fromUtf8(c.expected))
            << c.base << " " << c.path;
}

TEST_F(GlobalsTest, FileSizes)
{
    // A missing file gives -1, which keeps it apart from an empty file of size 0.
    EXPECT_EQ(GetFileSize(path(QStringLiteral("missing"))), -1);
    const QString big = path(QStringLiteral("big"));
    QFile f(big);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 5 GiB does not fit in 32 bits, so a size cut to its low half would come back as 1 GiB.
    ASSERT_TRUE(f.resize(5LL << 30)); // sparse
    f.close();
    EXPECT_EQ(GetFileSize(big), 5LL << 30);
}

TEST(DroppedFiles, LocalFilesInDropOrder)
{
    EXPECT_EQ(GetHDropFiles(nullptr), nullptr);
    QMimeData empty;
    // Data without files gives null like no data at all, not an empty list, so callers need a
    // single check.
    EXPECT_EQ(GetHDropFiles(&empty), nullptr);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/b/2")), QUrl(QStringLiteral("https://x/y")),
                  QUrl::fromLocalFile(QStringLiteral("/a/1"))});
    const auto files = GetHDropFiles(&data);
    ASSERT_TRUE(files);
    // The web address is left out and the drop order is kept: /b/2 stays ahead of /a/1, unsorted.
    EXPECT_EQ(*files, (QStringList{QStringLiteral("/b/2"), QStringLiteral("/a/1")}));
}

TEST(EngineStart, EngineWithoutANamespaceReportsTheShellMissing)
{
    platform::NamespacePlaces places; // no home
    const ShellEngine engine(places);
    EXPECT_FALSE(engine.started());
    EXPECT_EQ(ShellEngine::failureMessage(), QStringLiteral("Cannot find Shell!"));
    // After a failed start there is no desktop folder to work with, so started() has to be asked
    // before ShellDesktop() is used.
    EXPECT_EQ(ShellDesktop(), nullptr);
    EXPECT_TRUE(IsWinNT);
    EXPECT_FALSE(IsOldShell);
}

} // namespace
