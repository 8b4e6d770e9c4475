// TShellScout: binding, navigation, the current object, enumeration and filter.
#include "shell/PathHelpers.h"
#include "shell/ShellScout.h"
#include "tests/shell/EngineFixture.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The two helpers here reduce an engine's behaviour to plain strings: one drains an enumeration
// into a list of names, the other turns a raised error into its message.
class Scout : public EngineTest {
protected:
    // Steps NextObject until it returns false, so it moves the current object of `s` along. The
    // names are sorted so that expected lists don't depend on directory order; the sort is
    // case-sensitive, which puts "B.TXT" before "a.txt" in the tables below.
    QStringList objectNames(TShellScout& s)
    {
        QStringList names;
        while (s.NextObject())
            names << s.ObjectName();
        names.sort();
        return names;
    }

    // Catches EShellScoutError alone; another exception type leaves the helper and fails the test.
    // An action that doesn't throw gives "(no error)", so a missing error shows up as a readable
    // mismatch with the expected message.
    template <typename F>
    QString errorOf(F&& action)
    {
        try {
            action();
        } catch (const EShellScoutError& e) {
            return e.Message();
        }
        return QStringLiteral("(no error)");
    }
};

TEST_F(Scout, ANewEngineStandsAtComputer)
{
    TShellScout s;
    EXPECT_EQ(s.Folder(), QString());
    EXPECT_EQ(s.GetFolderSpecialFolder(), SF_DRIVES);
    EXPECT_EQ(s.GetObjectIDList(), nullptr);
    EXPECT_EQ(s.ObjectName(), QString());
    EXPECT_EQ(s.Filter(), QStringLiteral("*"));
    EXPECT_EQ(s.Version(), QStringLiteral("TShellScout V3.11"));
    // The setter is accepted but has no effect: the version reads back unchanged.
    s.SetVersion(QStringLiteral("x"));
    EXPECT_EQ(s.Version(), QStringLiteral("TShellScout V3.11"));
}

TEST_F(Scout, FolderGetsItsSlashAndMissingFoldersRaise)
{
    TShellScout s;
    s.SetFolder(path(QStringLiteral("vol/sub")));
    EXPECT_EQ(s.Folder(), path(QStringLiteral("vol/sub/")));
    // Held from before the failing call, so that the bytes of the folder list can be compared
    // afterwards: a missing path must leave the old binding untouched.
    const IdListPtr before = s.GetFolderIDList();
    // The selection serves as a marker here: a repeated SetFolder that bound anew and dropped the
    // current object would lose this name.
    s.SetObjectName(QStringLiteral("file.txt"));
    s.SetFolder(path(QStringLiteral("vol/sub/"))); // the same folder: nothing happens
    EXPECT_EQ(s.ObjectName(), QStringLiteral("file.txt"));

    const QString missing = path(QStringLiteral("nowhere"));
    EXPECT_EQ(errorOf([&] { s.SetFolder(missing); }), QStringLiteral("Cannot Find Folder: ") + missing);
    EXPECT_EQ(s.Folder(), path(QStringLiteral("vol/sub/")));
    EXPECT_TRUE(platform::idlist::sameBytes(s.GetFolderIDList().get(), before.get()));
    // Another case is another folder.
    EXPECT_EQ(errorOf([&] { s.SetFolder(path(QStringLiteral("VOL/sub"))); }),
              QStringLiteral("Cannot Find Folder: ") + path(QStringLiteral("VOL/sub")));
}

TEST_F(Scout, BindingAFileOrAVanishedFolderRaises)
{
    TShellScout s;
    // A file's path does exist, so it gets past the "Cannot Find Folder" check and fails later, at
    // binding. Unlike the missing path in the test above, this failure leaves neither a folder
    // list nor a current object.
    const QString message = QStringLiteral("ShellScout.SetFolderIDList: Desktop.BindToObject: Could not get Folder");
    EXPECT_EQ(errorOf([&] { s.SetFolder(path(QStringLiteral("vol/sub/file.txt"))); }), message);
    EXPECT_EQ(s.GetFolderIDList(), nullptr); // no folder list remains
    EXPECT_EQ(s.ObjectName(), QString());

    world.tree.folder(QStringLiteral("gone/inner"));
    s.SetFolder(path(QStringLiteral("gone")));
    // This list is taken while the folder still exists and outlives it. With the directory
    // removed, enumerating simply ends, while binding the same list raises.
    const IdListPtr gone = s.GetFolderIDList();
    ASSERT_TRUE(QDir(path(QStringLiteral("gone"))).removeRecursively());
    EXPECT_FALSE(s.NextObject());
    EXPECT_EQ(errorOf([&] { s.SetFolderIDList(gone.get()); }), message);
}

TEST_F(Scout, ObjectNameSelectsByNameByPathAndByVolumeRoot)
{
    TShellScout s;
    // A full path does two jobs: it binds the containing folder and then selects the last part, so
    // ".../vol/sub/file.txt" splits into folder "vol/sub/" and object "file.txt".
    s.SetObjectName(path(QStringLiteral("vol/sub/file.txt")));
    EXPECT_EQ(s.Folder(), path(QStringLiteral("vol/sub/")));
    EXPECT_EQ(s.ObjectName(), QStringLiteral("file.txt"));

    // "vol/" is a volume root in the test world, so its parent is Computer and not the directory
    // that physically holds it. Computer has no path, hence the empty Folder().
    s.SetObjectName(path(QStringLiteral("vol/")));
    EXPECT_EQ(s.Folder(), QString());
    EXPECT_EQ(s.GetFolderSpecialFolder(), SF_DRIVES);
    EXPECT_EQ(s.ObjectName(), path(QStringLiteral("vol/"))); // a volume root keeps its '/'

    s.SetObjectName(QStringLiteral("/"));
    EXPECT_EQ(s.ObjectName(), QStringLiteral("/"));

    // An empty name clears the selection instead of raising.
    s.SetObjectName(QString());
    EXPECT_EQ(s.GetObjectIDList(), nullptr);
}

TEST_F(Scout, ObjectNameFindsDisplayNamesAndRaisesForUnknownNames)
{
    TShellScout s;
    ASSERT_TRUE(s.SetSpecialFolder(SF_DESKTOP));
    s.SetObjectName(QStringLiteral("Компьютер")); // not parsable: found by enumeration
    EXPECT_EQ(s.GetObjectSpecialFolder(), SF_DRIVES);
    EXPECT_EQ(s.ObjectName(), QString()); // an object directly on the desktop has no file name
    EXPECT_EQ(s.GetDisplayName(), QStringLiteral("Компьютер"));

    s.SetFolder(path(QStringLiteral("vol/sub")));
    // Names are compared with their case: the folder holds "file.txt", and "FILE.TXT" is still
    // reported as not found.
    EXPECT_EQ(errorOf([&] { s.SetObjectName(QStringLiteral("FILE.TXT")); }),
              QStringLiteral("Error! Cannot find Object \"FILE.TXT\" in Folder \"%1\"").arg(path(QStringLiteral("vol/sub/"))));
}

TEST_F(Scout, GoUpAndEnterFolderWalkTheCanonicalLists)
{
    TShellScout s;
    s.SetFolder(path(QStringLiteral("vol/sub")));
    // GoUp selects the folder it has just left, so EnterFolder straight after it leads back to the
    // start.
    ASSERT_TRUE(s.GoUp());
    EXPECT_EQ(s.Folder(), path(QStringLiteral("vol/")));
    EXPECT_EQ(s.ObjectName(), QStringLiteral("sub"));
    ASSERT_TRUE(s.EnterFolder());
    EXPECT_EQ(s.Folder(), path(QStringLiteral("vol/sub/")));

    s.GoUp();
    s.GoUp(); // the volume's folder is Computer
    EXPECT_EQ(s.GetFolderSpecialFolder(), SF_DRIVES);
    EXPECT_EQ(s.ObjectName(), path(QStringLiteral("vol/")));
    s.GoUp();
    EXPECT_EQ(s.GetFolderSpecialFolder(), SF_DESKTOP);
    EXPECT_EQ(s.GetObjectSpecialFolder(), SF_DRIVES);
    s.GoUp(); // from the desktop: still the desktop
    EXPECT_EQ(s.GetFolderSpecialFolder(), SF_DESKTOP);
    // The desktop is the root of the lists and its own list has no items, which is why going up
    // from it has nowhere to lead.
    EXPECT_EQ(GetPidlItemCount(s.GetFolderIDList().get()), 0u);

    // A file is no folder to enter.
    s.SetObjectName(path(QStringLiteral("vol/sub/file.txt")));
    EXPECT_FALSE(s.EnterFolder());
    EXPECT_EQ(s.Folder(), path(QStringLiteral("vol/sub/")));
}

TEST_F(Scout, SpecialFoldersBindOrFailWithoutRaising)
{
    TShellScout s;
    s.SetFolder(path(QStringLiteral("vol")));
    // SF_FILESYSTEMFOLDER names no place of its own; asking for it leads to Computer even though
    // "vol" was bound just before.
    ASSERT_TRUE(s.SetSpecialFolder(SF_FILESYSTEMFOLDER));
    EXPECT_EQ(s.GetFolderSpecialFolder(), SF_DRIVES);
    ASSERT_TRUE(s.SetSpecialFolder(SF_PERSONAL));
    EXPECT_EQ(s.Folder(), path(QStringLiteral("home/Documents/")));
    // A special folder that can't be bound gives false and keeps the previous folder, whereas
    // SetFolder reports its failures by raising.
    EXPECT_FALSE(s.SetSpecialFolder(SF_PRINTERS));
    EXPECT_EQ(s.Folder(), path(QStringLiteral("home/Documents/")));
    ASSERT_TRUE(s.SetSpecialFolder(SF_BITBUCKET));
    // The Trash has no path to show, yet it is bound: its contents can be enumerated and have
    // display names.
    EXPECT_EQ(s.Folder(), QString());
    ASSERT_TRUE(s.NextObject());
    EXPECT_EQ(s.GetDisplayName(), QStringLiteral("old.txt"));
}

TEST_F(Scout, ShortcutsAreListedButNotEntered)
{
    world.tree.folder(QStringLiteral("l/real"));
    // "loop" points at itself and can't be resolved; "up" points at its own parent and could be
    // entered without end. Both must still be listed, so listing can't depend on following the
    // link.
    world.tree.symlink(QStringLiteral("l/loop"), path(QStringLiteral("l/loop")));
    world.tree.symlink(QStringLiteral("l/up"), path(QStringLiteral("l")));
    TShellScout s;
    s.SetFolder(path(QStringLiteral("l")));
    EXPECT_EQ(objectNames(s), (QStringList{"loop", "real", "up"}));
    s.SetObjectName(QStringLiteral("up"));
    EXPECT_TRUE(s.IsLink());
    // A link to a directory counts as a link and not as a folder, so EnterFolder refuses it and
    // the binding stays at "l/".
    EXPECT_FALSE(s.IsFolder());
    EXPECT_FALSE(s.EnterFolder());
    EXPECT_EQ(s.Folder(), path(QStringLiteral("l/")));
}

TEST_F(Scout, ANameThatIsNotUtf8IsSelectedByItsList)
{
    // The bytes ff and fe don't occur in valid UTF-8, so a QString can't be relied on to carry
    // this name. The path is therefore built and later compared as raw bytes.
    const QByteArray raw = QFile::encodeName(path(QStringLiteral("vol/sub"))) + "/bad-\xff\xfe";
    // close(-1) fails, so this one assertion also catches an open that didn't succeed.
    ASSERT_EQ(::close(::open(raw.constData(), O_CREAT | O_WRONLY, 0644)), 0);
    TShellScout s;
    s.SetFolder(path(QStringLiteral("vol/sub")));
    IdListPtr found;
    while (s.NextObject()) {
        // The odd name can't be spelled as a QString for comparison, so it is found as the entry
        // that isn't "file.txt".
        if (s.ObjectName() != QStringLiteral("file.txt"))
            found = s.GetObjectIDList();
    }
    ASSERT_TRUE(found);
    TShellScout other;
    other.SetFolder(path(QStringLiteral("vol/sub")));
    // Selecting by list avoids the lossy name: the second engine gets the item itself, and its
    // absolute list must turn back into the same bytes.
    other.SetObjectIDList(found.get());
    QByteArray back;
    ASSERT_TRUE(ShellSpace()->pathFromIdList(other.GetAbsoluteObjectIDList(), back));
    EXPECT_EQ(back, raw);
    EXPECT_FALSE(other.IsFolder());
}

// Case is ignored for Latin letters ("NOTES.TXT" fits "*.txt") but not for Cyrillic ones. "*.*"
// demands a real dot, a leading space in a mask is literal, and an empty mask fits just the empty
// name. In the last row the text ends in "b" and the mask in "c"; a matcher that retried each star
// against each position would take far too long to say no.
TEST(MatchesMask, WildcardRules)
{
    const struct { const char* name; const char* mask; bool match; } cases[] = {
        {"notes.txt", "*.txt", true}, {"NOTES.TXT", "*.txt", true}, {"notes.doc", "*.txt", false},
        {"README", "*.*", false},     {"a", "?", true},             {"ab", "?", false},
        {"", "", true},               {"a", "", false},             {"a", "a**", false},
        {"abc", "a*", true},          {"abc", "*", true},           {"x.doc", " *.doc", false},
        {"Файл.txt", "файл.txt", false}, {"Файл.txt", "Файл.*", true},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*a*a*a*a*c", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchesMask(QString::fromUtf8(c.name), QString::fromUtf8(c.mask)), c.match) << c.name << " " << c.mask;
}

TEST_F(Scout, FilterLetsFoldersThroughAndSplitsOnSemicolons)
{
    // A folder with a file-like name: it turns up in each row below, even under "*.txt", because
    // the filter applies to files.
    world.tree.folder(QStringLiteral("f/notes.doc"));
    for (const char* name : {"f/a.txt", "f/B.TXT", "f/c.doc", "f/README", "f/x"})
        world.tree.file(QString::fromLatin1(name));
    TShellScout s;
    s.SetFolder(path(QStringLiteral("f")));
    // Masks are split at ";" without trimming, so "*.txt; *.doc" yields " *.doc" with its space
    // and c.doc drops out. An empty filter becomes "*", but the empty part inside "a;;b" doesn't
    // let everything through. "README" has no dot and so fails "*.*".
    const struct { const char* filter; QStringList names; const char* readBack; } cases[] = {
        {"*.txt", {"B.TXT", "a.txt", "notes.doc"}, "*.txt"},
        {"*.txt;*.doc", {"B.TXT", "a.txt", "c.doc", "notes.doc"}, "*.txt;*.doc"},
        {"*.txt; *.doc", {"B.TXT", "a.txt", "notes.doc"}, "*.txt; *.doc"},
        {"*.*", {"B.TXT", "a.txt", "c.doc", "notes.doc"}, "*.*"},
        {"?", {"notes.doc", "x"}, "?"},
        {"", {"B.TXT", "README", "a.txt", "c.doc", "notes.doc", "x"}, "*"},
        {"a;;b", {"notes.doc"}, "a;;b"},
    };
    for (const auto& c : cases) {
        s.SetFilter(QString::fromLatin1(c.filter));
        EXPECT_EQ(s.GetFilter(), QString::fromLatin1(c.readBack));
        EXPECT_EQ(objectNames(s), c.names) << c.filter;
    }
}

TEST_F(Scout, FileSystemOnlyOnTheDesktopKeepsComputerAndNetwork)
{
    TShellScout s;
    s.SetSpecialFolder(SF_DESKTOP);
    s.SetFileSystemOnly(true);
    // Collected without sorting, so the order of the desktop's entries is part of the expectation
    // too.
    QStringList shown;
    while (s.NextObject())
        shown << s.GetDisplayName();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Компьютер"), QStringLiteral("Домашняя папка"),
                                  QStringLiteral("Сеть"), QStringLiteral("note.txt")}));
}

TEST_F(Scout, FileSystemOnlyInEachKindOfFolder)
{
    // A trashed item is outside the file system; one whose name starts
    // with "recycle" (any case) still passes.
    world.tree.file(QStringLiteral("home/.local/share/Trash/files/Recycled.txt"), "r");
    // The Trash pairs files/NAME with info/NAME.trashinfo, which records where the item came from,
    // so the two names must agree.
    world.tree.file(QStringLiteral("home/.local/share/Trash/info/Recycled.txt.trashinfo"),
                    "[Trash Info]\nPath=" + world.bytes(QStringLiteral("home/Recycled.txt")) + "\nDeletionDate=2024-05-02T10:00:00\n");
    world.tree.folder(QStringLiteral("vol/sub/dir"));
    // The trash row is where the switch makes a difference: "old.txt" is dropped and
    // "Recycled.txt" stays. The other rows expect the same names with and without it. An empty
    // path means that the place is bound as a special folder.
    const struct { const char* what; TZibShellFolder place; QString path; QStringList all; QStringList fileSystemOnly; } cases[] = {
        {"trash", SF_BITBUCKET, {}, {"Recycled.txt", "old.txt"}, {"Recycled.txt"}},
        {"computer: volumes are file-system ancestors", SF_DRIVES, {},
         {"/", path(QStringLiteral("vol/"))}, {"/", path(QStringLiteral("vol/"))}},
        {"network: everything passes", SF_NETWORK, {}, {path(QStringLiteral("net/"))}, {path(QStringLiteral("net/"))}},
        {"file-system folder", SF_FILESYSTEMFOLDER, path(QStringLiteral("vol/sub")), {"dir", "file.txt"}, {"dir", "file.txt"}},
    };
    for (const auto& c : cases) {
        // A fresh engine for each row keeps the file-system switch of one row from reaching the
        // next.
        TShellScout s;
        if (c.path.isEmpty())
            ASSERT_TRUE(s.SetSpecialFolder(c.place)) << c.what;
        else
            s.SetFolder(c.path);
        EXPECT_EQ(objectNames(s), c.all) << c.what;
        s.SetFileSystemOnly(true);
        EXPECT_EQ(objectNames(s), c.fileSystemOnly) << c.what;
    }
}

TEST_F(Scout, AnEnumerationContinuesAcrossSelectionsAndEndsOnBinding)
{
    TShellScout s;
    s.SetFolder(path(QStringLiteral("home")));
    // One step is taken and the enumeration of "home" is left unfinished. Had it survived the
    // binding below, the list would hold names from "home" instead of "file.txt".
    ASSERT_TRUE(s.NextObject());
    s.SetFolder(path(QStringLiteral("vol/sub"))); // binding ends it; the next call starts afresh
    EXPECT_EQ(objectNames(s), QStringList{"file.txt"});
}

} // namespace
