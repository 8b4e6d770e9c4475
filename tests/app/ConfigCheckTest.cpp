// How start-up judges the configuration file: files it cannot use, and the
// lines it does not understand.
#include "app/ConfigCheck.h"

#include "platform/core/IniFile.h"
#include "tests/support/TempTree.h"
#include "tests/support/Unprivileged.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

TEST(ConfigFileFault, AReadableFileOrNoneAtAllIsNoFault)
{
    TempTree tree;
    EXPECT_TRUE(configFileFault(tree.file(QStringLiteral("config.ini"), "[Security]\n")).isEmpty());
    EXPECT_TRUE(configFileFault(tree.path(QStringLiteral("none.ini"))).isEmpty());
    // A file on the way: nothing can be there; writing the defaults reports it.
    EXPECT_TRUE(configFileFault(tree.file(QStringLiteral("blocker")) + QStringLiteral("/config.ini")).isEmpty());
    EXPECT_FALSE(configFileIsThere(tree.path(QStringLiteral("none.ini"))));
}

TEST(ConfigFileFault, AFolderOrAPipeIsNoConfigurationFile)
{
    TempTree tree;
    const QString folder = tree.folder(QStringLiteral("config.ini"));
    EXPECT_EQ(configFileFault(folder), QStringLiteral("это папка, а не файл"));
    EXPECT_TRUE(configFileIsThere(folder));
    const QString pipe = tree.path(QStringLiteral("pipe.ini"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    EXPECT_EQ(configFileFault(pipe), QStringLiteral("это не обычный файл"));
}

TEST(ConfigFileFault, AFileThisAccountCannotReadIsAFault)
{
    if (runningAsRoot()) {
        EXPECT_EQ(runSelfUnprivileged(QStringLiteral("ConfigFileFault.AFileThisAccountCannotReadIsAFault")), 0);
        return;
    }
    TempTree tree;
    const QString config = tree.file(QStringLiteral("etc/config.ini"), "[Security]\nAccesedPath=/srv/games\n");
    ASSERT_EQ(::chmod(QFile::encodeName(config).constData(), 0200), 0);
    EXPECT_EQ(configFileFault(config), QStringLiteral("нет прав на чтение файла"));

    const QByteArray folder = QFile::encodeName(tree.path(QStringLiteral("etc")));
    ASSERT_EQ(::chmod(folder.constData(), 0), 0);
    EXPECT_TRUE(configFileIsThere(config));
    EXPECT_EQ(configFileFault(config), QStringLiteral("нет прав на доступ к папке, в которой лежит файл"));
    ::chmod(folder.constData(), 0755);
}

struct WarningCase {
    const char* name;
    QByteArray content;
    QStringList warnings;
};

class ConfigWarnings : public ::testing::TestWithParam<WarningCase> {};

TEST_P(ConfigWarnings, NameEveryLineTheExplorerDoesNotUnderstand)
{
    TempTree tree;
    const platform::IniFile file(tree.file(QStringLiteral("config.ini"), GetParam().content));
    EXPECT_EQ(configWarnings(file), GetParam().warnings);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigWarnings,
    ::testing::Values(
        WarningCase{"everyKnownKeyInAnyCase",
                    "; club\n\n[security]\nSHOWFILES=1\nShowHiddenObjects=0\naccesedpath=/srv\nAllowUnrestricted=0\n"
                    "DocumentApps=mousepad.desktop\n"
                    "# note\n[Personalization]\nClubName=X\n",
                    {}},
        WarningCase{"allowVisitorProgramsIsKnown", "[Security]\nAllowVisitorPrograms=1\n", {}},
        WarningCase{"sectionMain", "[Main]\nAccesedPath=/srv\n",
                    {QStringLiteral("строка 1: неизвестный раздел [Main]")}},
        WarningCase{"keyMisspelt", "[Security]\nAccessedPath=/srv\n",
                    {QStringLiteral("строка 2: неизвестный ключ AccessedPath в разделе [Security]")}},
        WarningCase{"keyInTheOtherSection", "[Personalization]\nAccesedPath=/srv\n",
                    {QStringLiteral("строка 2: неизвестный ключ AccesedPath в разделе [Personalization]")}},
        WarningCase{"brokenHeader", "[Security\nAccesedPath=/srv\n",
                    {QStringLiteral("строка 1: заголовок раздела без закрывающей скобки: [Security"),
                     QStringLiteral("строка 2: ключ AccesedPath вне раздела")}},
        WarningCase{"brokenHeaderAfterASection", "[Personalization]\nClubName=X\n[Security\nAccesedPath=/srv\n",
                    {QStringLiteral("строка 3: заголовок раздела без закрывающей скобки: [Security"),
                     QStringLiteral("строка 4: неизвестный ключ AccesedPath в разделе [Personalization]")}},
        WarningCase{"lineWithoutEquals", "[Security]\nAccesedPath /srv\n=1\n",
                    {QStringLiteral("строка 2: строка без «=» не читается: AccesedPath /srv"),
                     QStringLiteral("строка 3: неизвестный ключ (без имени) в разделе [Security]")}},
        WarningCase{"severalAtOnce", "[Main]\nX=1\n[Security]\nShowFile=1\n[Personalisation]\nClubName=X\n",
                    {QStringLiteral("строка 1: неизвестный раздел [Main]"),
                     QStringLiteral("строка 4: неизвестный ключ ShowFile в разделе [Security]"),
                     QStringLiteral("строка 5: неизвестный раздел [Personalisation]")}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConfigWarnings, ThePackagedFileHasNone)
{
    EXPECT_EQ(configWarnings(platform::IniFile(QStringLiteral(ZAVEL_PACKAGED_CONFIG))), QStringList());
}

} // namespace
