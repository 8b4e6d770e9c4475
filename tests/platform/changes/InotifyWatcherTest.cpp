/*
 * Makes real changes in temporary folders and checks how the inotify watcher reports them as path
 * changes. The watcher passes batches to a callback while the event loop runs, and the fixture
 * appends them to one list in the order received. Tests clear that list between steps, because
 * waiting looks through everything in it and an old event would count as a new one. Moves get the
 * most attention: the report depends on which ends of a move are watched, and a watch has to
 * follow its folder or be let go.
 */
#include "platform/changes/InotifyWatcher.h"
#include "platform/changes/ShellChangeEvents.h"

#include "tests/support/EventLoopWait.h"
#include "tests/support/TempTree.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using platform::PathChange;

// One folder is watched from the start, and tests add more watches as they need them. The watcher
// is declared after the list its callback fills, so it is destroyed first and cannot call into a
// list that is gone.
class Inotify : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = QFile::encodeName(tree.folder(QStringLiteral("watched")));
        ASSERT_TRUE(watcher.isValid());
        ASSERT_TRUE(watcher.watch(folder));
    }

    QByteArray in(const char* name) const { return folder + '/' + name; }

    // Waits until a change with `event` arrives; returns everything received.
    bool waitFor(long event)
    {
        // Looks at the kind of event and not at its path, and is satisfied at once by an event
        // already in the list.
        return waitUntil([&] {
            return std::any_of(received.begin(), received.end(), [&](const PathChange& c) { return c.event == event; });
        });
    }

    TempTree tree;
    QByteArray folder;
    std::vector<PathChange> received;
    // A batch is added at the end and never replaces what is there, so the order holds across
    // batches.
    platform::InotifyWatcher watcher{[this](const std::vector<PathChange>& c) {
        received.insert(received.end(), c.begin(), c.end());
    }};
};

TEST_F(Inotify, MapsEachKindOfChange)
{
    struct Case {
        const char* what;
        std::function<void()> act;
        PathChange expected;
    };
    // The cases are steps of one story and cannot be reordered: a.txt is made, written, changed in
    // mode, renamed to b.txt and deleted, then "sub" is made, renamed and removed.
    const std::vector<Case> cases = {
        {"create file", [&] { ::close(::open(in("a.txt").constData(), O_CREAT | O_WRONLY, 0644)); },
         {platform::SHCNE_CREATE, in("a.txt"), {}}},
        {"write file", [&] { QFile f(QFile::decodeName(in("a.txt"))); f.open(QIODevice::WriteOnly); f.write("x"); },
         {platform::SHCNE_UPDATEITEM, in("a.txt"), {}}},
        {"chmod", [&] { ::chmod(in("a.txt").constData(), 0600); }, {platform::SHCNE_ATTRIBUTES, in("a.txt"), {}}},
        {"rename file", [&] { ::rename(in("a.txt").constData(), in("b.txt").constData()); },
         {platform::SHCNE_RENAMEITEM, in("a.txt"), in("b.txt")}},
        {"delete file", [&] { ::unlink(in("b.txt").constData()); }, {platform::SHCNE_DELETE, in("b.txt"), {}}},
        {"make folder", [&] { ::mkdir(in("sub").constData(), 0755); }, {platform::SHCNE_MKDIR, in("sub"), {}}},
        {"rename folder", [&] { ::rename(in("sub").constData(), in("Sub2").constData()); },
         {platform::SHCNE_RENAMEFOLDER, in("sub"), in("Sub2")}},
        {"remove folder", [&] { ::rmdir(in("Sub2").constData()); }, {platform::SHCNE_RMDIR, in("Sub2"), {}}},
    };
    for (const Case& c : cases) {
        received.clear();
        c.act();
        ASSERT_TRUE(waitFor(c.expected.event)) << c.what;
        // Searches for the expected change and does not demand that it be alone, since one action
        // can cause several events; making a file also brings one for closing it after writing.
        EXPECT_TRUE(std::find(received.begin(), received.end(), c.expected) != received.end()) << c.what;
    }
}

TEST_F(Inotify, MovesAcrossTheWatchBoundaryAreCreateAndDelete)
{
    const QByteArray outside = QFile::encodeName(tree.file(QStringLiteral("outside.txt"), "x"));
    // The old place is not watched, so the watcher sees just the arriving half of the move and has
    // no old path to report.
    ASSERT_EQ(::rename(outside.constData(), in("came.txt").constData()), 0);
    ASSERT_TRUE(waitFor(platform::SHCNE_CREATE));
    EXPECT_EQ(received.back(), (PathChange{platform::SHCNE_CREATE, in("came.txt"), {}}));

    received.clear();
    ASSERT_EQ(::rename(in("came.txt").constData(), outside.constData()), 0);
    ASSERT_TRUE(waitFor(platform::SHCNE_DELETE));
    EXPECT_EQ(received.back(), (PathChange{platform::SHCNE_DELETE, in("came.txt"), {}}));
}

TEST_F(Inotify, ChangesArriveInTheOrderTheyHappened)
{
    for (const char* name : {"1", "2", "3", "4", "5"})
        ::close(::open(in(name).constData(), O_CREAT | O_WRONLY, 0644));
    ::unlink(in("3").constData());
    ASSERT_TRUE(waitFor(platform::SHCNE_DELETE));
    std::vector<QByteArray> order;
    // Updates from closing the files are left out; how they fall between the creations is not what
    // is tested. The deletion of "3" must come last, after all five creations.
    for (const auto& c : received)
        if (c.event == platform::SHCNE_CREATE || c.event == platform::SHCNE_DELETE)
            order.push_back(c.path1);
    EXPECT_EQ(order, (std::vector<QByteArray>{in("1"), in("2"), in("3"), in("4"), in("5"), in("3")}));
}

TEST_F(Inotify, DeletedWatchedFolderReportsItselfAndIsForgotten)
{
    ASSERT_EQ(::rmdir(folder.constData()), 0);
    ASSERT_TRUE(waitFor(platform::SHCNE_RMDIR));
    EXPECT_EQ(received.front(), (PathChange{platform::SHCNE_RMDIR, folder, {}}));
    // Waited for separately, since the watch may still be listed for a moment when the removal is
    // reported.
    EXPECT_TRUE(waitUntil([&] { return !watcher.isWatching(folder); }));
}

TEST_F(Inotify, AWatchFollowsItsFolderMovedBetweenWatchedFolders)
{
    const QByteArray moving = QFile::encodeName(tree.folder(QStringLiteral("watched/moving/below")));
    const QByteArray target = QFile::encodeName(tree.folder(QStringLiteral("target")));
    ASSERT_TRUE(watcher.watch(in("moving")));
    // The folder below has a watch of its own. The kernel reports the move for its parent alone,
    // so the stored path of this watch has to be changed along with the parent's.
    ASSERT_TRUE(watcher.watch(moving));
    ASSERT_TRUE(watcher.watch(target));
    ASSERT_TRUE(waitFor(platform::SHCNE_MKDIR)); // "moving" made in the watched folder
    received.clear();

    ASSERT_EQ(::rename(in("moving").constData(), (target + "/moved").constData()), 0);
    // Both ends are watched, so the two halves of the move are joined into one rename with the old
    // and the new path.
    ASSERT_TRUE(waitFor(platform::SHCNE_RENAMEFOLDER));
    EXPECT_EQ(received.front(), (PathChange{platform::SHCNE_RENAMEFOLDER, in("moving"), target + "/moved"}));

    // What happens in it and below it is told with the new path; its move
    // is no removal.
    received.clear();
    ::close(::open((target + "/moved/a.txt").constData(), O_CREAT | O_WRONLY, 0644));
    ::close(::open((target + "/moved/below/b.txt").constData(), O_CREAT | O_WRONLY, 0644));
    ASSERT_TRUE(waitUntil([&] { return received.size() >= 4; })); // each file: create, close after write
    std::vector<PathChange> creations;
    for (const PathChange& c : received) {
        EXPECT_NE(c.event, platform::SHCNE_RMDIR) << c.path1.constData();
        if (c.event == platform::SHCNE_CREATE)
            creations.push_back(c);
    }
    // The second path shows that the watch below was carried along: it begins with the new place
    // although that folder itself was not the one renamed.
    EXPECT_EQ(creations, (std::vector<PathChange>{{platform::SHCNE_CREATE, target + "/moved/a.txt", {}},
                                                  {platform::SHCNE_CREATE, target + "/moved/below/b.txt", {}}}));
}

TEST_F(Inotify, AFolderMovedWhereNoWatchSeesItIsLetGo)
{
    const QByteArray below = QFile::encodeName(tree.folder(QStringLiteral("watched/leaving/below")));
    ASSERT_TRUE(watcher.watch(in("leaving")));
    ASSERT_TRUE(watcher.watch(below));
    const QByteArray away = QFile::encodeName(tree.path(QStringLiteral("away")));
    ASSERT_TRUE(waitFor(platform::SHCNE_MKDIR)); // "leaving" made in the watched folder
    received.clear();

    ASSERT_EQ(::rename(in("leaving").constData(), away.constData()), 0);
    // Both watches must go, the one on the moved folder and the one beneath it, or later events
    // there would be told under paths that no longer exist.
    ASSERT_TRUE(waitUntil([&] { return !watcher.isWatching(in("leaving")) && !watcher.isWatching(below); }));
    EXPECT_TRUE(std::find(received.begin(), received.end(), PathChange{platform::SHCNE_RMDIR, in("leaving"), {}})
                != received.end());

    // Nothing done at its new place is told under the old path.
    received.clear();
    ::close(::open((away + "/below/c.txt").constData(), O_CREAT | O_WRONLY, 0644));
    ::close(::open(in("marker").constData(), O_CREAT | O_WRONLY, 0644));
    ASSERT_TRUE(waitFor(platform::SHCNE_CREATE));
    // Waiting for the marker's update as well as its creation means both of its events are in. The
    // events of c.txt were caused earlier and would be in the list before them.
    ASSERT_TRUE(waitFor(platform::SHCNE_UPDATEITEM));
    for (const PathChange& c : received)
        EXPECT_EQ(c.path1, in("marker"));

    // A folder made again at the old path is watched afresh.
    ASSERT_TRUE(watcher.watch(QFile::encodeName(tree.folder(QStringLiteral("watched/leaving")))));
    received.clear();
    ::close(::open(in("leaving/d.txt").constData(), O_CREAT | O_WRONLY, 0644));
    ASSERT_TRUE(waitFor(platform::SHCNE_CREATE));
    EXPECT_TRUE(std::find(received.begin(), received.end(), PathChange{platform::SHCNE_CREATE, in("leaving/d.txt"), {}})
                != received.end());
}

// SetUp() watched the folder once and this call makes it two. The first unwatch() leaves one, so
// it is still watched; the second leaves none. A missing path and a plain file are both refused.
TEST_F(Inotify, WatchesAreCountedAndMissingFoldersRefused)
{
    EXPECT_TRUE(watcher.watch(folder));
    watcher.unwatch(folder);
    EXPECT_TRUE(watcher.isWatching(folder));
    watcher.unwatch(folder);
    EXPECT_FALSE(watcher.isWatching(folder));
    EXPECT_FALSE(watcher.watch(folder + "/missing"));
    EXPECT_FALSE(watcher.watch(QFile::encodeName(tree.file(QStringLiteral("plain.txt")))));
}

TEST_F(Inotify, OverflowAsksForAFullRefreshOfEachFolder)
{
    // More events than the kernel queue holds, before any is read.
    int limit = 16384;
    // The queue's real length is read from the system where possible; the number above serves if
    // the file cannot be opened.
    if (QFile f(QStringLiteral("/proc/sys/fs/inotify/max_queued_events")); f.open(QIODevice::ReadOnly))
        limit = f.readAll().trimmed().toInt();
    if (limit > 100000)
        GTEST_SKIP() << "inotify queue limit " << limit << " is too large to overflow quickly";
    // Each round causes at least two events, a creation and a deletion. With a limit of 16384 the
    // loop runs 8203 times, which gives 16406 events or more and so exceeds the queue.
    for (int i = 0; i <= limit / 2 + 10; ++i) {
        const QByteArray name = in("f") + QByteArray::number(i);
        ::close(::open(name.constData(), O_CREAT | O_WRONLY, 0644));
        ::unlink(name.constData());
    }
    // Single events are lost by then, so the watched folder as a whole is reported and whoever
    // listens can read it again.
    ASSERT_TRUE(waitFor(platform::SHCNE_UPDATEDIR));
    EXPECT_TRUE(std::find(received.begin(), received.end(), PathChange{platform::SHCNE_UPDATEDIR, folder, {}})
                != received.end());
}

} // namespace
