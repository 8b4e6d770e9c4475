/*
 * Tests that file operations confined to a root folder neither read, change nor remove anything
 * beside it, even when a folder inside is exchanged for a link leading out. Each test builds a
 * root and an outside folder with equal file names, runs operations through FileOperationRunner
 * and looks at the files left behind. Some swap the folder before the operation starts, others
 * while a conflict waits for its answer. The fixture records the outside files at the end of
 * SetUp() and compares them again in TearDown(), so every test also checks that they stayed the
 * same.
 */
#include "tests/platform/fileops/FileOpsSupport.h"

#include "platform/fileops/FileOperationRunner.h"
#include "platform/paths/RootHandle.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <unistd.h>

using namespace fileops_test;
using platform::ConflictChoice;
using platform::FileOperationKind;
using platform::FileOperationOutcome;

namespace {

// Answers a conflict after running `beforeAnswer`: what a second process
// does while the question is on the screen.
class SwappingInteraction : public platform::PolicyInteraction {
public:
    std::function<void()> beforeAnswer;
    platform::ConflictAnswer resolveConflict(const platform::FileConflict& conflict) override
    {
        // Tests that swap nothing leave the hook empty, and calling an empty std::function would
        // throw.
        if (beforeAnswer)
            beforeAnswer();
        // The answer still comes from the policy set in onConflict; the hook only changes the disk
        // between the question and the answer.
        return PolicyInteraction::resolveConflict(conflict);
    }
};

// WORK/club is the root (sub/a.txt, sub/x.txt, inbox/a.txt), WORK/outside
// lies beside it (docs/a.txt, docs/x.txt), WORK/data/Trash is the home Trash.
class BeneathRoot : public ::testing::Test {
protected:
    // Must stay first: the paths below are built from it in their initializers.
    TestFolder dir;
    QByteArray club = dir.path() + "/club";
    QByteArray outside = dir.path() + "/outside";
    QByteArray trash = dir.path() + "/data/Trash";
    std::shared_ptr<const platform::RootHandle> root;
    SwappingInteraction interaction;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(makeFolder(club) && makeFolder(club + "/sub") && makeFolder(club + "/inbox"));
        ASSERT_TRUE(makeFolder(outside) && makeFolder(outside + "/docs") && makeFolder(dir.path() + "/data"));
        ASSERT_TRUE(writeFile(club + "/sub/a.txt", "club a") && writeFile(club + "/sub/x.txt", "club x"));
        ASSERT_TRUE(writeFile(club + "/inbox/a.txt", "inbox a"));
        ASSERT_TRUE(writeFile(outside + "/docs/a.txt", "outside a") && writeFile(outside + "/docs/x.txt", "outside x"));
        // Opened before any swap. Every run() of the test shares this handle.
        root = platform::RootHandle::open(club);
        ASSERT_TRUE(root);
        before = outsideState();
    }
    void TearDown() override { EXPECT_EQ(outsideState(), before) << "the outside folder changed"; }

    // Names and contents of everything outside the root.
    QList<QByteArray> outsideState() const
    {
        // Holds one string for each entry of outside/docs, such as "a.txt=outside a", so a file
        // added, removed or rewritten there makes the lists differ.
        QList<QByteArray> state;
        for (const QByteArray& name : listing(outside + "/docs"))
            state.append(name + "=" + readFile(outside + "/docs/" + name));
        return state;
    }
    // Afterwards club/sub/a.txt leads to outside/docs/a.txt, while the real folder stays reachable
    // as sub-away for later checks. The file names match on purpose: an operation that simply
    // followed the path would find a file to damage. A failed ASSERT leaves only this helper, not
    // the test that called it.
    void swapSubForALinkOutside()
    {
        ASSERT_EQ(::rename((club + "/sub").constData(), (club + "/sub-away").constData()), 0);
        ASSERT_EQ(::symlink((outside + "/docs").constData(), (club + "/sub").constData()), 0);
    }
    platform::FileOperationResult run(FileOperationKind kind, QList<QByteArray> sources, const QByteArray& destination = {},
                                      const QByteArray& newName = {})
    {
        platform::FileOperationRequest r = request(kind, std::move(sources), destination, newName);
        // The root is given both as a path and as the open handle. The Trash lies outside the root
        // but inside the temporary folder, and is set before the start.
        r.allowedRoot = club;
        r.rootHandle = root;
        platform::FileOperationRunner runner(r);
        runner.setHomeTrash(trash);
        runner.start(interaction);
        return runner.wait();
    }
    static bool said(const platform::FileOperationResult& result, const QString& text)
    {
        for (const auto& problem : result.problems) {
            if (problem.message.contains(text))
                return true;
        }
        return false;
    }

    QList<QByteArray> before;
};

TEST_F(BeneathRoot, AReplaceAnsweredAfterTheFolderWasSwappedWritesNothingOutside)
{
    // The name already exists in club/sub, which raises the conflict whose answer triggers the
    // swap.
    ASSERT_TRUE(writeFile(club + "/a.txt", "new a"));
    interaction.onConflict = ConflictChoice::Replace;
    interaction.beforeAnswer = [this] { swapSubForALinkOutside(); };
    const auto result = run(FileOperationKind::Copy, {club + "/a.txt"}, club + "/sub");
    EXPECT_NE(result.outcome, FileOperationOutcome::Done);
    EXPECT_TRUE(said(result, platform::leadsOutsideRootReason())) << "no reason given";
    // The file that was to be replaced is untouched too, though its folder now has another name.
    EXPECT_EQ(readFile(club + "/sub-away/a.txt"), "club a");
}

TEST_F(BeneathRoot, AMoveFromAFolderSwappedMeanwhileTakesNothingFromOutside)
{
    interaction.onConflict = ConflictChoice::Replace;
    interaction.beforeAnswer = [this] { swapSubForALinkOutside(); };
    // The conflict is with inbox/a.txt. By the time Replace is answered, the source path leads to
    // the outside file, so the move must fail before it gives up the inbox copy.
    const auto result = run(FileOperationKind::Move, {club + "/sub/a.txt"}, club + "/inbox");
    EXPECT_NE(result.outcome, FileOperationOutcome::Done);
    EXPECT_EQ(readFile(club + "/inbox/a.txt"), "inbox a");
    EXPECT_EQ(readFile(club + "/sub-away/a.txt"), "club a");
}

TEST_F(BeneathRoot, TrashingThroughASwappedFolderMovesNothingOutIntoTheTrash)
{
    swapSubForALinkOutside();
    // Allows a permanent delete if trashing fails, so the check in TearDown() covers that fallback
    // as well.
    interaction.deleteWhenTrashImpossible = true;
    const auto result = run(FileOperationKind::Trash, {club + "/sub/x.txt"});
    EXPECT_NE(result.outcome, FileOperationOutcome::Done);
    EXPECT_FALSE(exists(trash + "/files/x.txt"));
}

TEST_F(BeneathRoot, DeletingThroughASwappedFolderDeletesNothingOutside)
{
    swapSubForALinkOutside();
    // The first path goes through the link, the second is the link itself. A recursive delete that
    // followed it would empty outside/docs.
    const auto result = run(FileOperationKind::Delete, {club + "/sub/x.txt", club + "/sub"});
    // The link itself may go; what it led to stays (checked in TearDown).
    EXPECT_TRUE(exists(club + "/sub-away/x.txt"));
    (void)result;
}

TEST_F(BeneathRoot, PathsOutsideAreRefusedWhateverTheRequestSays)
{
    EXPECT_NE(run(FileOperationKind::Copy, {outside + "/docs/a.txt"}, club).outcome, FileOperationOutcome::Done);
    EXPECT_NE(run(FileOperationKind::Move, {club + "/sub/a.txt"}, outside + "/docs").outcome, FileOperationOutcome::Done);
    EXPECT_NE(run(FileOperationKind::NewFolder, {}, outside + "/docs", "made").outcome, FileOperationOutcome::Done);
    // Starts with the root's path but climbs out of it: sub/.. is club, and one more .. is the
    // folder that also holds outside. Comparing the beginning of the path would not be enough to
    // refuse it.
    EXPECT_NE(run(FileOperationKind::Delete, {club + "/sub/../../outside/docs/x.txt"}).outcome, FileOperationOutcome::Done);
    EXPECT_FALSE(exists(club + "/a.txt"));
    EXPECT_TRUE(exists(club + "/sub/a.txt"));
}

// Everything a visitor does inside the root works as it did.
TEST_F(BeneathRoot, OperationsInsideTheRootWorkAsBefore)
{
    // Each step works on what the one before left, hence the ASSERTs. x.txt is copied along with
    // sub, moved up to the root, renamed to y.txt, linked from inbox and finally trashed.
    ASSERT_EQ(run(FileOperationKind::Copy, {club + "/sub"}, club + "/inbox").outcome, FileOperationOutcome::Done);
    EXPECT_EQ(readFile(club + "/inbox/sub/a.txt"), "club a");
    ASSERT_EQ(run(FileOperationKind::Move, {club + "/inbox/sub/x.txt"}, club).outcome, FileOperationOutcome::Done);
    EXPECT_EQ(readFile(club + "/x.txt"), "club x");
    ASSERT_EQ(run(FileOperationKind::Rename, {club + "/x.txt"}, {}, "y.txt").outcome, FileOperationOutcome::Done);
    EXPECT_TRUE(exists(club + "/y.txt"));
    ASSERT_EQ(run(FileOperationKind::NewFolder, {}, club + "/inbox", "new").outcome, FileOperationOutcome::Done);
    EXPECT_TRUE(exists(club + "/inbox/new"));
    ASSERT_EQ(run(FileOperationKind::Link, {club + "/y.txt"}, club + "/inbox").outcome, FileOperationOutcome::Done);
    // Read through the link, so this has to come before y.txt goes to the Trash.
    EXPECT_EQ(readFile(club + "/inbox/y.txt"), "club x");
    ASSERT_EQ(run(FileOperationKind::Trash, {club + "/y.txt"}).outcome, FileOperationOutcome::Done);
    EXPECT_EQ(readFile(trash + "/files/y.txt"), "club x");
    EXPECT_FALSE(exists(club + "/y.txt"));
    ASSERT_EQ(run(FileOperationKind::Delete, {club + "/inbox/sub"}).outcome, FileOperationOutcome::Done);
    EXPECT_FALSE(exists(club + "/inbox/sub"));
}

// A shortcut that leads inside by the root's own path is copied as a link
// and still leads there; one leading outside is copied as a link too,
// never as the outside file's contents.
TEST_F(BeneathRoot, ShortcutsAreCopiedAsLinksNeverFollowedOutside)
{
    ASSERT_EQ(::symlink((outside + "/docs/a.txt").constData(), (club + "/sub/out").constData()), 0);
    ASSERT_EQ(run(FileOperationKind::Copy, {club + "/sub/out"}, club + "/inbox").outcome, FileOperationOutcome::Done);
    QByteArray text(256, '\0');
    // readlink() writes no terminating zero, so the returned length marks the end of the text. It
    // returns -1 if the copy is not a link, which the next check catches.
    const ssize_t n = ::readlink((club + "/inbox/out").constData(), text.data(), text.size());
    ASSERT_GT(n, 0);
    EXPECT_EQ(text.left(n), outside + "/docs/a.txt");
}

} // namespace
