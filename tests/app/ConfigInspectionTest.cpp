// zavel-explorer --check-config: the file chosen, the settings in effect,
// the problems with their lines and whether the kiosk session would start.
#include "app/ConfigInspection.h"

#include "tests/support/TempTree.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// One configuration and what the check must say of it. A null content differs from an empty one:
// no file is written at all.
struct Case {
    const char* what;
    const char* content;  // "@" stands for an existing folder; null: no file
    bool kioskStarts;
    const char* problem;  // a text one of the problems holds; null: no problems
    const char* setting;  // a text one of the settings holds; null: not checked
};

// An empty root stops the kiosk unless AllowUnrestricted=1 is set. ShowFiles=yes does not: it
// simply counts as off, which the settings explain without adding a problem.
const Case kCases[] = {
    {"a root that exists", "[Security]\nAccesedPath=@\n", true, nullptr, "Security/AccesedPath = @"},
    {"no root", "[Security]\nAccesedPath=\n", false, "AccesedPath не задан", nullptr},
    {"no root, everything allowed", "[Security]\nAccesedPath=\nAllowUnrestricted=1\n", true, nullptr,
     "Security/AllowUnrestricted = 1 (да)"},
    {"a root that does not exist", "[Security]\nAccesedPath=@/нет такой\n", false, "папка AccesedPath не найдена", nullptr},
    {"the key misspelt", "[Security]\nAccessedPath=@\n", false, "строка 2: неизвестный ключ AccessedPath в разделе [Security] (читается AccesedPath)",
     nullptr},
    {"the root repeated", "[Security]\nAccesedPath=\nAccesedPath=@\n", false, "строка 3", nullptr},
    {"options spelt otherwise", "[Security]\nAccesedPath=@\nShowFiles=yes\n", true, nullptr,
     "Security/ShowFiles = «yes» (нет: включает только 1)"},
    {"no file at all", nullptr, false, "AccesedPath не задан", "Personalization/ClubName = Клуб"},
};

class CheckConfig : public ::testing::TestWithParam<Case> { };

TEST_P(CheckConfig, SaysWhatTheKioskWouldMakeOfTheFile)
{
    const Case& c = GetParam();
    TempTree tree;
    const QString club = tree.folder(QStringLiteral("club"));
    const QString config = tree.path(QStringLiteral("config.ini"));
    // The placeholder becomes this test's own club folder, so AccesedPath=@ names a folder that
    // exists and @/нет такой a child of it that does not.
    if (c.content)
        tree.file(QStringLiteral("config.ini"), QString::fromUtf8(c.content).replace(u'@', club).toUtf8());
    const CommandLine commandLine = parseCommandLine({"zavel-explorer", "--check-config", "--config", config});
    ASSERT_TRUE(commandLine.checkConfig);
    const ConfigInspection inspection = inspectConfig(commandLine);
    // Holds for the row without a file too: the path given by --config is reported even when
    // nothing is there.
    EXPECT_EQ(inspection.file, config);
    EXPECT_EQ(inspection.kioskWouldStart, c.kioskStarts);
    const QString report = formatConfigInspection(inspection);
    if (c.problem)
        EXPECT_TRUE(inspection.problems.join(u'\n').contains(QString::fromUtf8(c.problem))) << report.toStdString();
    else
        EXPECT_TRUE(inspection.problems.isEmpty()) << report.toStdString();
    if (c.setting)
        EXPECT_TRUE(inspection.settings.join(u'\n').contains(QString::fromUtf8(c.setting).replace(u'@', club)))
            << report.toStdString();
    EXPECT_TRUE(report.endsWith(c.kioskStarts ? QStringLiteral("Сеанс клуба запустится.\n")
                                              : QStringLiteral("Сеанс клуба не запустится.\n")));
    // Compares two yes-or-no answers: the file must exist exactly when the row wrote one, so
    // creating a default file for the null row would fail.
    EXPECT_FALSE(QFile::exists(config) != (c.content != nullptr)) << "the check writes nothing";
}

// Test names may hold only letters, digits and underscores, so "no root" becomes no_root. Two rows
// must not end up with the same name after this.
INSTANTIATE_TEST_SUITE_P(Files, CheckConfig, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string name;
    // The cast matters because std::isalnum is undefined for negative values, which a plain char
    // may hold.
    for (const char ch : std::string(info.param.what))
        name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
});

TEST(CheckConfig, AnUnreadableFileIsAProblem)
{
    TempTree tree;
    // A folder cannot be read as a file under any account, so unlike a permission test this one
    // needs no rerun when started as root.
    const QString folder = tree.folder(QStringLiteral("config.ini")); // a folder where the file should be
    const ConfigInspection inspection = inspectConfig(parseCommandLine({"x", "--check-config", "--config", folder}));
    EXPECT_FALSE(inspection.kioskWouldStart);
    // Exactly one problem: a missing AccesedPath is not reported on top of the file that could not
    // be read.
    ASSERT_EQ(inspection.problems.size(), 1);
    EXPECT_TRUE(inspection.problems.first().startsWith(QStringLiteral("файл не читается")));
}

TEST(CheckConfig, HelpAndVersionAreOptionsOfTheirOwn)
{
    EXPECT_TRUE(parseCommandLine({"x", "--help"}).help);
    EXPECT_TRUE(parseCommandLine({"x", "--version"}).version);
    EXPECT_TRUE(commandLineUsage().contains(QStringLiteral("--check-config")));
}

} // namespace
