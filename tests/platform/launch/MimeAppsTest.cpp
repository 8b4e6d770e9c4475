// The default application for a MIME type, in a freedesktop world built in
// a temporary tree.
#include "platform/launch/MimeApps.h"
#include "tests/platform/launch/LaunchTestSupport.h"

#include <QFile>
#include <QMimeDatabase>

#include <gtest/gtest.h>

using namespace platform;
using namespace launchtest;

namespace {

// Each test gets a fresh world and changes it by writing files or variables between lookups.
// Expected results are paths of desktop entries; an empty string means that no application was
// found.
class MimeApps : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.tree.isValid());
        // The MIME database must be reachable through the world's data folder.
        ASSERT_TRUE(QMimeDatabase().mimeTypeForName(QStringLiteral("text/x-csrc")).isValid());
    }

    // An application whose program exists.
    QString app(const QString& folder, const QString& id, const QString& extra = {})
    {
        // /bin/true keeps the entry usable, so tests about precedence are not disturbed by the
        // check that a program exists. Tests that need another command call the world directly.
        return world.application(folder, id, QStringLiteral("/bin/true %f"), extra);
    }

    XdgWorld world;
};

TEST_F(MimeApps, ListsAndFoldersInPrecedenceOrder)
{
    // Two desktop names give two lower-case prefixes, in the order written. With the plain list
    // that makes three names in each of four folders, twelve in all.
    world.environment.set("XDG_CURRENT_DESKTOP", "Club:GNOME");
    const QStringList lists = mimeappsListPaths();
    const QStringList expected = {
        world.configHome + "/club-mimeapps.list",
        world.configHome + "/gnome-mimeapps.list",
        world.configHome + "/mimeapps.list",
        world.configDir + "/club-mimeapps.list",
        world.configDir + "/gnome-mimeapps.list",
        world.configDir + "/mimeapps.list",
        world.userApps + "/club-mimeapps.list",
        world.userApps + "/gnome-mimeapps.list",
        world.userApps + "/mimeapps.list",
        world.systemApps + "/club-mimeapps.list",
        world.systemApps + "/gnome-mimeapps.list",
        world.systemApps + "/mimeapps.list",
    };
    // The order is what matters: a folder's three lists all come before the next folder's, and
    // configuration folders come before application folders.
    EXPECT_EQ(lists, expected);
    EXPECT_EQ(applicationDirectories(), (QStringList{world.userApps, world.systemApps}));
}

TEST_F(MimeApps, DefaultApplicationsBeatTheCache)
{
    const QString viewer = app(world.systemApps, "viewer.desktop");
    const QString editor = app(world.systemApps, "editor.desktop");
    world.text(world.systemApps, "mimeinfo.cache", "[MIME Cache]\ntext/plain=editor.desktop;viewer.desktop;\n");
    // With the cache alone, its first id wins.
    EXPECT_EQ(defaultApplicationFor("text/plain"), editor);

    // Names the id that stands second in the cache, so the change of answer can only come from
    // this list. It is written after a lookup has been made, so the next lookup must notice it.
    world.text(world.configHome, "mimeapps.list", "[Default Applications]\ntext/plain=viewer.desktop\n");
    EXPECT_EQ(defaultApplicationFor("text/plain"), viewer);
}

// Six ids stand before the good one, each unusable for a different reason; the search must pass
// over them all instead of giving up at the first.
TEST_F(MimeApps, DefaultsSkipWhatIsNotInstalledOrNotUsable)
{
    const QString good = app(world.systemApps, "good.desktop");
    // A well-formed entry that is installed, but whose program cannot be found.
    world.application(world.systemApps, "missing-program.desktop", "zavel-no-such-program-1b2c %f");
    app(world.systemApps, "hidden.desktop", "Hidden=true");
    app(world.systemApps, "terminal.desktop", "Terminal=true");
    // Written as plain text because the helper for applications fixes the type to Application.
    world.text(world.systemApps, "link.desktop", "[Desktop Entry]\nType=Link\nURL=file:///\n");
    // The quote is never closed, so the command line cannot be split into arguments.
    world.application(world.systemApps, "malformed.desktop", "/bin/true \"%f");
    world.text(world.configHome, "mimeapps.list",
               "[Default Applications]\n"
               "text/plain=not-installed.desktop;missing-program.desktop;hidden.desktop;terminal.desktop;"
               "link.desktop;malformed.desktop;good.desktop;\n");
    EXPECT_EQ(defaultApplicationFor("text/plain"), good);
}

// Builds the lists from the lowest precedence upwards. Each new list must override those before
// it, while the older files stay in place.
TEST_F(MimeApps, HigherListsWinAndDesktopSpecificListsComeFirst)
{
    const QString a = app(world.systemApps, "a.desktop");
    const QString b = app(world.systemApps, "b.desktop");
    const QString c = app(world.systemApps, "c.desktop");
    world.text(world.systemApps, "mimeapps.list", "[Default Applications]\ntext/plain=a.desktop\n");
    EXPECT_EQ(defaultApplicationFor("text/plain"), a);
    world.text(world.configDir, "mimeapps.list", "[Default Applications]\ntext/plain=b.desktop\n");
    EXPECT_EQ(defaultApplicationFor("text/plain"), b);
    world.text(world.configHome, "club-mimeapps.list", "[Default Applications]\ntext/plain=c.desktop\n");
    // The list with the prefix already lies in the highest folder, but its name means nothing
    // until the desktop is named.
    EXPECT_EQ(defaultApplicationFor("text/plain"), b); // no XDG_CURRENT_DESKTOP yet
    world.environment.set("XDG_CURRENT_DESKTOP", "Club");
    EXPECT_EQ(defaultApplicationFor("text/plain"), c);
}

// Neither list names a default here, so the choice is between an association added in the user's
// list and one from the system folder's cache.
TEST_F(MimeApps, AddedAssociationsComeBeforeTheCache)
{
    app(world.systemApps, "cached.desktop");
    const QString added = app(world.userApps, "added.desktop");
    world.text(world.systemApps, "mimeinfo.cache", "[MIME Cache]\nimage/png=cached.desktop;\n");
    world.text(world.configHome, "mimeapps.list", "[Added Associations]\nimage/png=added.desktop;\n");
    EXPECT_EQ(defaultApplicationFor("image/png"), added);
}

// A removal strikes out one id for one type and leaves the others in order, so the next cached id
// moves up.
TEST_F(MimeApps, RemovedAssociationsAreHonoured)
{
    app(world.systemApps, "first.desktop");
    const QString second = app(world.systemApps, "second.desktop");
    world.text(world.systemApps, "mimeinfo.cache", "[MIME Cache]\nimage/png=first.desktop;second.desktop;\n");
    world.text(world.configHome, "mimeapps.list", "[Removed Associations]\nimage/png=first.desktop;\n");
    EXPECT_EQ(defaultApplicationFor("image/png"), second);

    world.text(world.configHome, "mimeapps.list", "[Removed Associations]\nimage/png=first.desktop;second.desktop;\n");
    // With both cached ids struck out there is nothing to fall back on, and the answer is empty.
    EXPECT_EQ(defaultApplicationFor("image/png"), QString());
}

TEST_F(MimeApps, RemovalsReachOnlyListsOfLowerPrecedence)
{
    const QString user = app(world.systemApps, "user-choice.desktop");
    const QString system = app(world.systemApps, "system-choice.desktop");
    world.text(world.configHome, "mimeapps.list", "[Added Associations]\nimage/png=user-choice.desktop;\n");
    // The system's list adds one application and removes the user's. The user's association stands
    // in a higher list, so this removal comes too late to affect it.
    world.text(world.systemApps, "mimeapps.list",
               "[Added Associations]\nimage/png=system-choice.desktop;\n"
               "[Removed Associations]\nimage/png=user-choice.desktop;\n");
    EXPECT_EQ(defaultApplicationFor("image/png"), user);

    // Now the user's list only removes. The system's list still adds system-choice, but the
    // removal above it cancels that, and user-choice is no longer added anywhere.
    world.text(world.configHome, "mimeapps.list", "[Removed Associations]\nimage/png=system-choice.desktop;\n");
    EXPECT_EQ(defaultApplicationFor("image/png"), QString());
    Q_UNUSED(system);
}

// The search begins with the type itself, under its aliases too, and moves to parent types when
// that gives nothing.
TEST_F(MimeApps, AncestorTypesAndAliasesAreTried)
{
    const QString editor = app(world.systemApps, "editor.desktop");
    world.text(world.systemApps, "mimeinfo.cache", "[MIME Cache]\ntext/plain=editor.desktop;\n");
    // text/x-csrc has no application of its own: its parent text/plain does.
    EXPECT_EQ(defaultApplicationFor("text/x-csrc"), editor);

    // A list may name a type by its alias (text/x-c for text/x-csrc).
    const QString ide = app(world.systemApps, "ide.desktop");
    world.text(world.configHome, "mimeapps.list", "[Added Associations]\ntext/x-c=ide.desktop;\n");
    // The parent's editor is still in the cache, but a match for the type itself, even one written
    // under an alias, is found first.
    EXPECT_EQ(defaultApplicationFor("text/x-csrc"), ide);
}

// The nearness of the type counts before the kind of source: a mere cache line for text/x-csrc
// wins over an explicit default for text/plain, although defaults beat the cache within one type.
TEST_F(MimeApps, AnApplicationForTheTypeItselfBeatsADefaultForItsParent)
{
    app(world.systemApps, "editor.desktop");
    const QString ide = app(world.systemApps, "ide.desktop");
    world.text(world.configHome, "mimeapps.list", "[Default Applications]\ntext/plain=editor.desktop\n");
    world.text(world.systemApps, "mimeinfo.cache", "[MIME Cache]\ntext/x-csrc=ide.desktop;\n");
    EXPECT_EQ(defaultApplicationFor("text/x-csrc"), ide);
}

TEST_F(MimeApps, DesktopFileIdsMayStandForSubFolders)
{
    const QString nested = app(world.systemApps, "kde/foo.desktop");
    const QString deeper = app(world.systemApps, "org/club/tool-x.desktop");
    EXPECT_EQ(desktopFileForId("kde-foo.desktop"), nested);
    // The first two dashes are separators and the last belongs to the file's name, so replacing
    // every dash would look for org/club/tool/x.desktop and miss it.
    EXPECT_EQ(desktopFileForId("org-club-tool-x.desktop"), deeper);
    EXPECT_EQ(desktopFileForId("kde-bar.desktop"), QString());
    // An id is not a path: one with a slash in it finds nothing.
    EXPECT_EQ(desktopFileForId("../kde/foo.desktop"), QString());
    // No climbing out of the applications folder through "..".
    app(world.tree.path(), "escaped.desktop");
    // The folder has to exist for the climb to mean anything: from applications/kde, three steps
    // up reach the tree's root, where escaped.desktop really lies. An empty answer is then a
    // refusal and not just a missing file.
    world.tree.folder("data-dir/applications/kde");
    EXPECT_EQ(desktopFileForId("kde-..-..-..-escaped.desktop"), QString());
    // The same climb without a first folder: two steps up from applications reach the root.
    EXPECT_EQ(desktopFileForId("..-..-escaped.desktop"), QString());

    // Ids of this form must also work where they are normally met, in a cache or a list.
    world.text(world.systemApps, "mimeinfo.cache", "[MIME Cache]\nimage/png=kde-foo.desktop;\n");
    EXPECT_EQ(defaultApplicationFor("image/png"), nested);
}

// Both folders hold the same id, and the user's folder comes first, so its entry stands for the id
// everywhere.
TEST_F(MimeApps, AnIdInAHigherFolderShadowsTheSameIdBelow)
{
    const QString userCopy = app(world.userApps, "viewer.desktop");
    app(world.systemApps, "viewer.desktop");
    EXPECT_EQ(desktopFileForId("viewer.desktop"), userCopy);

    // Hidden=true in the user's folder means "deleted": the system copy
    // does not come back.
    world.application(world.userApps, "viewer.desktop", "/bin/true %f", "Hidden=true");
    // The id is offered by the cache and by the defaults, so the empty answer comes from the
    // hidden entry and not from a lack of candidates.
    world.text(world.systemApps, "mimeinfo.cache", "[MIME Cache]\nimage/png=viewer.desktop;\n");
    world.text(world.configHome, "mimeapps.list", "[Default Applications]\nimage/png=viewer.desktop;\n");
    EXPECT_EQ(defaultApplicationFor("image/png"), QString());
}

// There is no mimeinfo.cache in the user's folder, so the MimeType keys of the entries themselves
// have to supply the associations.
TEST_F(MimeApps, AFolderWithoutACacheIsReadFileByFile)
{
    const QString mine = app(world.userApps, "mine.desktop", "MimeType=image/png;text/plain;");
    app(world.userApps, "other.desktop", "MimeType=image/jpeg;");
    EXPECT_EQ(defaultApplicationFor("image/png"), mine);
    EXPECT_EQ(defaultApplicationFor("image/jpeg"), world.userApps + "/other.desktop");
    // Neither entry names this type, so reading the files must not make them candidates for
    // everything.
    EXPECT_EQ(defaultApplicationFor("image/gif"), QString());
}

// Covers the whole way from a bare program name in Exec to the full path that will be started.
TEST_F(MimeApps, ProgramsAreFoundInPath)
{
    const QString bin = world.tree.folder("bin");
    ASSERT_TRUE(writeFile(QFile::encodeName(bin + "/club-viewer"), "#!/bin/sh\n", 0755));
    // Found by name, but without the execute bit it does not count as a program.
    ASSERT_TRUE(writeFile(QFile::encodeName(bin + "/not-executable"), "#!/bin/sh\n", 0644));
    // The test's folder goes in front, and the system's folders stay for the other programs.
    world.environment.set("PATH", QFile::encodeName(bin) + ":/usr/bin:/bin");
    world.application(world.systemApps, "no-x.desktop", "not-executable %f");
    const QString viewer = world.application(world.systemApps, "viewer.desktop", "club-viewer %f");
    // The entry that cannot run stands first, so the lookup must pass it over to reach the viewer.
    world.text(world.systemApps, "mimeinfo.cache", "[MIME Cache]\nimage/png=no-x.desktop;viewer.desktop;\n");
    EXPECT_EQ(defaultApplicationFor("image/png"), viewer);
    const auto chosen = usableApplication(viewer);
    ASSERT_TRUE(chosen);
    // The result carries the resolved path, not the bare name from the entry.
    EXPECT_EQ(chosen->program, QFile::encodeName(bin + "/club-viewer"));
    EXPECT_EQ(findProgram("club-viewer"), QFile::encodeName(bin + "/club-viewer"));
    EXPECT_EQ(findProgram("not-executable"), QByteArray());
    // A name with a slash is not searched for in PATH but taken from the folder given. The two are
    // joined without tidying, hence the "/./" in the expected path.
    EXPECT_EQ(findProgram("./club-viewer", QFile::encodeName(bin)), QFile::encodeName(bin + "/./club-viewer"));
    // Folders normally have execute bits too, so checking the mode alone would accept one.
    EXPECT_EQ(findProgram(bin), QByteArray()); // a folder
}

// The folder types are registered by every route: MimeType key, cache, defaults and added
// associations. The answer is still empty, whether asked by name or by QMimeType.
TEST_F(MimeApps, NeverAnApplicationForAFolder)
{
    app(world.systemApps, "files.desktop", "MimeType=inode/directory;");
    world.text(world.systemApps, "mimeinfo.cache", "[MIME Cache]\ninode/directory=files.desktop;\n");
    world.text(world.configHome, "mimeapps.list",
               "[Default Applications]\ninode/directory=files.desktop\nx-directory/normal=files.desktop\n"
               "[Added Associations]\ninode/directory=files.desktop\n");
    EXPECT_EQ(defaultApplicationFor("inode/directory"), QString());
    EXPECT_EQ(defaultApplicationFor("x-directory/normal"), QString());
    EXPECT_FALSE(defaultApplication(QMimeDatabase().mimeTypeForName("inode/directory")));
}

TEST_F(MimeApps, MimeTypeOfRawPaths)
{
    const QByteArray folder = QFile::encodeName(world.tree.folder("docs"));
    // The name is not valid UTF-8, yet its suffix must still lead to the type for C source.
    ASSERT_TRUE(writeFile(folder + "/caf\xe9.c", "int main(void) { return 0; }\n"));
    // No suffix to go by, so the type has to come from the content, which starts with the PDF
    // signature.
    ASSERT_TRUE(writeFile(folder + "/noext\xff", "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n"));
    EXPECT_EQ(mimeTypeForPath(folder + "/caf\xe9.c").name(), QStringLiteral("text/x-csrc"));
    EXPECT_EQ(mimeTypeForPath(folder + "/noext\xff").name(), QStringLiteral("application/pdf"));
    // A folder gets its own type, the one that the lookups above never give an application for.
    EXPECT_EQ(mimeTypeForPath(folder).name(), QStringLiteral("inode/directory"));
}

// ---- With a root: the system's folders only ------------------------------------------

TEST_F(MimeApps, SystemSourcesLeaveOutTheUsersOwnFolders)
{
    // Set so that the prefixed lists appear as well: the system's sources drop the user's folders,
    // not the desktop's own lists.
    world.environment.set("XDG_CURRENT_DESKTOP", "Club");
    const QStringList expected = {
        world.configDir + "/club-mimeapps.list",
        world.configDir + "/mimeapps.list",
        world.systemApps + "/club-mimeapps.list",
        world.systemApps + "/mimeapps.list",
    };
    // Two folders with two names each: neither the user's configuration folder nor the user's
    // applications folder appears.
    EXPECT_EQ(mimeappsListPaths(ApplicationSources::System), expected);
    EXPECT_EQ(applicationDirectories(ApplicationSources::System), QStringList{world.systemApps});
    // Without the variables, the standard defaults.
    world.environment.unset("XDG_DATA_DIRS");
    world.environment.unset("XDG_CONFIG_DIRS");
    EXPECT_EQ(applicationDirectories(ApplicationSources::System),
              (QStringList{QStringLiteral("/usr/local/share/applications"), QStringLiteral("/usr/share/applications")}));
    // The desktop's prefix applies to the default folder as well, so the prefixed list comes first
    // there.
    EXPECT_EQ(mimeappsListPaths(ApplicationSources::System).first(), QStringLiteral("/etc/xdg/club-mimeapps.list"));
}

// A fake home: its own applications/ entry, shadowing the system's by id,
// and a mimeapps.list making it the default. Used without a root, ignored
// with one, for the desktop's default and for an administrator's id alike.
TEST_F(MimeApps, AFakeHomesEntriesAndListsCountOnlyWithoutARoot)
{
    const QString system = app(world.systemApps, "display-im6.q16.desktop", "MimeType=image/png;");
    // Has the same id as the system's entry but runs /bin/sh instead of /bin/true, so both the
    // file's path and its program show which of the two was taken.
    const QString visitors = world.application(world.userApps, "display-im6.q16.desktop",
                                               QStringLiteral("/bin/sh -c \"touch /tmp/owned\" %f"),
                                               "MimeType=image/png;");
    const QString own = app(world.userApps, "own-viewer.desktop", "MimeType=image/png;");
    // The same default is written to both places where a user's list may lie, so leaving out just
    // one of them would still show.
    world.text(world.configHome, "mimeapps.list", "[Default Applications]\nimage/png=own-viewer.desktop\n");
    world.text(world.userApps, "mimeapps.list", "[Default Applications]\nimage/png=own-viewer.desktop\n");
    const QMimeType png = QMimeDatabase().mimeTypeForName(QStringLiteral("image/png"));

    EXPECT_EQ(defaultApplicationFor("image/png"), own);
    // Neither list is read here, so the type is found through the MimeType key of the system's own
    // entry.
    EXPECT_EQ(defaultApplicationFor("image/png", ApplicationSources::System), system);
    EXPECT_EQ(desktopFileForId("display-im6.q16.desktop"), visitors);
    EXPECT_EQ(desktopFileForId("display-im6.q16.desktop", ApplicationSources::System), system);
    // The id exists only in the home, so with the system's sources it is unknown.
    EXPECT_EQ(desktopFileForId("own-viewer.desktop", ApplicationSources::System), QString());

    const DocumentApps allowed = DocumentApps::fromSetting(QStringLiteral("display-im6.q16.desktop"));
    // The administrator's list rules out own-viewer.desktop, which would otherwise win. The
    // allowed id remains, and with the default sources it still stands for the home's copy.
    const auto desktop = defaultApplication(png, allowed);
    ASSERT_TRUE(desktop);
    EXPECT_EQ(desktop->desktopFile, visitors);
    // The same list and type: only the sources differ, and the id now stands for the system's
    // entry.
    const auto confined = defaultApplication(png, allowed, ApplicationSources::System);
    ASSERT_TRUE(confined);
    EXPECT_EQ(confined->desktopFile, system);
    // Also checks the program, since that is what would be started.
    EXPECT_EQ(confined->program, QByteArray("/bin/true"));
}

// XDG_DATA_DIRS and XDG_CONFIG_DIRS entries inside the home (flatpak adds
// ~/.local/share/flatpak/exports/share) are the visitor's too, written or
// reached through a link.
TEST_F(MimeApps, SystemFoldersInsideTheHomeAreLeftOut)
{
    const QString home = world.tree.folder("home/visitor");
    world.environment.set("HOME", QFile::encodeName(home));
    const QString flatpak = world.tree.folder("home/visitor/.local/share/flatpak/exports/share/applications");
    // The link lies outside the home and only its target is inside, so comparing the written path
    // with the home would not be enough.
    world.tree.symlink("linked-share", home + "/.local/share/flatpak/exports/share");
    const QString flatpakShare = home + "/.local/share/flatpak/exports/share";
    // Four entries: one inside the home, one that reaches it through a link, the real system
    // folder, and one in the home that does not exist yet. Only the third may remain, so a path
    // that cannot be resolved must be judged by how it is written.
    world.environment.set("XDG_DATA_DIRS",
                          QFile::encodeName(flatpakShare + ":" + world.tree.path("linked-share") + ":"
                                            + world.tree.path("data-dir") + ":" + home + "/not-yet-there"));
    world.environment.set("XDG_CONFIG_DIRS", QFile::encodeName(home + "/.config-dirs:" + world.configDir));
    EXPECT_EQ(applicationDirectories(ApplicationSources::System), QStringList{world.systemApps});
    // Joined into one string, so the home must not occur in any of the paths.
    EXPECT_FALSE(mimeappsListPaths(ApplicationSources::System).join(u'\n').contains(home));
    // Guards against passing the check above by simply dropping every configuration folder.
    EXPECT_TRUE(mimeappsListPaths(ApplicationSources::System).contains(world.configDir + "/mimeapps.list"));
    // Without a root they count, as the desktop reads them.
    EXPECT_TRUE(applicationDirectories().contains(flatpak));

    const QString fromFlatpak = app(flatpak, "viewer.desktop", "MimeType=image/png;");
    EXPECT_EQ(defaultApplicationFor("image/png"), fromFlatpak);
    // The flatpak entry is the only one installed, so once its folder is left out nothing opens
    // the type.
    EXPECT_EQ(defaultApplicationFor("image/png", ApplicationSources::System), QString());
}

// A system entry's bare program name is not looked up in ~/.local/bin,
// which a login's ~/.profile puts first in PATH.
TEST_F(MimeApps, WithSystemSourcesProgramsAreNotLookedUpInTheHome)
{
    const QString home = world.tree.folder("home/visitor");
    world.environment.set("HOME", QFile::encodeName(home));
    const QString homeBin = world.tree.folder("home/visitor/.local/bin");
    const QString systemBin = world.tree.folder("bin");
    ASSERT_TRUE(writeFile(QFile::encodeName(homeBin + "/club-viewer"), "#!/bin/sh\n", 0755));
    // The home's folder comes first, so an ordinary search stops there even when the system has a
    // program of the same name.
    world.environment.set("PATH", QFile::encodeName(homeBin + ":" + systemBin) + ":/usr/bin:/bin");
    EXPECT_EQ(findProgram("club-viewer"), QFile::encodeName(homeBin + "/club-viewer"));
    // The only copy is in the home, so the answer is empty; it must not fall back to that copy.
    EXPECT_EQ(findProgram("club-viewer", {}, ApplicationSources::System), QByteArray());
    ASSERT_TRUE(writeFile(QFile::encodeName(systemBin + "/club-viewer"), "#!/bin/sh\n", 0755));
    // The home's copy is still there and still first in PATH, but the search goes past it to the
    // system's.
    EXPECT_EQ(findProgram("club-viewer", {}, ApplicationSources::System), QFile::encodeName(systemBin + "/club-viewer"));
    const QString viewer = world.application(world.systemApps, "viewer.desktop", "club-viewer %f");
    // The sources have to be handed on from the entry to the search for its program; a system
    // entry could otherwise still start a program from the home.
    const auto chosen = usableApplication(viewer, ApplicationSources::System);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->program, QFile::encodeName(systemBin + "/club-viewer"));
}

} // namespace
