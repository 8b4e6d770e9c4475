#include "app/CommandLine.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

TEST(CommandLine, DefaultConfigLivesBesideTheExecutable)
{
    const CommandLine cl = parseCommandLine({QStringLiteral("zavel-explorer")});
    ASSERT_TRUE(cl.valid);
    const QString path = configFilePath(cl);
    EXPECT_TRUE(path.endsWith(QStringLiteral("/config.ini")));
    // The test binary is the running executable here.
    EXPECT_EQ(path, QCoreApplication::applicationDirPath() + QStringLiteral("/config.ini"));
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
    EXPECT_FALSE(parseCommandLine({"x", "--config="}).valid);
}

} // namespace
