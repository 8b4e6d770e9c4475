// zavel-ns watch: prints delivered changes, stops after --count or on SIGINT.
#include "tests/app/ns/NsCommandFixture.h"

#include <QTimer>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

using Watch = NsCommandTest;

TEST_F(Watch, PrintsEachChangeAsOneLine)
{
    const QString folder = path(QStringLiteral("vol/sub"));
    const QByteArray from = QFile::encodeName(folder + QStringLiteral("/file.txt"));
    const QByteArray to = QFile::encodeName(folder + QStringLiteral("/renamed.txt"));
    QTimer::singleShot(200, [&] {
        ::rename(from.constData(), to.constData());
        ::close(::open(QFile::encodeName(folder + QStringLiteral("/new.txt")).constData(), O_CREAT | O_WRONLY, 0644));
    });
    ASSERT_EQ(run({QStringLiteral("watch"), folder, QStringLiteral("--count"), QStringLiteral("2")}), 0)
        << err.toStdString();
    const QStringList lines = out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("neFileRename\t") + QFile::decodeName(from) + u'\t' + QFile::decodeName(to));
    EXPECT_EQ(lines[1], QStringLiteral("neFileCreate\t") + folder + QStringLiteral("/new.txt\t"));
}

TEST_F(Watch, InterruptEndsItCleanly)
{
    QTimer::singleShot(200, [] { std::raise(SIGINT); });
    EXPECT_EQ(run({QStringLiteral("watch"), QStringLiteral("desktop"), QStringLiteral("--recursive")}), 0);
}

TEST_F(Watch, BadPlacesAndArguments)
{
    EXPECT_EQ(run({QStringLiteral("watch"), path(QStringLiteral("missing"))}), 2);
    EXPECT_TRUE(err.contains(QStringLiteral("Cannot Find Folder: ")));
    EXPECT_EQ(run({QStringLiteral("watch")}), 2);
    EXPECT_EQ(run({QStringLiteral("watch"), QStringLiteral("somewhere")}), 2);
    EXPECT_EQ(run({QStringLiteral("watch"), QStringLiteral("desktop"), QStringLiteral("--count"), QStringLiteral("x")}), 2);
}

} // namespace
