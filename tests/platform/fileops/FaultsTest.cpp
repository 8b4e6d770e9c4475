// The "nothing is lost" invariants under real and injected faults.
#include "tests/platform/fileops/FileOpsSupport.h"
#include "tests/support/Unprivileged.h"
#include "platform/fileops/FileNames.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include <gtest/gtest.h>

using namespace fileops_test;
using platform::ConflictChoice;
using platform::FileOperationKind;
using platform::FileOperationOutcome;

namespace {

// One match among the problems is enough, and a result with no problems gives false. The match is
// a case-sensitive substring, so tests can pin a fragment of a message and leave the wording
// around it free.
bool anyProblemSays(const platform::FileOperationResult& result, const QString& text)
{
    for (const auto& problem : result.problems) {
        if (problem.message.contains(text))
            return true;
    }
    return false;
}

// Both folders lie in one temporary folder and so on one file system. A test that needs a second
// volume, a full one or a read-only one mounts its own ScopedTmpfs.
class Faults : public ::testing::Test {
protected:
    // Must stay declared before src and dst: members are initialised in declaration order and both
    // paths are built from dir.path().
    TestFolder dir;
    QByteArray src = dir.path() + "/src";
    QByteArray dst = dir.path() + "/dst";

    void SetUp() override
    {
        // When no temporary folder could be made the path is empty and src would be "/src", so
        // this has to stop the test before makeFolder runs.
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(makeFolder(src));
        ASSERT_TRUE(makeFolder(dst));
    }
};

TEST_F(Faults, FreeSpaceIsCheckedBeforeAnythingIsWritten)
{
    // The volume holds 1,048,576 bytes. The first file (100,000) would fit by itself and the
    // second (2,097,152) never does, so an empty volume afterwards shows that the total was
    // weighed before the first item was begun.
    ScopedTmpfs small(1024);
    REQUIRE_TMPFS(small);
    ASSERT_TRUE(writeFile(src + "/a", pattern(100000, 1)));
    ASSERT_TRUE(writeFile(src + "/big", pattern(2 * 1024 * 1024, 2)));
    OpRun run;
    run.request = request(FileOperationKind::Copy, {src + "/a", src + "/big"}, small.path());
    EXPECT_EQ(run.go().outcome, FileOperationOutcome::Incomplete);
    EXPECT_TRUE(anyProblemSays(run.result, QStringLiteral("Недостаточно места")));
    EXPECT_TRUE(listing(small.path()).isEmpty()) << "not even the small file was started";
    // The volume is named, by the name it is mounted as.
    const QString volume = QFile::decodeName(platform::filenames::baseName(small.path()));
    EXPECT_TRUE(anyProblemSays(run.result, QStringLiteral("на «%1»: нужно").arg(volume)));
}

// Many small files on a volume with few inodes left: the bytes fit, the
// files do not, and the message counts files.
TEST_F(Faults, WantOfInodesIsToldInFiles)
{
    // Space is no obstacle: a hundred one-byte files need about 400 KiB of 4 KiB pages out of 4096
    // KiB. Only the limit of 40 inodes stands in the way.
    ScopedTmpfs small(4096, "nr_inodes=40");
    REQUIRE_TMPFS(small);
    ASSERT_TRUE(makeFolder(src + "/many"));
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(writeFile(src + "/many/f" + QByteArray::number(i), "x"));
    OpRun run;
    run.request = request(FileOperationKind::Copy, {src + "/many"}, small.path());
    EXPECT_EQ(run.go().outcome, FileOperationOutcome::Incomplete);
    // 101 is the folder "many" itself plus its 100 files.
    EXPECT_TRUE(anyProblemSays(run.result, QStringLiteral("а нужно 101 объект."))) << run.result.problems.value(0).message.toStdString();
    EXPECT_TRUE(anyProblemSays(run.result, QStringLiteral("можно записать ещё")));
    EXPECT_TRUE(listing(small.path()).isEmpty());
}

TEST_F(Faults, OutOfSpaceMidCopyLeavesTheOldDestinationAndNoPartialFile)
{
    // The source is 1536 KiB and the volume 1024 KiB, so the data cannot fit even if the old item
    // were gone.
    ScopedTmpfs small(1024);
    REQUIRE_TMPFS(small);
    ASSERT_TRUE(writeFile(small.path() + "/item", "old"));
    ASSERT_TRUE(writeFile(src + "/item", pattern(1536 * 1024, 3)));
    FaultyFileSystem fs;
    // With freeSpace failing there are no figures to refuse the copy by beforehand, so the
    // shortage has to show up while data is being written.
    fs.hook = [](const char* call, const QByteArray&) { return std::strcmp(call, "freeSpace") == 0 ? EIO : 0; };
    OpRun run;
    run.request = request(FileOperationKind::Copy, {src + "/item"}, small.path());
    run.policy.onConflict = ConflictChoice::Replace;
    run.fileSystem = &fs;
    EXPECT_EQ(run.go().outcome, FileOperationOutcome::Incomplete);
    EXPECT_TRUE(anyProblemSays(run.result, QStringLiteral("недостаточно места на диске")));
    EXPECT_EQ(readFile(small.path() + "/item"), "old");
    // The exact list matters: a temporary part left beside the old item would show up here as a
    // second name.
    EXPECT_EQ(listing(small.path()), QList<QByteArray>{"item"});
}

TEST_F(Faults, ReadOnlyDestinationIsReportedAndSourcesStay)
{
    ScopedTmpfs volume(1024);
    REQUIRE_TMPFS(volume);
    ASSERT_TRUE(volume.remountReadOnly());
    ASSERT_TRUE(writeFile(src + "/a", "a"));
    // Both kinds use the same source file, so the copy must leave it in place for the move, and
    // the move must not remove what it could not write.
    for (const auto kind : {FileOperationKind::Copy, FileOperationKind::Move}) {
        OpRun run;
        run.request = request(kind, {src + "/a"}, volume.path());
        EXPECT_EQ(run.go().outcome, FileOperationOutcome::Incomplete);
        EXPECT_TRUE(anyProblemSays(run.result, QStringLiteral("только для чтения")));
        EXPECT_EQ(readFile(src + "/a"), "a");
    }
}

TEST_F(Faults, MoveAcrossFileSystemsCopiesSyncsThenRemovesItemByItem)
{
    // A separate mount makes a plain rename from src impossible, which forces the move to copy and
    // then delete.
    ScopedTmpfs volume(8192);
    REQUIRE_TMPFS(volume);
    ASSERT_TRUE(makeFolder(src + "/folder"));
    ASSERT_TRUE(writeFile(src + "/folder/inner", pattern(70000, 4), 0600));
    // The target is relative, so the link points at its neighbour "inner" wherever the folder ends
    // up.
    ASSERT_EQ(::symlink("inner", (src + "/folder/link").constData()), 0);
    ASSERT_TRUE(writeFile(src + "/file", pattern(5000, 5)));
    FaultyFileSystem fs;
    // The order of calls is checked from this record after the run; without the flag the list
    // stays empty and the loop below would check nothing.
    fs.record = true;
    OpRun run;
    run.request = request(FileOperationKind::Move, {src + "/folder", src + "/file"}, volume.path());
    run.fileSystem = &fs;
    EXPECT_EQ(run.go().outcome, FileOperationOutcome::Done);
    EXPECT_EQ(readFile(volume.path() + "/folder/inner"), pattern(70000, 4));
    EXPECT_EQ(readFile(volume.path() + "/file"), pattern(5000, 5));
    EXPECT_TRUE(listing(src).isEmpty());

    // Each source is removed only after a sync that follows its copy.
    qsizetype lastSync = -1;
    // Both indexes start at -1 so that a removal seen before any placing fails the checks: -1 is
    // neither greater than -1 nor at least 0.
    qsizetype lastPlace = -1;
    for (qsizetype i = 0; i < qsizetype(fs.calls.size()); ++i) {
        const auto& [call, path] = fs.calls[i];
        if (call == "syncFileSystem")
            lastSync = i;
        // For renames the recorded path is the target, so this picks out items that were put in
        // place on the volume.
        if (call == "renameNoReplace" && path.startsWith(volume.path()))
            lastPlace = i;
        // Only removals below src count. With a placing at 10, a sync at 12 and an unlink at 13
        // the check passes as 12 > 10; a further placing at 14 and an unlink at 15 with no new
        // sync fails, as 12 is less than 14.
        if ((call == "unlink" || call == "removeDirectory") && path.startsWith(src)) {
            EXPECT_GT(lastSync, lastPlace) << "removed " << path.constData() << " before its copy was synced";
            EXPECT_GE(lastPlace, 0);
        }
    }
    // Changes are told per top-level item and in order, creation before removal. Nothing is
    // expected for "inner" or the link, and the first item is finished before the second is
    // announced.
    const std::vector<Change> expected = {
        {platform::SHCNE_MKDIR, volume.path() + "/folder", {}}, {platform::SHCNE_RMDIR, src + "/folder", {}},
        {platform::SHCNE_CREATE, volume.path() + "/file", {}}, {platform::SHCNE_DELETE, src + "/file", {}}};
    EXPECT_EQ(run.changes, expected);
}

TEST_F(Faults, FailedSyncKeepsTheSourceOfAMove)
{
    ScopedTmpfs volume(1024);
    REQUIRE_TMPFS(volume);
    ASSERT_TRUE(writeFile(src + "/a", "a"));
    FaultyFileSystem fs;
    // Everything but the sync works, so the copy itself succeeds. A copy that may not have reached
    // the disk is no ground for deleting the only other one.
    fs.hook = [](const char* call, const QByteArray&) { return std::strcmp(call, "syncFileSystem") == 0 ? EIO : 0; };
    OpRun run;
    run.request = request(FileOperationKind::Move, {src + "/a"}, volume.path());
    run.fileSystem = &fs;
    EXPECT_EQ(run.go().outcome, FileOperationOutcome::Incomplete);
    EXPECT_EQ(readFile(src + "/a"), "a");
}

// A failure at each step of a copy leaves no file under the item's name
// and the rest of the operation goes on.
TEST_F(Faults, InjectedFailuresLeaveNoPartialFiles)
{
    for (const char* failing : {"openForReading", "createExclusive", "copyRange", "read", "write", "close",
                                "renameNoReplace", "listDirectory", "makeDirectory"}) {
        SCOPED_TRACE(failing);
        // Each round starts from fresh trees, because makeFolder fails on a folder that already
        // exists and a good copy from the last round could hide a missing one.
        removeAll(dst);
        removeAll(src);
        ASSERT_TRUE(makeFolder(src));
        ASSERT_TRUE(makeFolder(dst));
        ASSERT_TRUE(makeFolder(src + "/folder"));
        ASSERT_TRUE(writeFile(src + "/folder/f", pattern(200000, 6)));
        ASSERT_TRUE(writeFile(src + "/plain", pattern(300000, 7)));
        FaultyFileSystem fs;
        // Declared inside the loop, so every round that fails copyRange lets one chunk through
        // again.
        bool copyRangeFailed = false;
        fs.hook = [&](const char* call, const QByteArray&) {
            // The product is zero when either strcmp is zero, that is when this round fails "read"
            // or "write". EXDEV then turns the engine away from copyRange, otherwise the call
            // under test would not be reached.
            if (std::strcmp(call, "copyRange") == 0 && std::strcmp(failing, "read") * std::strcmp(failing, "write") == 0)
                return EXDEV; // read/write only happen when copy_file_range cannot be used
            if (std::strcmp(call, failing) != 0)
                return 0;
            if (std::strcmp(call, "copyRange") == 0 && !copyRangeFailed) {
                copyRangeFailed = true;
                return 0; // fail after the first chunk: mid-file
            }
            return std::strcmp(call, "close") == 0 ? EIO : ENOSPC;
        };
        OpRun run;
        run.request = request(FileOperationKind::Move, {src + "/folder", src + "/plain"}, dst);
        // The kind set here is the one that runs, so this is a copy and the sources serve as the
        // reference for the comparisons below.
        run.request.kind = FileOperationKind::Copy;
        run.fileSystem = &fs;
        run.go();
        EXPECT_EQ(run.result.outcome, FileOperationOutcome::Incomplete);
        EXPECT_TRUE(leftovers(dst).isEmpty());
        for (const QByteArray& name : {QByteArray("folder/f"), QByteArray("plain")}) {
            // A missing copy is acceptable after a failure, a differing one is not. The flag tells
            // the two apart, since readFile returns empty bytes for a file it could not open.
            bool ok = false;
            const QByteArray copy = readFile(dst + "/" + name, &ok);
            if (ok) {
                EXPECT_EQ(copy, readFile(src + "/" + name)) << "partial " << name.constData();
            }
        }
        EXPECT_EQ(readFile(src + "/plain"), pattern(300000, 7));
    }
}

TEST_F(Faults, SourceVanishingIsReportedAndTheRestIsDone)
{
    // Only "b" is created; "gone" is listed first so that its failure comes before the item that
    // must still be copied.
    ASSERT_TRUE(writeFile(src + "/b", "b"));
    OpRun run;
    run.request = request(FileOperationKind::Copy, {src + "/gone", src + "/b"}, dst);
    EXPECT_EQ(run.go().outcome, FileOperationOutcome::Incomplete);
    EXPECT_TRUE(anyProblemSays(run.result, QStringLiteral("объект не найден")));
    EXPECT_EQ(readFile(dst + "/b"), "b");
}

// Cancelling at several moments: the item in progress leaves nothing
// partial, finished items stay complete, sources stay whole.
TEST_F(Faults, CancellingAtSeveralPointsLosesNothing)
{
    ScopedTmpfs volume(16384);
    REQUIRE_TMPFS(volume);
    struct Point {
        const char* call;
        // Counted from 1 over the whole run, not per file.
        int occurrence;
    };
    // Across file systems the data goes through read and write; the second
    // write is mid-file. A sync only comes between items when moving.
    for (const Point point : {Point{"write", 2}, Point{"createExclusive", 2}, Point{"renameNoReplace", 1},
                              Point{"syncFileSystem", 1}, Point{"lstat", 3}}) {
        for (const auto kind : {FileOperationKind::Copy, FileOperationKind::Move}) {
            // Without a sync the trigger would not fire, the copy would run to its end and the
            // outcome would not be Cancelled.
            if (kind == FileOperationKind::Copy && std::strcmp(point.call, "syncFileSystem") == 0)
                continue;
            SCOPED_TRACE(std::string(point.call) + (kind == FileOperationKind::Move ? " move" : " copy"));
            removeAll(src);
            // The volume stays mounted through all rounds, so its contents are removed rather than
            // its root, which is a mount point.
            for (const QByteArray& name : listing(volume.path()))
                removeAll(volume.path() + "/" + name);
            ASSERT_TRUE(makeFolder(src));
            ASSERT_TRUE(makeFolder(src + "/folder"));
            ASSERT_TRUE(writeFile(src + "/folder/one", pattern(5 * 1024 * 1024, 8)));
            ASSERT_TRUE(writeFile(src + "/folder/two", pattern(1000, 9)));
            ASSERT_TRUE(writeFile(src + "/three", pattern(1000, 10)));
            FaultyFileSystem fs;
            OpRun run;
            int seen = 0;
            // The count rises only for the named call and equals the occurrence once. For "write"
            // with 2, the first write passes, the second sets the flag and later ones do nothing.
            // The hook returns 0, so the call that triggers the cancel still goes through.
            fs.hook = [&](const char* call, const QByteArray&) {
                if (std::strcmp(call, point.call) == 0 && ++seen == point.occurrence)
                    run.cancel->cancel();
                return 0;
            };
            run.request = request(kind, {src + "/folder", src + "/three"}, volume.path());
            run.fileSystem = &fs;
            run.go();
            EXPECT_EQ(run.result.outcome, FileOperationOutcome::Cancelled);
            // Cancelling is an outcome, not a problem, so any message here is a real failure and
            // is printed.
            for (const auto& problem : run.result.problems)
                ADD_FAILURE() << problem.message.toStdString();
            EXPECT_TRUE(leftovers(volume.path()).isEmpty());
            const QList<std::pair<QByteArray, QByteArray>> files = {
                {"folder/one", pattern(5 * 1024 * 1024, 8)}, {"folder/two", pattern(1000, 9)}, {"three", pattern(1000, 10)}};
            // During a move a file may be at the source, on the volume or on both. It must be in
            // at least one place, and wherever its name exists the content must be complete.
            for (const auto& [name, content] : files) {
                bool atSource = false;
                bool atDest = false;
                const QByteArray s = readFile(src + "/" + name, &atSource);
                const QByteArray d = readFile(volume.path() + "/" + name, &atDest);
                EXPECT_TRUE(atSource || atDest) << name.constData() << " lost";
                if (atSource) {
                    EXPECT_EQ(s, content);
                }
                if (atDest) {
                    EXPECT_EQ(d, content);
                }
            }
        }
    }
}

// ---------------------------------------------------------------- killed mid-move

constexpr const char* kChildVariable = "ZAVEL_FILEOPS_KILL_CHILD";

// Run only as the child of KilledMidMove: moves slowly until killed.
TEST(FileOpsChild, SlowMove)
{
    const QByteArray job = qgetenv(kChildVariable);
    // In an ordinary run of all tests the variable is not set and this one steps aside.
    if (job.isEmpty())
        GTEST_SKIP() << "helper of Faults.KilledMidMoveLeavesEveryItemWholeSomewhere";
    // The first line is the destination and the others are sources: "/v\n/s/folder\n/s/top0" moves
    // two items into "/v".
    const QList<QByteArray> parts = job.split('\n');
    FaultyFileSystem slow;
    // The pause comes before the real call and nothing is made to fail. It only stretches the move
    // so that the parent can kill it partway.
    slow.hook = [](const char* call, const QByteArray&) {
        for (const char* slowed : {"copyRange", "write", "unlink", "renameNoReplace"}) {
            if (std::strcmp(call, slowed) == 0)
                QThread::msleep(10);
        }
        return 0;
    };
    OpRun run;
    run.request = request(FileOperationKind::Move, parts.mid(1), parts[0]);
    run.fileSystem = &slow;
    run.go();
}

TEST_F(Faults, KilledMidMoveLeavesEveryItemWholeSomewhere)
{
    // Room enough for everything: 12 files of 256 KiB and 12 of 1 MiB make 15 MiB of 32.
    ScopedTmpfs volume(32768);
    REQUIRE_TMPFS(volume);
    // The different delays aim the kill at different stages of the move.
    for (const int delayMs : {0, 150, 400}) {
        SCOPED_TRACE(delayMs);
        removeAll(src);
        for (const QByteArray& name : listing(volume.path()))
            removeAll(volume.path() + "/" + name);
        ASSERT_TRUE(makeFolder(src));
        QList<QByteArray> sources;
        // Names are relative, so the same entry is looked up under src and under the volume.
        QList<std::pair<QByteArray, QByteArray>> files;
        ASSERT_TRUE(makeFolder(src + "/folder"));
        sources.append(src + "/folder");
        for (int i = 0; i < 12; ++i) {
            const QByteArray name = "folder/f" + QByteArray::number(i);
            // Seeds 0 to 11 here and 100 to 111 below give each file its own content, so a mix-up
            // between files would be noticed as well.
            files.append({name, pattern(256 * 1024, i)});
        }
        for (int i = 0; i < 12; ++i) {
            const QByteArray name = "top" + QByteArray::number(i);
            files.append({name, pattern(1024 * 1024, 100 + i)});
            sources.append(src + "/" + name);
        }
        for (const auto& [name, content] : files)
            ASSERT_TRUE(writeFile(src + "/" + name, content));

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        QByteArray job = volume.path();
        for (const QByteArray& source : sources)
            job += '\n' + source;
        env.insert(QString::fromLatin1(kChildVariable), QString::fromUtf8(job));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The child is this same test program, narrowed to the one helper test; the job reaches it
        // through the environment.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=FileOpsChild.SlowMove")});
        ASSERT_TRUE(child.waitForStarted());
        // The clock starts when the child has begun writing.
        for (int i = 0; i < 2000 && listing(volume.path()).isEmpty(); ++i)
            QThread::msleep(5);
        // The polling above gives up after 2000 rounds of 5 ms, about ten seconds, so a child that
        // writes nothing cannot hang the test.
        QThread::msleep(delayMs);
        // On Unix this is SIGKILL: the child gets no chance to tidy up, so temporary parts may
        // remain and are not checked for here.
        child.kill();
        // The child must be gone before the files are read, or they could still change between the
        // two reads.
        child.waitForFinished();

        for (const auto& [name, content] : files) {
            bool atSource = false;
            bool atDest = false;
            const QByteArray s = readFile(src + "/" + name, &atSource);
            const QByteArray d = readFile(volume.path() + "/" + name, &atDest);
            EXPECT_TRUE(atSource || atDest) << name.constData() << " lost";
            if (atSource) {
                EXPECT_EQ(s, content) << name.constData() << " damaged at the source";
            }
            if (atDest) {
                EXPECT_EQ(d, content) << name.constData() << " partial under its own name";
            }
            EXPECT_TRUE((atSource && s == content) || (atDest && d == content)) << name.constData();
        }
    }
}

// ---------------------------------------------------------------- permissions

TEST_F(Faults, PermissionDeniedAsAnOrdinaryUser)
{
    // Root is not held back by permission bits, so the test runs itself again as an ordinary user
    // and passes on that run's exit code.
    if (runningAsRoot()) {
        EXPECT_EQ(runSelfUnprivileged(QStringLiteral("Faults.PermissionDeniedAsAnOrdinaryUser")), 0);
        return;
    }
    ASSERT_TRUE(writeFile(src + "/a", "a"));
    ASSERT_TRUE(makeFolder(dir.path() + "/locked", 0755));
    ASSERT_TRUE(writeFile(dir.path() + "/locked/inside", "i"));
    // The modes are tightened only after the files are in place. Without write permission on a
    // folder, names in it can be neither added nor removed, though its files can still be read.
    ASSERT_EQ(::chmod(dst.constData(), 0555), 0);
    ASSERT_EQ(::chmod((dir.path() + "/locked").constData(), 0555), 0);

    OpRun copy;
    copy.request = request(FileOperationKind::Copy, {src + "/a"}, dst);
    EXPECT_EQ(copy.go().outcome, FileOperationOutcome::Incomplete);
    EXPECT_TRUE(anyProblemSays(copy.result, QStringLiteral("отказано в доступе")));

    OpRun move; // out of a folder that cannot be changed
    move.request = request(FileOperationKind::Move, {dir.path() + "/locked/inside"}, src);
    EXPECT_EQ(move.go().outcome, FileOperationOutcome::Incomplete);
    EXPECT_EQ(readFile(dir.path() + "/locked/inside"), "i");
    // A move that cannot take the item away from its folder must not leave a second copy either.
    EXPECT_FALSE(exists(src + "/inside"));

    OpRun remove;
    remove.request = request(FileOperationKind::Delete, {dir.path() + "/locked/inside"});
    EXPECT_EQ(remove.go().outcome, FileOperationOutcome::Incomplete);
    EXPECT_TRUE(exists(dir.path() + "/locked/inside"));

    OpRun unreadable; // a file that cannot be read is reported, the others copied
    // dst is writable again, so the unreadable source is the only obstacle left.
    ASSERT_EQ(::chmod(dst.constData(), 0755), 0);
    // Mode 0000 does not hinder writing the content: it applies to later opens, not to the
    // descriptor that created the file.
    ASSERT_TRUE(writeFile(src + "/secret", "s", 0000));
    unreadable.request = request(FileOperationKind::Copy, {src + "/secret", src + "/a"}, dst);
    EXPECT_EQ(unreadable.go().outcome, FileOperationOutcome::Incomplete);
    EXPECT_FALSE(exists(dst + "/secret"));
    EXPECT_EQ(readFile(dst + "/a"), "a");
    EXPECT_TRUE(leftovers(dst).isEmpty());
}

} // namespace
