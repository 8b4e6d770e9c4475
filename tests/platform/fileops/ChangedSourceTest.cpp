// A source file written to while the engine reads it: the copy is kept,
// the operation says so, and a move keeps that source.
#include "tests/platform/fileops/FileOpsSupport.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <utility>

#include <gtest/gtest.h>

using namespace fileops_test;
using platform::FileOperationKind;
using platform::FileOperationOutcome;

namespace {

// The real system calls, with a writer that changes one source file right
// after the engine's first data call on it (copy_file_range, or read in
// the fallback): the moment the engine is half-way through reading it.
class WriterDuringRead : public platform::FileSystem {
public:
    QByteArray changing;          // the source written to while it is read
    std::function<void()> change; // what the writer does, once
    bool copyRangeWorks = true;   // false: the engine falls back to read/write
    QByteArray renamesFail;       // renames of items below this folder fail with EXDEV

    int openForReading(const QByteArray& path, int& fd) override
    {
        const int error = FileSystem::openForReading(path, fd);
        if (error == 0 && path == changing)
            m_watched = fd;
        return error;
    }
    int copyRange(int from, int to, std::size_t size, std::size_t& done) override
    {
        if (!copyRangeWorks)
            return EXDEV;
        const int error = FileSystem::copyRange(from, to, size, done);
        afterData(from);
        return error;
    }
    int read(int fd, char* buffer, std::size_t size, std::size_t& done) override
    {
        const int error = FileSystem::read(fd, buffer, size, done);
        afterData(fd);
        return error;
    }
    // A move across file systems without a second file system.
    int rename(const QByteArray& from, const QByteArray& to) override
    {
        return crossing(from) ? EXDEV : FileSystem::rename(from, to);
    }
    int renameNoReplace(const QByteArray& from, const QByteArray& to) override
    {
        return crossing(from) ? EXDEV : FileSystem::renameNoReplace(from, to);
    }

private:
    bool crossing(const QByteArray& from) const { return !renamesFail.isEmpty() && from.startsWith(renamesFail + '/'); }
    void afterData(int fd)
    {
        if (fd == m_watched && change)
            std::exchange(change, {})();
    }
    int m_watched = -1;
};

enum class Writer { None, Appends, RewritesInPlace };

struct Case {
    const char* name;
    FileOperationKind kind;
    bool copyRange;   // copy_file_range, or the read/write fallback
    const char* folder; // where the changing file lies below the copied items ("": it is one of them)
    Writer writer;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ChangedSource : public ::testing::TestWithParam<Case> {
protected:
    TestFolder dir;
    QByteArray src = dir.path() + "/src";
    QByteArray dst = dir.path() + "/dst";

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(makeFolder(src));
        ASSERT_TRUE(makeFolder(dst));
    }
};

void append(const QByteArray& path, const QByteArray& bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.constData(), std::size_t(bytes.size())), bytes.size());
    ::close(fd);
}

// Same size, other bytes, and a modification time set far from the
// original, so that the change is seen even where clocks are coarse.
void rewriteInPlace(const QByteArray& path, const QByteArray& bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes.constData(), std::size_t(bytes.size()), 0), bytes.size());
    const struct timespec times[2] = {{0, UTIME_OMIT}, {86400, 0}};
    ASSERT_EQ(::futimens(fd, times), 0);
    ::close(fd);
}

TEST_P(ChangedSource, CopyIsKeptTheProblemNamesTheFileAndAMoveKeepsItsSource)
{
    const Case c = GetParam();
    const bool move = c.kind == FileOperationKind::Move;
    const QByteArray below(c.folder);
    const QByteArray folder = below.isEmpty() ? src : src + '/' + below;
    const QByteArray top = src + '/' + below.left(below.indexOf('/') < 0 ? below.size() : below.indexOf('/'));
    if (!below.isEmpty()) {
        ASSERT_TRUE(makeFolder(top));
        if (folder != top) {
            ASSERT_TRUE(makeFolder(folder));
        }
    }
    const QByteArray original = pattern(300000, 11);
    ASSERT_TRUE(writeFile(folder + "/journal.log", original));
    ASSERT_TRUE(writeFile(folder + "/steady.txt", pattern(5000, 12)));

    WriterDuringRead fs;
    fs.changing = folder + "/journal.log";
    fs.copyRangeWorks = c.copyRange;
    fs.renamesFail = src;
    QByteArray expectedSource = original;
    if (c.writer == Writer::Appends) {
        expectedSource = original + "appended line\n";
        fs.change = [&] { append(fs.changing, "appended line\n"); };
    } else if (c.writer == Writer::RewritesInPlace) {
        expectedSource = pattern(300000, 13);
        fs.change = [&] { rewriteInPlace(fs.changing, expectedSource); };
    }

    OpRun run;
    run.request = request(c.kind, below.isEmpty() ? QList<QByteArray>{folder + "/journal.log", folder + "/steady.txt"}
                                                   : QList<QByteArray>{top},
                          dst);
    run.fileSystem = &fs;
    run.go();

    const QByteArray copied = below.isEmpty() ? dst : dst + '/' + below;
    EXPECT_TRUE(leftovers(dst).isEmpty());
    EXPECT_EQ(readFile(copied + "/steady.txt"), pattern(5000, 12));
    bool copyThere = false;
    readFile(copied + "/journal.log", &copyThere);
    EXPECT_TRUE(copyThere) << "the copy stays as written";

    if (c.writer == Writer::None) {
        EXPECT_EQ(run.result.outcome, FileOperationOutcome::Done);
        EXPECT_TRUE(run.result.problems.isEmpty());
        EXPECT_EQ(readFile(copied + "/journal.log"), original);
        EXPECT_EQ(exists(below.isEmpty() ? folder + "/journal.log" : top), !move);
        return;
    }
    EXPECT_EQ(run.result.outcome, FileOperationOutcome::Incomplete);
    // Only the changed file is a problem: the folders above it stay at the
    // source without an attempt to remove them.
    ASSERT_EQ(run.result.problems.size(), 1) << run.result.problems.last().message.toStdString();
    const platform::FileOperationProblem& problem = run.result.problems.first();
    EXPECT_EQ(problem.path, folder + "/journal.log");
    EXPECT_EQ(problem.message,
              move ? QStringLiteral("Файл «journal.log» изменялся во время перемещения; копия может быть неполной, "
                                    "исходный файл оставлен на месте.")
                   : QStringLiteral("Файл «journal.log» изменялся во время копирования; копия может быть неполной."));
    // Nothing is lost: the changed source stays with what was written to it;
    // in a move only what was read whole leaves its place.
    EXPECT_EQ(readFile(folder + "/journal.log"), expectedSource);
    EXPECT_EQ(exists(folder + "/steady.txt"), !move);
}

INSTANTIATE_TEST_SUITE_P(Table, ChangedSource, ::testing::Values(
    Case{"CopyAppendedCopyRange", FileOperationKind::Copy, true, "", Writer::Appends},
    Case{"CopyAppendedReadWrite", FileOperationKind::Copy, false, "", Writer::Appends},
    Case{"CopyRewrittenInFolder", FileOperationKind::Copy, true, "folder", Writer::RewritesInPlace},
    Case{"MoveAppended", FileOperationKind::Move, true, "", Writer::Appends},
    Case{"MoveRewrittenReadWrite", FileOperationKind::Move, false, "", Writer::RewritesInPlace},
    Case{"MoveAppendedInFolder", FileOperationKind::Move, true, "folder", Writer::Appends},
    Case{"MoveAppendedTwoFoldersDown", FileOperationKind::Move, true, "folder/inner", Writer::Appends},
    Case{"MoveUnchangedTwoFoldersDown", FileOperationKind::Move, true, "folder/inner", Writer::None},
    Case{"CopyUnchanged", FileOperationKind::Copy, false, "", Writer::None}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
