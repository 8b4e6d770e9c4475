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
    // A missing file gets the same empty fault text as a readable one, so an empty text does not
    // prove that a file exists; configFileIsThere() tells the two apart.
    EXPECT_FALSE(configFileIsThere(tree.path(QStringLiteral("none.ini"))));
}

TEST(ConfigFileFault, AFolderOrAPipeIsNoConfigurationFile)
{
    TempTree tree;
    const QString folder = tree.folder(QStringLiteral("config.ini"));
    EXPECT_EQ(configFileFault(folder), QStringLiteral("это папка, а не файл"));
    // Being there and being usable are separate answers: a folder at the path counts as present
    // although it is a fault.
    EXPECT_TRUE(configFileIsThere(folder));
    const QString pipe = tree.path(QStringLiteral("pipe.ini"));
    // Opening a pipe for reading normally blocks until a writer appears, so a check that simply
    // tried to read it would hang this test. The expected text depends on the kind of file, not on
    // its permissions, which are ordinary here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    EXPECT_EQ(configFileFault(pipe), QStringLiteral("это не обычный файл"));
}

TEST(ConfigFileFault, AFileThisAccountCannotReadIsAFault)
{
    if (runningAsRoot()) {
        // Mode bits do not stop root from reading, so the test reruns itself by name without
        // privileges and expects exit code 0. The string has to follow a rename of the test.
        EXPECT_EQ(runSelfUnprivileged(QStringLiteral("ConfigFileFault.AFileThisAccountCannotReadIsAFault")), 0);
        return;
    }
    TempTree tree;
    const QString config = tree.file(QStringLiteral("etc/config.ini"), "[Security]\nAccesedPath=/srv/games\n");
    // Write permission alone: the file can be found but not read, so the fault speaks of the file
    // and not of its folder.
    ASSERT_EQ(::chmod(QFile::encodeName(config).constData(), 0200), 0);
    EXPECT_EQ(configFileFault(config), QStringLiteral("нет прав на чтение файла"));

    const QByteArray folder = QFile::encodeName(tree.path(QStringLiteral("etc")));
    // Now the folder cannot be searched and the file cannot be looked up at all. It must still
    // count as there, or a locked configuration would pass for a missing one, and the fault now
    // names the folder.
    ASSERT_EQ(::chmod(folder.constData(), 0), 0);
    EXPECT_TRUE(configFileIsThere(config));
    EXPECT_EQ(configFileFault(config), QStringLiteral("нет прав на доступ к папке, в которой лежит файл"));
    ::chmod(folder.constData(), 0755);
}

// One file text with the complete list of warnings it must produce. The name becomes part of the
// test name, so it has to be unique and hold only letters, digits and underscores.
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
    // Whole lists are compared, so an extra, missing or reordered warning fails as well as a wrong
    // text.
    EXPECT_EQ(configWarnings(file), GetParam().warnings);
}

// Line numbers count from 1. An unknown section is reported at its header and its keys are not, so
// X=1 under [Main] adds nothing. A broken header leaves the current section unchanged: AccesedPath
// after it is outside any section at the top of a file, but belongs to [Personalization] when that
// came before. The first of repeated keys or sections counts, whatever the case of the letters; a
// repeated section gives one warning, and even the misspelt key inside it stays unmentioned. A
// quoted line is cut to 80 characters plus an ellipsis.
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
        WarningCase{"repeatedKey", "[Security]\nAccesedPath=\nAccesedPath=/club\n",
                    {QStringLiteral("строка 3: повторный ключ AccesedPath в разделе [Security] не читается (действует строка 2)")}},
        WarningCase{"repeatedKeyInOtherCase", "[Security]\nShowFiles=1\n ShowHiddenObjects=1\nSHOWFILES =0\n",
                    {QStringLiteral("строка 4: повторный ключ SHOWFILES в разделе [Security] не читается (действует строка 2)")}},
        WarningCase{"repeatedThrice", "[Personalization]\nClubName=A\nClubName=B\nclubname=C\n",
                    {QStringLiteral("строка 3: повторный ключ ClubName в разделе [Personalization] не читается (действует строка 2)"),
                     QStringLiteral("строка 4: повторный ключ clubname в разделе [Personalization] не читается (действует строка 2)")}},
        WarningCase{"repeatedSection",
                    "[Security]\nShowFiles=1\n[Personalization]\nClubName=X\n[SECURITY]\nAccesedPath=/club\nAccessedPath=/x\n",
                    {QStringLiteral("строка 5: повторный раздел [SECURITY] не читается (действует раздел в строке 1)")}},
        WarningCase{"repeatedSectionAndKeyInIt",
                    "[Personalization]\nClubName=X\n[personalization]\nClubName=Y\nClubName=Z\n",
                    {QStringLiteral("строка 3: повторный раздел [personalization] не читается (действует раздел в строке 1)")}},
        WarningCase{"sameKeyInEachSectionIsNoRepeat", "[Security]\nShowFiles=1\n[Personalization]\nShowFiles=1\n",
                    {QStringLiteral("строка 4: неизвестный ключ ShowFiles в разделе [Personalization]")}},
        WarningCase{"repeatedUnknownsAreUnknownEachTime", "[Main]\n[Main]\n[Security]\nX=1\nX=2\n",
                    {QStringLiteral("строка 1: неизвестный раздел [Main]"), QStringLiteral("строка 2: неизвестный раздел [Main]"),
                     QStringLiteral("строка 4: неизвестный ключ X в разделе [Security]"),
                     QStringLiteral("строка 5: неизвестный ключ X в разделе [Security]")}},
        WarningCase{"brokenHeaderIsNoRepeat", "[Security\n[Security]\nShowFiles=1\n",
                    {QStringLiteral("строка 1: заголовок раздела без закрывающей скобки: [Security")}},
        WarningCase{"hugeLineIsQuotedCut", "[Security]\n" + QByteArray(1000, 'x') + "\n",
                    {QStringLiteral("строка 2: строка без «=» не читается: ") + QString(80, u'x') + u'…'}},
        WarningCase{"severalAtOnce", "[Main]\nX=1\n[Security]\nShowFile=1\n[Personalisation]\nClubName=X\n",
                    {QStringLiteral("строка 1: неизвестный раздел [Main]"),
                     QStringLiteral("строка 4: неизвестный ключ ShowFile в разделе [Security]"),
                     QStringLiteral("строка 5: неизвестный раздел [Personalisation]")}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConfigWarnings, AtMostFiftyAreNamedThenHowManyMore)
{
    TempTree tree;
    QByteArray content = "[Security]\n";
    for (int i = 0; i < 60; ++i)
        content += "junk " + QByteArray::number(i) + "\n";
    const QStringList warnings = configWarnings(platform::IniFile(tree.file(QStringLiteral("config.ini"), content)));
    // Fifty named problems and one closing entry, which counts the remaining 60 - 50 = 10.
    ASSERT_EQ(warnings.size(), kNamedConfigProblems + 1);
    EXPECT_EQ(warnings.first(), QStringLiteral("строка 2: строка без «=» не читается: junk 0"));
    EXPECT_EQ(warnings[kNamedConfigProblems - 1], QStringLiteral("строка 51: строка без «=» не читается: junk 49"));
    EXPECT_EQ(warnings.last(), QStringLiteral("… и ещё строк: 10"));

    // Exactly fifty: no line about more.
    content = "[Security]\n";
    for (int i = 0; i < 50; ++i)
        content += "junk\n";
    // Fifty is still within the cap; the closing entry appears from the fifty-first problem on.
    EXPECT_EQ(configWarnings(platform::IniFile(tree.file(QStringLiteral("fifty.ini"), content))).size(), 50);
}

// A big generated file (a hostile one held four million lines) is read in
// one pass: the cap holds, lines after the junk still count.
TEST(ConfigWarnings, ABigFileIsJudgedWholeAndItsWarningStaysShort)
{
    TempTree tree;
    constexpr int kJunk = 200000;
    QByteArray content = "[Security]\nShowFiles=0\n";
    // A junk line is 25 bytes with its newline, so 26 for each and 200 for the other lines hold
    // the whole text without growing the buffer again.
    content.reserve(kJunk * 26 + 200);
    for (int i = 0; i < kJunk; ++i)
        content += "junk line without equals\n";
    content += "AccesedPath=/club\nShowFiles=1\n[Personalization]\nClubName=Big\n";
    const platform::IniFile file(tree.file(QStringLiteral("config.ini"), content));
    const ConfigReport report = checkConfig(file);
    // The cap holds here too, and the closing entry counts 200000 + 1 - 50 = 199951 more.
    ASSERT_EQ(report.warnings.size(), kNamedConfigProblems + 1);
    EXPECT_EQ(report.warnings.first(), QStringLiteral("строка 3: строка без «=» не читается: junk line without equals"));
    // The junk lines and the repeated ShowFiles, less the fifty named.
    EXPECT_EQ(report.warnings.last(), QStringLiteral("… и ещё строк: %1").arg(kJunk + 1 - kNamedConfigProblems));
    // The fifty named lines have about 62 characters each, some 3200 when joined, so the bound
    // leaves room; naming every junk line would take millions.
    EXPECT_LT(report.warnings.join(u'\n').size(), 5000);
    EXPECT_EQ(report.ignoredRootLine, 0); // the one AccesedPath is read
    EXPECT_EQ(file.readString(QStringLiteral("Security"), QStringLiteral("AccesedPath"), QString()), QStringLiteral("/club"));
    EXPECT_EQ(file.readString(QStringLiteral("Security"), QStringLiteral("ShowFiles"), QString()), QStringLiteral("0"));
    EXPECT_EQ(file.readString(QStringLiteral("Personalization"), QStringLiteral("ClubName"), QString()), QStringLiteral("Big"));
}

// A file text and the line, counted from 1, of the first root folder that is passed over; 0 means
// there is none.
struct RootLineCase {
    const char* name;
    QByteArray content;
    int ignoredRootLine;
};

class IgnoredRootLine : public ::testing::TestWithParam<RootLineCase> {};

// The line a kiosk session must not start without: a root folder named
// where reading does not look.
TEST_P(IgnoredRootLine, IsTheFirstRootFolderReadingPassesOver)
{
    TempTree tree;
    EXPECT_EQ(checkConfig(platform::IniFile(tree.file(QStringLiteral("config.ini"), GetParam().content))).ignoredRootLine,
              GetParam().ignoredRootLine);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IgnoredRootLine,
    ::testing::Values(RootLineCase{"none", "[Security]\nAccesedPath=/club\n", 0},
                      RootLineCase{"emptyThenFolder", "[Security]\nAccesedPath=\naccesedpath=/club\n", 3},
                      RootLineCase{"folderThenOther", "[Security]\nAccesedPath=/club\nAccesedPath=/other\n", 3},
                      RootLineCase{"emptyTwice", "[Security]\nAccesedPath=\nAccesedPath=\n", 0},
                      RootLineCase{"inARepeatedSection", "[Security]\nShowFiles=1\n[Security]\nAccesedPath=/club\n", 4},
                      RootLineCase{"inAnotherSection", "[Security]\n[Personalization]\nAccesedPath=/club\n", 0},
                      RootLineCase{"misspeltIsNoRoot", "[Security]\nAccesedPath=\nAccessedPath=/club\n", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConfigWarnings, ThePackagedFileHasNone)
{
    // QStringLiteral needs a literal at compile time, so ZAVEL_PACKAGED_CONFIG has to be defined
    // as a quoted path. A key or section added to that file without the checker knowing it fails
    // here.
    EXPECT_EQ(configWarnings(platform::IniFile(QStringLiteral(ZAVEL_PACKAGED_CONFIG))), QStringList());
}

} // namespace
