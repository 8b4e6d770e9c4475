/*
 * Runs copy, move, link, rename, delete and new-folder operations on real files in a temporary
 * folder, then checks the disk, the outcome, the reported problems and the change notices. A
 * typical test builds a tree below src, puts the request into an OpRun, calls go() once and reads
 * src and dst back right after it returns. Conflicts reuses the CopyMove fixture for a table whose
 * rows pair a choice with the state expected at both ends. Objects are compared by bytes, inode,
 * mode or link text, so a result that merely has the right name does not pass.
 */
#include "tests/platform/fileops/FileOpsSupport.h"

#include "platform/fileops/FileNames.h"

#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/socket.h>
#include <cstring>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace fileops_test;
using platform::ConflictChoice;
using platform::FileOperationKind;
using platform::FileOperationOutcome;

namespace {

// Gives each test its own src and dst below one temporary folder. As both are plain folders made
// side by side there, a move between them can be done by rename.
class CopyMove : public ::testing::Test {
protected:
    TestFolder dir;
    // Members are initialised in the order they are declared, so dir has to stay above root, and
    // root above src and dst; otherwise the paths would be built from an object that does not
    // exist yet.
    QByteArray root = dir.path();
    QByteArray src = root + "/src";
    QByteArray dst = root + "/dst";

    // A failed ASSERT here makes gtest skip the test body, so no operation runs on paths whose
    // folders were not made.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(makeFolder(src));
        ASSERT_TRUE(makeFolder(dst));
    }

    // Only fills in the request; nothing touches the disk until go(). Callers may therefore still
    // set policy, fileSystem or request.allowedRoot on the returned object.
    OpRun make(FileOperationKind kind, QList<QByteArray> sources, const QByteArray& destination)
    {
        OpRun run;
        run.request = request(kind, std::move(sources), destination);
        return run;
    }
};

TEST_F(CopyMove, CopiesFilesFoldersAndLinksKeepingModesAndTimes)
{
    // The three modes checked below, 0750, 0640 and 0755, all differ, so a copy that gave
    // everything one fixed mode would fail at least two of the checks.
    ASSERT_TRUE(makeFolder(src + "/tree", 0750));
    ASSERT_TRUE(makeFolder(src + "/tree/sub"));
    ASSERT_TRUE(writeFile(src + "/tree/sub/data.bin", pattern(300000, 1), 0640));
    ASSERT_TRUE(writeFile(src + "/tree/script.sh", "#!/bin/sh\n", 0755));
    // The target does not exist, so an engine that followed the link would find nothing to copy.
    // Only the text can be carried over.
    ASSERT_EQ(::symlink("../missing-target", (src + "/tree/dangling").constData()), 0);
    // This one leads to an existing file outside the tree. Had it been followed, the copy would be
    // a regular file, and the S_ISLNK check below would fail.
    ASSERT_EQ(::symlink("/etc/passwd", (src + "/tree/outside").constData()), 0);
    // The first entry is the access time, the second the modification time. The checks below
    // compare the seconds of the second one, 1200000000.
    const struct timespec times[2] = {{1000000000, 0}, {1200000000, 500}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (src + "/tree/script.sh").constData(), times, 0), 0);
    // Has to come after the last entry is made in the folder, because creating an entry sets the
    // folder's modification time to now.
    ASSERT_EQ(::utimensat(AT_FDCWD, (src + "/tree").constData(), times, 0), 0);

    OpRun run = make(FileOperationKind::Copy, {src + "/tree"}, dst);
    EXPECT_EQ(run.go().outcome, FileOperationOutcome::Done);

    EXPECT_EQ(readFile(dst + "/tree/sub/data.bin"), pattern(300000, 1));
    struct stat info {};
    ASSERT_EQ(::stat((dst + "/tree/script.sh").constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0755u);
    EXPECT_EQ(info.st_mtim.tv_sec, 1200000000);
    ASSERT_EQ(::stat((dst + "/tree/sub/data.bin").constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    ASSERT_EQ(::stat((dst + "/tree").constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0750u);
    // Filling the copied folder changes its modification time as well, so this holds only if the
    // engine sets the folder's time after its contents are in place.
    EXPECT_EQ(info.st_mtim.tv_sec, 1200000000);
    // Links stay links with their own text, never followed.
    char target[64] = {};
    // readlink writes no terminating zero. The zeroed buffer and the size less one leave one
    // behind the text, which EXPECT_STREQ needs.
    ASSERT_GT(::readlink((dst + "/tree/dangling").constData(), target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "../missing-target");
    ASSERT_EQ(::lstat((dst + "/tree/outside").constData(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(readFile(src + "/tree/sub/data.bin"), pattern(300000, 1)); // source untouched
    EXPECT_TRUE(leftovers(dst).isEmpty());
    // The whole tree is announced by one notice for its top folder, with an empty second path; the
    // files, links and subfolder inside get none of their own.
    ASSERT_EQ(run.changes.size(), 1u);
    EXPECT_EQ(run.changes[0], Change(platform::SHCNE_MKDIR, dst + "/tree", QByteArray()));
    EXPECT_EQ(run.result.resultPaths, QList<QByteArray>{dst + "/tree"});
}

TEST_F(CopyMove, SpecialFilesAreNeverOpenedButReported)
{
    ASSERT_EQ(::mkfifo((src + "/pipe").constData(), 0644), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray sockPath = src + "/sock";
    // sun_path is a small fixed array. With a long temporary path the test stops here instead of
    // writing past its end, and the strict comparison keeps a zero behind the copied path.
    ASSERT_LT(size_t(sockPath.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, sockPath.constData(), sockPath.size());
    // Binding is what creates the socket's entry in src. The descriptor stays open during the run
    // and is closed only afterwards.
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_TRUE(writeFile(src + "/plain", "x"));

    // A reader of the pipe would block for ever: finishing at all shows it was never opened.
    OpRun run = make(FileOperationKind::Copy, {src}, dst);
    run.go();
    ::close(sock);
    EXPECT_EQ(run.result.outcome, FileOperationOutcome::Incomplete);
    // One problem for the pipe and one for the socket. The next check looks in both, so it does
    // not depend on the order in which the folder was read.
    ASSERT_EQ(run.result.problems.size(), 2);
    EXPECT_TRUE(run.result.problems[0].message.contains(QStringLiteral("именованный канал"))
                || run.result.problems[1].message.contains(QStringLiteral("именованный канал")));
    // The special files do not stop the rest: the folder is still made and the ordinary file
    // beside them is copied.
    EXPECT_EQ(listing(dst + "/src"), QList<QByteArray>{"plain"});

    // A move across nothing but a rename may take them along; a move of the
    // folder's contents by copy leaves them at the source.
}

// Copying an object into the folder it already lies in is not a conflict: no choice is set here
// and each run ends Done. The first pass makes "— копия", the second "— копия (2)", the third "—
// копия (3)", always from the same two originals.
TEST_F(CopyMove, CopyIntoTheSameFolderMakesNumberedCopies)
{
    ASSERT_TRUE(writeFile(src + "/report.txt", "r"));
    // The dot is deliberate test data: for a file the suffix goes before the extension, "report —
    // копия.txt", while a folder's dot is part of its name, so the suffix goes to the end,
    // "folder.d — копия".
    ASSERT_TRUE(makeFolder(src + "/folder.d"));
    for (int i = 0; i < 3; ++i) {
        OpRun run = make(FileOperationKind::Copy, {src + "/report.txt", src + "/folder.d"}, src);
        EXPECT_EQ(run.go().outcome, FileOperationOutcome::Done);
    }
    QList<QByteArray> expected = {
        "folder.d", QStringLiteral("folder.d — копия").toUtf8(), QStringLiteral("folder.d — копия (2)").toUtf8(),
        QStringLiteral("folder.d — копия (3)").toUtf8(), "report.txt",
        QStringLiteral("report — копия (2).txt").toUtf8(), QStringLiteral("report — копия (3).txt").toUtf8(),
        QStringLiteral("report — копия.txt").toUtf8()};
    // listing() is compared as a sequence, so the expected names must be in byte order. That is
    // not the order written above: a space (0x20) comes before a dot (0x2E), which puts "report —
    // копия (2).txt" ahead of "report — копия.txt" and "report.txt" last.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listing(src), expected);
}

TEST_F(CopyMove, NamesThatAreNotUtf8SurviveCopyMoveAndRename)
{
    // Decoding these bytes to a QString and encoding them again would not give them back, so the
    // name has to travel as a QByteArray through the whole operation, notices included.
    const QByteArray odd = "caf\xe9-\xff\xfe.txt"; // Latin-1 bytes, invalid UTF-8
    ASSERT_TRUE(writeFile(src + "/" + odd, "latin"));
    OpRun copy = make(FileOperationKind::Copy, {src + "/" + odd}, dst);
    EXPECT_EQ(copy.go().outcome, FileOperationOutcome::Done);
    EXPECT_EQ(readFile(dst + "/" + odd), "latin");

    OpRun rename;
    // A rename takes its new name as the last argument and has no destination folder. The bytes
    // 0xC0 and 0xC1 never occur in valid UTF-8, so the new name is tested as strictly as the old
    // one.
    rename.request = request(FileOperationKind::Rename, {dst + "/" + odd}, {}, "\xc0\xc1-renamed");
    EXPECT_EQ(rename.go().outcome, FileOperationOutcome::Done);
    EXPECT_EQ(readFile(dst + "/\xc0\xc1-renamed"), "latin");
    EXPECT_EQ(rename.changes.front(), Change(platform::SHCNE_RENAMEITEM, dst + "/" + odd, dst + "/\xc0\xc1-renamed"));

    // Meets no conflict only because the rename above has just freed this name in dst; the order
    // of the three runs matters.
    OpRun move = make(FileOperationKind::Move, {src + "/" + odd}, dst);
    EXPECT_EQ(move.go().outcome, FileOperationOutcome::Done);
    EXPECT_FALSE(exists(src + "/" + odd));
    EXPECT_EQ(readFile(dst + "/" + odd), "latin");

    // Copies of such a name keep its bytes.
    OpRun again = make(FileOperationKind::Copy, {dst + "/" + odd}, dst);
    EXPECT_EQ(again.go().outcome, FileOperationOutcome::Done);
    // copyName is asked for the first copy of a file; its last argument says whether the object is
    // a folder, which decides where the suffix goes.
    EXPECT_TRUE(exists(dst + "/" + platform::filenames::copyName(odd, 1, false)));
}

TEST_F(CopyMove, MoveWithinOneFileSystemIsARename)
{
    ASSERT_TRUE(makeFolder(src + "/folder"));
    ASSERT_TRUE(writeFile(src + "/folder/a", "a"));
    // The inode number is noted before the move, as the path at the source is gone afterwards.
    struct stat before {};
    ASSERT_EQ(::lstat((src + "/folder/a").constData(), &before), 0);

    // With record set, the file system keeps a list of call names and paths. It is handed over by
    // pointer, so it must live until go() has returned.
    FaultyFileSystem fs;
    fs.record = true;
    OpRun run = make(FileOperationKind::Move, {src + "/folder"}, dst);
    run.fileSystem = &fs;
    EXPECT_EQ(run.go().outcome, FileOperationOutcome::Done);
    struct stat after {};
    ASSERT_EQ(::lstat((dst + "/folder/a").constData(), &after), 0);
    // The same inode number shows that the object itself changed place. A copy made while the
    // original still existed would have a number of its own.
    EXPECT_EQ(before.st_ino, after.st_ino);
    for (const auto& [call, path] : fs.calls)
        EXPECT_NE(call, "createExclusive") << "a rename copies nothing";
    // The folder is reported once, with its old and new path; the file inside it is not reported.
    ASSERT_EQ(run.changes.size(), 1u);
    EXPECT_EQ(run.changes[0], Change(platform::SHCNE_RENAMEFOLDER, src + "/folder", dst + "/folder"));
}

// Folder f exists on both sides, and so does f/inner. Of the files, only same and inner/deep have
// a counterpart in dst, so exactly these two may be asked about.
TEST_F(CopyMove, FoldersMergeAskingOnlyForConflictingFiles)
{
    ASSERT_TRUE(makeFolder(src + "/f"));
    ASSERT_TRUE(makeFolder(src + "/f/inner"));
    ASSERT_TRUE(writeFile(src + "/f/same", "new"));
    ASSERT_TRUE(writeFile(src + "/f/only-src", "s"));
    ASSERT_TRUE(writeFile(src + "/f/inner/deep", "new-deep"));
    ASSERT_TRUE(makeFolder(dst + "/f"));
    ASSERT_TRUE(makeFolder(dst + "/f/inner"));
    ASSERT_TRUE(writeFile(dst + "/f/same", "old"));
    ASSERT_TRUE(writeFile(dst + "/f/only-dst", "d"));
    ASSERT_TRUE(writeFile(dst + "/f/inner/deep", "old-deep"));

    // Replaces only the conflict question and inherits the rest of PolicyInteraction. It gives the
    // two files different answers, so a single answer applied to both would show up in the
    // contents checked below.
    struct Asking : platform::PolicyInteraction {
        QList<QByteArray> asked;
        platform::ConflictAnswer resolveConflict(const platform::FileConflict& c) override
        {
            asked.append(c.target);
            return {c.target.endsWith("deep") ? ConflictChoice::Skip : ConflictChoice::Replace, false};
        }
    };
    // The engine is built directly here, since the test needs its own interaction object. All that
    // is passed to it is declared before it and so is destroyed after it.
    Asking asking;
    platform::ProgressState progress;
    platform::CancelFlag cancel;
    platform::FileSystem fs;
    platform::FileOperationEngine engine(request(FileOperationKind::Move, {src + "/f"}, dst),
                                         {fs, asking, progress, cancel, {}, {}});
    const auto result = engine.run();
    // In the sorted listing of f, inner comes before only-src and same, and a subfolder is
    // finished before the next name, so inner/deep is asked about first.
    EXPECT_EQ(asking.asked, (QList<QByteArray>{dst + "/f/inner/deep", dst + "/f/same"}) ) << "asked in listing order";
    EXPECT_EQ(result.outcome, FileOperationOutcome::Incomplete); // one file skipped
    EXPECT_EQ(readFile(dst + "/f/same"), "new");
    EXPECT_EQ(readFile(dst + "/f/only-dst"), "d");
    EXPECT_EQ(readFile(dst + "/f/only-src"), "s");
    EXPECT_EQ(readFile(dst + "/f/inner/deep"), "old-deep");
    // What was skipped stays at the source, with the folders holding it.
    EXPECT_EQ(readFile(src + "/f/inner/deep"), "new-deep");
    // The replaced file does leave the source, although the run as a whole is Incomplete: each
    // file is moved on its own.
    EXPECT_FALSE(exists(src + "/f/same"));
}

// Tries each kind of operation with three destinations: the folder itself, a folder inside it, and
// a link that leads there. All six runs must report one problem and leave the tree as it was.
TEST_F(CopyMove, AFolderIsNeverCopiedOrMovedIntoItself)
{
    ASSERT_TRUE(makeFolder(src + "/f"));
    ASSERT_TRUE(makeFolder(src + "/f/sub"));
    ASSERT_TRUE(writeFile(src + "/f/sub/x", "x"));
    // As text, dst/alias does not lie below src/f, yet it leads to src/f/sub. Comparing path
    // strings alone would let this case through, and the copy would then feed on its own output.
    ASSERT_EQ(::symlink((src + "/f/sub").constData(), (dst + "/alias").constData()), 0);
    for (const auto kind : {FileOperationKind::Copy, FileOperationKind::Move}) {
        for (const QByteArray& into : {src + "/f", src + "/f/sub", dst + "/alias"}) {
            OpRun run = make(kind, {src + "/f"}, into);
            EXPECT_EQ(run.go().outcome, FileOperationOutcome::Incomplete) << into.constData();
            ASSERT_EQ(run.result.problems.size(), 1);
            EXPECT_TRUE(run.result.problems[0].message.contains(QStringLiteral("в саму себя")));
        }
    }
    // Checked after all six runs, so a half-made f inside f or inside sub from any of them would
    // be seen.
    EXPECT_EQ(listing(src + "/f"), QList<QByteArray>{"sub"});
    EXPECT_EQ(listing(src + "/f/sub"), QList<QByteArray>{"x"});
}

TEST_F(CopyMove, LinksPointAtTheSourceAndRenameRefusesBadNames)
{
    ASSERT_TRUE(writeFile(src + "/doc", "d"));
    OpRun link = make(FileOperationKind::Link, {src + "/doc"}, dst);
    EXPECT_EQ(link.go().outcome, FileOperationOutcome::Done);
    char target[256] = {};
    ASSERT_GT(::readlink((dst + "/doc").constData(), target, sizeof target - 1), 0);
    // The link holds the full path of its source, so it does not depend on the folder it was put
    // in.
    EXPECT_EQ(QByteArray(target), src + "/doc");

    // Names that cannot be a single folder entry: empty, the two dot names, one with a slash, one
    // with a zero byte, and one of 256 bytes, one more than the usual limit of 255. The explicit
    // length 3 is needed for the zero byte; without it the array would end there and be the valid
    // name "a".
    for (const QByteArray& bad : {QByteArray(), QByteArray("."), QByteArray(".."), QByteArray("a/b"),
                                  QByteArray("a\0b", 3), QByteArray(256, 'n')}) {
        OpRun rename;
        rename.request = request(FileOperationKind::Rename, {src + "/doc"}, {}, bad);
        EXPECT_EQ(rename.go().outcome, FileOperationOutcome::Incomplete) << bad.constData();
        OpRun mkdir;
        mkdir.request = request(FileOperationKind::NewFolder, {}, dst, bad);
        EXPECT_EQ(mkdir.go().outcome, FileOperationOutcome::Incomplete);
    }
    // After twelve refused requests src holds only the file, and dst only the link made at the
    // start.
    EXPECT_EQ(listing(src), QList<QByteArray>{"doc"});
    EXPECT_EQ(listing(dst), QList<QByteArray>{"doc"});

    // Rename never replaces; a new folder is never given another name.
    ASSERT_TRUE(writeFile(src + "/other", "o"));
    OpRun clash;
    clash.request = request(FileOperationKind::Rename, {src + "/doc"}, {}, "other");
    // The name is valid in itself but already taken, so the refusal comes from the object that
    // exists, and its content must stay "o".
    EXPECT_EQ(clash.go().outcome, FileOperationOutcome::Incomplete);
    EXPECT_EQ(readFile(src + "/other"), "o");
    OpRun folder;
    folder.request = request(FileOperationKind::NewFolder, {}, dst, QStringLiteral("Новая папка").toUtf8());
    EXPECT_EQ(folder.go().outcome, FileOperationOutcome::Done);
    EXPECT_EQ(folder.changes.front(), Change(platform::SHCNE_MKDIR, dst + "/" + QStringLiteral("Новая папка").toUtf8(), {}));
    OpRun twice;
    // The same request a second time: now the folder exists, and the answer is a problem rather
    // than a numbered name.
    twice.request = folder.request;
    EXPECT_EQ(twice.go().outcome, FileOperationOutcome::Incomplete);
}

// Control characters (a line break would make one name read as two paths
// in the clipboard's text) are refused for names the program makes; an
// object that already has one is still copied, moved, renamed to the name
// it has and deleted.
TEST_F(CopyMove, ControlCharactersAreRefusedForNewNamesButNotForObjectsThatHaveThem)
{
    ASSERT_TRUE(writeFile(src + "/doc", "d"));
    // The second member is the wording the message must contain for that character. In "\x01name"
    // the hex escape ends at n because n is no hex digit; a following letter from a to f would be
    // taken into the escape.
    const struct {
        QByteArray name;
        const char* said;
    } cases[] = {
        {"nl1\nnl2", "перевод строки"},   {"tab\tname", "табуляция"},        {"cr\rname", "возврат каретки"},
        {"soh\x01name", "символ с кодом 0x01"}, {"del\x7fname", "символ с кодом 0x7F"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        OpRun rename;
        rename.request = request(FileOperationKind::Rename, {src + "/doc"}, {}, c.name);
        EXPECT_EQ(rename.go().outcome, FileOperationOutcome::Incomplete);
        ASSERT_EQ(rename.result.problems.size(), 1);
        // The table holds the wording as UTF-8 bytes, so it is decoded before being put in place
        // of %1. The whole sentence is compared, not just the character's name.
        EXPECT_TRUE(rename.result.problems[0].message.contains(
            QStringLiteral("Имя не может содержать управляющие символы (здесь: %1).").arg(QString::fromUtf8(c.said))))
            << rename.result.problems[0].message.toStdString();
        OpRun mkdir;
        mkdir.request = request(FileOperationKind::NewFolder, {}, dst, c.name);
        EXPECT_EQ(mkdir.go().outcome, FileOperationOutcome::Incomplete);
    }
    EXPECT_EQ(listing(src), QList<QByteArray>{"doc"});
    EXPECT_TRUE(listing(dst).isEmpty());

    const QByteArray odd = "nl1\nnl2";
    ASSERT_TRUE(writeFile(src + "/" + odd, "x"));
    OpRun same;
    // The new name equals the present one, so there is nothing to do: the run ends Done and, as
    // checked below, sends no change notice.
    same.request = request(FileOperationKind::Rename, {src + "/" + odd}, {}, odd);
    EXPECT_EQ(same.go().outcome, FileOperationOutcome::Done);
    EXPECT_TRUE(same.changes.empty());
    OpRun copy = make(FileOperationKind::Copy, {src + "/" + odd}, dst);
    EXPECT_EQ(copy.go().outcome, FileOperationOutcome::Done);
    EXPECT_EQ(readFile(dst + "/" + odd), "x");
    ASSERT_TRUE(makeFolder(src + "/in"));
    // Moves the copy made just above, not the original. That leaves src/odd and src/in/odd for the
    // delete to remove.
    OpRun moveIn = make(FileOperationKind::Move, {dst + "/" + odd}, src + "/in");
    EXPECT_EQ(moveIn.go().outcome, FileOperationOutcome::Done);
    EXPECT_EQ(readFile(src + "/in/" + odd), "x");
    OpRun remove = make(FileOperationKind::Delete, {src + "/" + odd, src + "/in/" + odd}, {});
    EXPECT_EQ(remove.go().outcome, FileOperationOutcome::Done);
    EXPECT_FALSE(exists(src + "/" + odd));
    EXPECT_FALSE(exists(src + "/in/" + odd));
}

TEST_F(CopyMove, DeleteRemovesTreesWithoutFollowingLinks)
{
    ASSERT_TRUE(makeFolder(src + "/f"));
    ASSERT_TRUE(writeFile(dst + "/keep", "k"));
    // The link leads to a folder that holds a file. A delete that went through it would remove
    // dst/keep; only the link itself may go.
    ASSERT_EQ(::symlink(dst.constData(), (src + "/f/link-to-dst").constData()), 0);
    ASSERT_TRUE(writeFile(src + "/f/x", "x"));
    OpRun run = make(FileOperationKind::Delete, {src + "/f"}, {});
    EXPECT_EQ(run.go().outcome, FileOperationOutcome::Done);
    EXPECT_FALSE(exists(src + "/f"));
    EXPECT_EQ(readFile(dst + "/keep"), "k");
    // As with a copied folder, the notice names the top folder.
    EXPECT_EQ(run.changes.front(), Change(platform::SHCNE_RMDIR, src + "/f", {}));
}

// ---------------------------------------------------------------- conflicts

struct ConflictCase {
    // Becomes part of the gtest name, so it must be unique in the table and made of letters and
    // digits.
    const char* name;
    bool sourceFolder;
    bool targetFolder;
    // The answer given if a conflict is asked about. The two merge rows set Cancel on purpose:
    // they expect Done, which shows that two folders merge without any question.
    ConflictChoice choice;
    FileOperationKind kind;
    // What dst/item holds afterwards: "new", "old", or "merged"; and whether
    // a "— копия" sibling appears and whether the source is still there.
    const char* result;
    bool copySibling;
    bool sourceRemains;
    FileOperationOutcome outcome;
};

// gtest finds this by argument type and prints the row's name in failure messages instead of the
// raw bytes of the struct.
void PrintTo(const ConflictCase& c, std::ostream* os) { *os << c.name; }

// CopyMove is already a gtest fixture, so only the parameter part is added. The table tests thus
// get the same src, dst and make().
class Conflicts : public CopyMove, public ::testing::WithParamInterface<ConflictCase> {
protected:
    // The tag is a file's content, or both the name and the content of the single file inside a
    // folder. what() relies on this to recognise where an item came from.
    void makeItem(const QByteArray& path, bool folder, const QByteArray& tag)
    {
        if (folder) {
            ASSERT_TRUE(makeFolder(path));
            ASSERT_TRUE(writeFile(path + "/" + tag, tag));
        } else {
            ASSERT_TRUE(writeFile(path, tag));
        }
    }
    // Turns whatever lies at the path into one word. A file holding "new" and a folder whose only
    // entry is called "new" both give "new", so a row needs no separate expectation for files and
    // folders. lstat keeps a link from being taken for its target.
    QByteArray what(const QByteArray& path)
    {
        struct stat info {};
        if (::lstat(path.constData(), &info) != 0)
            return "missing";
        if (!S_ISDIR(info.st_mode))
            return readFile(path);
        const auto names = listing(path);
        // The source folder holds only "new" and the target folder only "old", so two entries mean
        // that both sides are there.
        if (names.size() == 2)
            return "merged";
        return names.isEmpty() ? "empty" : names.first();
    }
};

TEST_P(Conflicts, ChoiceIsCarriedOutAndNothingElseIsLost)
{
    const ConflictCase& c = GetParam();
    makeItem(src + "/item", c.sourceFolder, "new");
    makeItem(dst + "/item", c.targetFolder, "old");
    OpRun run = make(c.kind, {src + "/item"}, dst);
    // Must be set before go(); the interaction takes its answer to a conflict from here.
    run.policy.onConflict = c.choice;
    EXPECT_EQ(run.go().outcome, c.outcome);
    EXPECT_EQ(what(dst + "/item"), QByteArray(c.result));
    // The source decides the form of the name, because the sibling is the arriving object; the one
    // already in dst keeps its name.
    const QByteArray sibling = dst + "/" + platform::filenames::copyName("item", 1, c.sourceFolder);
    // Compared with the flag in both directions, so a numbered copy appearing after Replace, Skip
    // or Cancel fails too.
    EXPECT_EQ(exists(sibling), c.copySibling);
    if (c.copySibling) {
        EXPECT_EQ(what(sibling), "new");
    }
    EXPECT_EQ(exists(src + "/item"), c.sourceRemains);
    EXPECT_TRUE(leftovers(dst).isEmpty());
}

constexpr auto Copy = FileOperationKind::Copy;
constexpr auto Move = FileOperationKind::Move;
constexpr auto Done = FileOperationOutcome::Done;
constexpr auto Incomplete = FileOperationOutcome::Incomplete;
constexpr auto Cancelled = FileOperationOutcome::Cancelled;

// To read a row, take MoveFileKeepBoth: two files, choice KeepBoth, kind Move. dst/item keeps
// "old", the numbered sibling holds "new" (true), the source is gone (false), and the outcome is
// Done. A skipped item counts as Incomplete, while Cancel gives Cancelled.
INSTANTIATE_TEST_SUITE_P(Table, Conflicts, ::testing::Values(
    ConflictCase{"CopyFileReplace", false, false, ConflictChoice::Replace, Copy, "new", false, true, Done},
    ConflictCase{"CopyFileSkip", false, false, ConflictChoice::Skip, Copy, "old", false, true, Incomplete},
    ConflictCase{"CopyFileKeepBoth", false, false, ConflictChoice::KeepBoth, Copy, "old", true, true, Done},
    ConflictCase{"CopyFileCancel", false, false, ConflictChoice::Cancel, Copy, "old", false, true, Cancelled},
    ConflictCase{"CopyFileOverFolderReplace", false, true, ConflictChoice::Replace, Copy, "new", false, true, Done},
    ConflictCase{"CopyFolderOverFileReplace", true, false, ConflictChoice::Replace, Copy, "new", false, true, Done},
    ConflictCase{"CopyFolderOverFileKeepBoth", true, false, ConflictChoice::KeepBoth, Copy, "old", true, true, Done},
    ConflictCase{"CopyFoldersMerge", true, true, ConflictChoice::Cancel, Copy, "merged", false, true, Done},
    ConflictCase{"MoveFileReplace", false, false, ConflictChoice::Replace, Move, "new", false, false, Done},
    ConflictCase{"MoveFileSkip", false, false, ConflictChoice::Skip, Move, "old", false, true, Incomplete},
    ConflictCase{"MoveFileKeepBoth", false, false, ConflictChoice::KeepBoth, Move, "old", true, false, Done},
    ConflictCase{"MoveFileCancel", false, false, ConflictChoice::Cancel, Move, "old", false, true, Cancelled},
    ConflictCase{"MoveFolderOverFileReplace", true, false, ConflictChoice::Replace, Move, "new", false, false, Done},
    ConflictCase{"MoveFileOverFolderSkip", false, true, ConflictChoice::Skip, Move, "old", false, true, Incomplete},
    ConflictCase{"MoveFoldersMerge", true, true, ConflictChoice::Cancel, Move, "merged", false, false, Done}),
    [](const ::testing::TestParamInfo<ConflictCase>& info) { return std::string(info.param.name); });

} // namespace

namespace {

// readlink gives a length and no terminating zero, so the array is built from that length. A
// missing path and an object that is no link both give the marker text, which equals no expected
// target.
QByteArray linkText(const QByteArray& path)
{
    char text[4096] = {};
    const ssize_t n = ::readlink(path.constData(), text, sizeof text - 1);
    return n < 0 ? QByteArray("(not a link)") : QByteArray(text, n);
}

} // namespace

// With an administrator's root, a shortcut copied or moved keeps its
// relative text while that still leads inside the root from its new
// place; otherwise it is written to lead where it led before, by its
// absolute path — never re-pointed, never above the root unnoticed.
TEST_F(CopyMove, ShortcutsThatWouldLeadAboveTheRootKeepTheirTarget)
{
    // All paths below, the expected absolute link texts included, start from this one resolved
    // spelling of the root, as the texts are compared byte for byte.
    const QByteArray club = platform::filenames::resolvedPath(root) + "/club";
    // Parents stand before their children, since each is made by a call of its own; the empty
    // entry is club itself.
    for (const char* folder : {"", "/sub", "/deep", "/deep/a", "/deep/a/inner"})
        ASSERT_TRUE(makeFolder(club + folder));
    ASSERT_TRUE(makeFolder(club + "/to"));
    ASSERT_TRUE(writeFile(club + "/doc.txt", "d"));
    // For "up", club/sub/up with ".." leads to club; placed in club itself it would lead above the
    // root, so it is written as club's path. For "up2" in deep/a, ".." leads to deep, which is
    // inside, so the text stays. "top" is three levels up: from deep/a/inner that is club, but
    // from to/inner it is above club, so it is rewritten, while "mid" with two levels still ends
    // at club.
    const struct {
        const char* name;    // made in club/sub unless it holds a '/'
        const char* text;
        FileOperationKind kind;
        const char* into;    // below club
        bool withRoot;
        QByteArray expected; // the text at club/<into>/<base name>
    } cases[] = {
        {"up", "..", FileOperationKind::Copy, "", true, club},
        {"up2", "..", FileOperationKind::Copy, "deep/a", true, ".."},
        {"doc", "../doc.txt", FileOperationKind::Copy, "", true, club + "/doc.txt"},
        {"doc2", "../doc.txt", FileOperationKind::Copy, "deep", true, "../doc.txt"},
        {"abs", "/etc", FileOperationKind::Copy, "", true, "/etc"},
        {"free", "..", FileOperationKind::Copy, "", false, ".."},
        {"moved", "..", FileOperationKind::Move, "", true, club},
        {"moved2", "../doc.txt", FileOperationKind::Move, "deep", true, "../doc.txt"},
        // Inside a folder copied along: judged from its own new place.
        {"deep/a/inner/top", "../../..", FileOperationKind::Copy, "to", true, club},
        {"deep/a/inner/mid", "../..", FileOperationKind::Copy, "to", true, "../.."},
    };
    // All links are made before any operation runs, so that inner already holds both top and mid
    // when it is copied once for the two nested rows.
    for (const auto& c : cases) {
        const QByteArray name(c.name);
        const QByteArray made = name.contains('/') ? club + "/" + name : club + "/sub/" + name;
        ASSERT_EQ(::symlink(c.text, made.constData()), 0) << c.name;
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray name(c.name);
        const bool nested = name.contains('/');
        // A nested row copies the whole folder inner, not the link, so the link is met while
        // walking a tree instead of being named in the request.
        const QByteArray source = nested ? club + "/deep/a/inner" : club + "/sub/" + name;
        const QByteArray destination = QByteArray(c.into).isEmpty() ? club : club + "/" + c.into;
        // The first nested row makes to/inner. The second finds it there and only checks its own
        // link, as another run would merge into the existing folder.
        if (nested && exists(destination + "/inner")) {
            EXPECT_EQ(linkText(destination + "/inner/" + platform::filenames::baseName(name)), c.expected);
            continue; // the folder was copied for an earlier case
        }
        OpRun run = make(c.kind, {source}, destination);
        // Set only for rows that ask for it. Without a root, "free" keeps ".." even though it now
        // leads above club.
        if (c.withRoot)
            run.request.allowedRoot = club;
        EXPECT_EQ(run.go().outcome, FileOperationOutcome::Done);
        const QByteArray placed = nested ? destination + "/inner/" + platform::filenames::baseName(name)
                                         : destination + "/" + name;
        EXPECT_EQ(linkText(placed), c.expected);
    }
    // The rewritten text belongs to the copy alone.
    EXPECT_EQ(linkText(club + "/deep/a/inner/top"), "../../..") << "the source keeps its text";
    EXPECT_TRUE(leftovers(club).isEmpty());
}
