// zavel-ns watch: prints delivered changes, stops after --count or on SIGINT.
#include "tests/app/ns/NsCommandFixture.h"

#include "platform/changes/ChangeRegistry.h"
#include "tests/support/EventLoopWait.h"

#include <QTimer>

#include <sys/stat.h>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

using Watch = NsCommandTest;

// Ends a watch that would otherwise wait for good.
void interrupt() { std::raise(SIGINT); }

TEST_F(Watch, PrintsEachChangeAsOneLine)
{
    const QString folder = path(QStringLiteral("vol/sub"));
    const QByteArray from = QFile::encodeName(folder + QStringLiteral("/file.txt"));
    const QByteArray to = QFile::encodeName(folder + QStringLiteral("/renamed.txt"));
    // The changes are made once the watch watches the folder, from its event loop.
    const WhenReady changes(
        [&] {
            const platform::ChangeRegistry* registry = ShellEngine::current()->changeRegistry();
            return registry && registry->isWatching(QFile::encodeName(folder));
        },
        [&] {
            ::rename(from.constData(), to.constData());
            ::close(::open(QFile::encodeName(folder + QStringLiteral("/new.txt")).constData(), O_CREAT | O_WRONLY, 0644));
        },
        interrupt, 120000);
    ASSERT_EQ(run({QStringLiteral("watch"), folder, QStringLiteral("--count"), QStringLiteral("2")}), 0)
        << err.toStdString();
    const QStringList lines = out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("neFileRename\t") + QFile::decodeName(from) + u'\t' + QFile::decodeName(to));
    EXPECT_EQ(lines[1], QStringLiteral("neFileCreate\t") + folder + QStringLiteral("/new.txt\t"));
}

// The whole tree below the place is watched, not only what was listed:
// a change two levels down is printed, and so is one in a folder made
// while watching.
TEST_F(Watch, RecursiveWatchesTheTreeBelowAndNewFolders)
{
    world.tree.folder(QStringLiteral("vol/sub/one/two"));
    const QString two = path(QStringLiteral("vol/sub/one/two"));
    const QString fresh = path(QStringLiteral("vol/sub/one/fresh"));
    const auto watching = [](const QString& folder) {
        const platform::ChangeRegistry* registry = ShellEngine::current()->changeRegistry();
        return registry && registry->isWatching(QFile::encodeName(folder));
    };
    // Created and closed without writing: one change, a creation.
    const auto touch = [](const QString& file) {
        ::close(::open(QFile::encodeName(file).constData(), O_CREAT | O_RDONLY, 0644));
    };
    // Each step waits, in the event loop, until the registry watches what it changes.
    int step = 0;
    QTimer steps;
    steps.setInterval(20);
    QObject::connect(&steps, &QTimer::timeout, [&] {
        if (step == 0 && watching(two)) {
            touch(two + QStringLiteral("/deep.txt"));
            ASSERT_EQ(::mkdir(QFile::encodeName(fresh).constData(), 0755), 0);
            step = 1;
        } else if (step == 1 && watching(fresh)) {
            touch(fresh + QStringLiteral("/inner.txt"));
            step = 2;
            steps.stop();
        }
    });
    steps.start();
    QTimer::singleShot(120000, [] { std::raise(SIGINT); }); // a deadline instead of a hang
    ASSERT_EQ(run({QStringLiteral("watch"), path(QStringLiteral("vol/sub")), QStringLiteral("--recursive"),
                   QStringLiteral("--count"), QStringLiteral("3")}),
              0)
        << err.toStdString();
    const QStringList lines = out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << out.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("neFileCreate\t") + two + QStringLiteral("/deep.txt\t"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("neFolderCreate\t") + fresh)) << lines[1].toStdString();
    EXPECT_EQ(lines[2], QStringLiteral("neFileCreate\t") + fresh + QStringLiteral("/inner.txt\t"));

    // When the watch ends, the registry lets its folders go.
    EXPECT_FALSE(watching(two));
    EXPECT_FALSE(watching(fresh));
}

TEST_F(Watch, InterruptEndsItCleanly)
{
    // Interrupted once the watch took SIGINT over, from its event loop.
    const WhenReady interrupted(
        [] {
            struct sigaction current {};
            ::sigaction(SIGINT, nullptr, &current);
            return current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN;
        },
        interrupt, {}, 120000);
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
