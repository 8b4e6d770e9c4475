/*
 * Runs the file commands on real temporary folders and small tmpfs volumes and checks the exit
 * status, the error text and what is left on disk. Most tests call runFileCommand in this process
 * through the fixture's command(), which captures the error stream. The interrupt test starts a
 * slowed-down child program instead, so that the signal hits that process and not the test. The
 * statuses seen here are 0 for done, 1 for failed or skipped and 3 for cancelled.
 */
#include "app/nsfile/FileCommands.h"
#include "tests/platform/fileops/FileOpsSupport.h"

#include "platform/trash/TrashInfo.h"

#include <QProcess>
#include <QThread>

#include <csignal>
#include <cstdio>

#include <gtest/gtest.h>

using namespace fileops_test;

namespace {

class FileCommands : public ::testing::Test {
protected:
    // Must stay the first member: the paths below are initialised from it, and members are
    // initialised in the order they are declared.
    TestFolder dir;
    QByteArray src = dir.path() + "/src";
    QByteArray dst = dir.path() + "/dst";
    QByteArray trash = dir.path() + "/Trash";

    void SetUp() override
    {
        ASSERT_TRUE(makeFolder(src));
        ASSERT_TRUE(makeFolder(dst));
    }

    // Runs a command, keeping what it wrote to standard error.
    int command(QList<QByteArray> args, QByteArray* errors = nullptr)
    {
        std::FILE* err = std::tmpfile();
        nsfile::FileCommandEnvironment environment;
        environment.err = err;
        // Sends trashed files to the test's own folder instead of the user's real trash. SetUp
        // doesn't create that folder, so the trash command has to.
        environment.homeTrash = trash;
        const int status = nsfile::runFileCommand(args, environment);
        // The stream was last written to, and C requires a repositioning call before the same
        // stream is read. It also goes back to the start, so the loop collects the whole text
        // until fread returns 0.
        std::rewind(err);
        QByteArray text;
        char buffer[4096];
        while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, err))
            text.append(buffer, qsizetype(n));
        std::fclose(err);
        if (errors)
            *errors = text;
        return status;
    }
};

TEST_F(FileCommands, CopyAndMoveAcrossFileSystemsWithConflicts)
{
    ScopedTmpfs volume(1024);
    REQUIRE_TMPFS(volume);
    ASSERT_TRUE(writeFile(src + "/a", "new"));
    ASSERT_TRUE(writeFile(volume.path() + "/a", "old"));
    QByteArray errors;
    // The order of these runs matters: skip and cancel leave the old file in place, keep-both adds
    // a second name beside it, and replace comes last because its move takes away the source the
    // others need.
    EXPECT_EQ(command({"copy", src + "/a", volume.path()}, &errors), 1) << "skipped by default";
    EXPECT_TRUE(errors.contains(QStringLiteral("пропущен").toUtf8()));
    EXPECT_EQ(readFile(volume.path() + "/a"), "old");
    EXPECT_EQ(command({"copy", "--conflict=cancel", src + "/a", volume.path()}), 3);
    EXPECT_EQ(command({"copy", "--conflict=keep-both", src + "/a", volume.path()}), 0);
    EXPECT_EQ(readFile(volume.path() + "/" + QStringLiteral("a — копия").toUtf8()), "new");
    EXPECT_EQ(command({"move", "--conflict=replace", src + "/a", volume.path()}), 0);
    EXPECT_EQ(readFile(volume.path() + "/a"), "new");
    EXPECT_FALSE(exists(src + "/a"));
    EXPECT_EQ(command({"copy", src + "/missing", dst}), 1);
    EXPECT_EQ(command({"copy", src}), 1) << "a destination is required";
    EXPECT_EQ(command({"copy", "--conflict=maybe", src, dst}), 1);
}

TEST_F(FileCommands, OntoAFullFileSystemNothingIsStartedAndTheStatusSaysSo)
{
    ScopedTmpfs volume(256);
    REQUIRE_TMPFS(volume);
    ASSERT_TRUE(writeFile(src + "/big", pattern(512 * 1024, 1)));
    QByteArray errors;
    EXPECT_EQ(command({"move", src + "/big", volume.path()}, &errors), 1);
    EXPECT_TRUE(errors.contains(QStringLiteral("Недостаточно места").toUtf8())) << errors.constData();
    // The 512 KiB file doesn't fit, and the move must be refused before anything is written: the
    // source is intact and the volume has no partial file.
    EXPECT_EQ(readFile(src + "/big"), pattern(512 * 1024, 1));
    EXPECT_TRUE(listing(volume.path()).isEmpty());
}

TEST_F(FileCommands, TrashThenRestoreByNameRoundTrips)
{
    ASSERT_TRUE(writeFile(src + "/doc.txt", "d"));
    EXPECT_EQ(command({"trash", src + "/doc.txt"}), 0);
    EXPECT_FALSE(exists(src + "/doc.txt"));
    // The info file records the full original path, which is what lets restore find the way back
    // from the bare name "doc.txt".
    const auto info = platform::parseTrashInfo(readFile(trash + "/info/doc.txt.trashinfo"));
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->path, src + "/doc.txt");
    EXPECT_EQ(command({"restore", "doc.txt"}), 0);
    EXPECT_EQ(readFile(src + "/doc.txt"), "d");
    EXPECT_TRUE(listing(trash + "/files").isEmpty());
    EXPECT_EQ(command({"restore", "doc.txt"}), 1) << "nothing left to restore";

    EXPECT_EQ(command({"mkdir", dst + "/new", dst + "/other"}), 0);
    EXPECT_EQ(listing(dst), (QList<QByteArray>{"new", "other"}));
    EXPECT_EQ(command({"mkdir", dst + "/new"}), 1);
    EXPECT_EQ(command({"delete", dst + "/new"}), 0);
    EXPECT_EQ(command({"link", src + "/doc.txt", dst}), 0);
    EXPECT_EQ(readFile(dst + "/doc.txt"), "d");
}

TEST_F(FileCommands, InterruptCancelsCleanly)
{
    ScopedTmpfs volume(8192);
    REQUIRE_TMPFS(volume);
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(writeFile(src + "/f" + QByteArray::number(i), pattern(1024 * 1024, i)));
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    // Each write in this program sleeps 20 ms and passes on at most 64 KiB, so 1 MiB takes at
    // least 16 writes or 320 ms, and the four files about 1.3 seconds.
    child.start(QStringLiteral(NSFILE_SLOW_COMMAND),
                {QStringLiteral("move"), QString::fromUtf8(src), QString::fromUtf8(volume.path())});
    ASSERT_TRUE(child.waitForStarted());
    // Waits up to 2000 × 5 ms = 10 s for the first entry on the volume, so the signal doesn't
    // arrive before the move has begun. The 100 ms after it are far shorter than the whole move.
    for (int i = 0; i < 2000 && listing(volume.path()).isEmpty(); ++i)
        QThread::msleep(5);
    QThread::msleep(100);
    ::kill(pid_t(child.processId()), SIGINT);
    ASSERT_TRUE(child.waitForFinished(30000));
    // A normal exit shows that the signal was handled and didn't kill the process; 3 is the same
    // status that --conflict=cancel gives.
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 3);
    EXPECT_TRUE(leftovers(volume.path()).isEmpty());
    for (int i = 0; i < 4; ++i) {
        const QByteArray name = "/f" + QByteArray::number(i);
        // The move may have stopped at any file, so each one may be on either side, but it must be
        // complete on at least one. The folder itself was moved, hence "/src" on the volume.
        EXPECT_TRUE(readFile(src + name) == pattern(1024 * 1024, i) || readFile(volume.path() + "/src" + name) == pattern(1024 * 1024, i));
    }
}

} // namespace
