/*
 * Checks how arguments become a CommandLine and how configFilePath() picks the configuration file
 * from it. The plain tests mostly parse argument lists and look at the result, while the
 * ConfigLookup fixture passes that result on with two locations inside a temporary tree, so files
 * really installed on the machine play no part. Its cases pin the order: the --config value, a
 * file beside the executable, whatever sits at the installed path, and the path beside the
 * executable again when neither is there.
 */
#include "app/CommandLine.h"

#include "tests/support/TempTree.h"
#include "tests/support/Unprivileged.h"

#include <QCoreApplication>
#include <QFile>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

TEST(CommandLine, RealLocationsAreBesideTheExecutableAndUnderEtc)
{
    const ConfigLocations locations = defaultConfigLocations();
    // The test binary is the running executable here.
    EXPECT_EQ(locations.besideExecutable, QCoreApplication::applicationDirPath() + QStringLiteral("/config.ini"));
    EXPECT_EQ(locations.installed, QStringLiteral("/etc/zavel-explorer/config.ini"));
}

TEST(CommandLine, ConfigOptionInBothSpellings)
{
    EXPECT_EQ(configFilePath(parseCommandLine({"x", "--config", "/etc/zavel/config.ini"})),
              QStringLiteral("/etc/zavel/config.ini"));
    EXPECT_EQ(configFilePath(parseCommandLine({"x", "--config=/a b/c.ini"})), QStringLiteral("/a b/c.ini"));
}

TEST(CommandLine, ConfigOptionWithoutValueIsRefused)
{
    EXPECT_FALSE(parseCommandLine({"x", "--config"}).valid);
    // An empty value is refused just like a missing one.
    EXPECT_FALSE(parseCommandLine({"x", "--config="}).valid);
}

TEST(CommandLine, FullScreenOnlyWhenAsked)
{
    EXPECT_FALSE(parseCommandLine({"x"}).fullScreen);
    EXPECT_FALSE(parseCommandLine({"x", "--config", "--fullscreen"}).fullScreen); // a file of that name
    const CommandLine kiosk = parseCommandLine({"x", "--fullscreen"});
    EXPECT_TRUE(kiosk.valid);
    EXPECT_TRUE(kiosk.fullScreen);
    EXPECT_TRUE(kiosk.configPath.isEmpty());
}

TEST(CommandLine, KioskSessionCoversTheScreenToo)
{
    EXPECT_FALSE(parseCommandLine({"x"}).kiosk);
    EXPECT_FALSE(parseCommandLine({"x", "--fullscreen"}).kiosk); // full screen alone is no kiosk
    EXPECT_FALSE(parseCommandLine({"x", "--config", "--kiosk"}).kiosk); // a file of that name
    const CommandLine kiosk = parseCommandLine({"x", "--kiosk", "--config=/etc/c.ini"});
    EXPECT_TRUE(kiosk.valid);
    EXPECT_TRUE(kiosk.kiosk);
    // No --fullscreen was given, so --kiosk by itself has to set this.
    EXPECT_TRUE(kiosk.fullScreen);
    EXPECT_EQ(kiosk.configPath, QStringLiteral("/etc/c.ini"));
}

// Both places in a temporary tree: "program/" holds the executable's
// folder, "etc/" the installed configuration.
class ConfigLookup : public ::testing::Test {
protected:
    // The default argument is a bare program name, so without --config the two locations decide.
    QString lookUp(const QStringList& arguments = {QStringLiteral("zavel-explorer")}) const
    {
        return configFilePath(parseCommandLine(arguments), locations);
    }

    TempTree tree;
    // Must stay declared after tree: members are initialised in declaration order, and both paths
    // come from tree.path().
    const ConfigLocations locations{tree.path(QStringLiteral("program/config.ini")),
                                    tree.path(QStringLiteral("etc/zavel-explorer/config.ini"))};
};

TEST_F(ConfigLookup, ConfigOptionWinsOverBothFiles)
{
    tree.file(QStringLiteral("program/config.ini"));
    tree.file(QStringLiteral("etc/zavel-explorer/config.ini"));
    // The test never creates /srv/club.ini, so the option's path is returned as given and does not
    // fall back to the two files that exist.
    EXPECT_EQ(lookUp({"x", "--config", "/srv/club.ini"}), QStringLiteral("/srv/club.ini"));
}

TEST_F(ConfigLookup, FileBesideTheExecutableWinsOverTheInstalledOne)
{
    tree.file(QStringLiteral("program/config.ini"));
    tree.file(QStringLiteral("etc/zavel-explorer/config.ini"));
    EXPECT_EQ(lookUp(), locations.besideExecutable);
}

TEST_F(ConfigLookup, InstalledFileIsReadWhenNoneIsBesideTheExecutable)
{
    tree.folder(QStringLiteral("program"));
    tree.file(QStringLiteral("etc/zavel-explorer/config.ini"));
    EXPECT_EQ(lookUp(), locations.installed);
}

TEST_F(ConfigLookup, WithoutEitherFileTheOneBesideTheExecutableIsWrittenAsBefore)
{
    tree.folder(QStringLiteral("program"));
    EXPECT_EQ(lookUp(), locations.besideExecutable);
}

TEST_F(ConfigLookup, AFolderNamedConfigIniIsNoFile)
{
    // Beside the executable a folder is passed over; at the installed path it is still chosen, as
    // AFolderInstalledAsTheFileIsStillTheOneChosen checks.
    tree.folder(QStringLiteral("program/config.ini"));
    tree.file(QStringLiteral("etc/zavel-explorer/config.ini"));
    EXPECT_EQ(lookUp(), locations.installed);
}

TEST_F(ConfigLookup, UnreadableInstalledFileIsStillTheOneChosen)
{
    // Root reads every file; the visitor's account is what matters. Taken
    // for missing, the file would give way to an unrestricted one written
    // beside the executable; chosen, start-up refuses it by name.
    if (runningAsRoot()) {
        // The test reruns itself by name, so this string has to follow when the test is renamed.
        EXPECT_EQ(runSelfUnprivileged(QStringLiteral("ConfigLookup.UnreadableInstalledFileIsStillTheOneChosen")), 0);
        return;
    }
    const QString installed = tree.file(QStringLiteral("etc/zavel-explorer/config.ini"), "[Security]\n");
    // Mode 0200 lets the owner write but not read: the file exists, yet opening it for reading
    // fails.
    ASSERT_EQ(::chmod(QFile::encodeName(installed).constData(), 0200), 0);
    EXPECT_EQ(lookUp(), locations.installed);

    // The same when the folder holding it may not be looked into.
    const QString folder = tree.path(QStringLiteral("etc/zavel-explorer"));
    // With mode 0 on the folder even the file's status cannot be queried, and that must not count
    // as absence. The mode is put back at the end, since this account could not remove the
    // folder's contents without it.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0), 0);
    EXPECT_EQ(lookUp(), locations.installed);
    ::chmod(QFile::encodeName(folder).constData(), 0755);
}

TEST_F(ConfigLookup, AFolderInstalledAsTheFileIsStillTheOneChosen)
{
    tree.folder(QStringLiteral("program"));
    tree.folder(QStringLiteral("etc/zavel-explorer/config.ini"));
    EXPECT_EQ(lookUp(), locations.installed);
}

} // namespace
