#include "tests/platform/fileops/FileOpsSupport.h"

#include "platform/fileops/FileOperationRunner.h"
#include "platform/fileops/UndoJournal.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace fileops_test;
using platform::FileOperationKind;
using platform::FileOperationOutcome;
using platform::UndoJournal;

namespace {

// WORK/a holds one.txt, two.txt and the folder sub (with inner.txt);
// WORK/b is empty; WORK/Trash is the home Trash.
class Undo : public ::testing::Test {
protected:
    TestFolder dir;
    QByteArray a = dir.path() + "/a";
    QByteArray b = dir.path() + "/b";
    QByteArray trash = dir.path() + "/Trash";
    UndoJournal journal;

    void SetUp() override
    {
        ASSERT_TRUE(makeFolder(a) && makeFolder(b) && makeFolder(a + "/sub"));
        ASSERT_TRUE(writeFile(a + "/one.txt", "1") && writeFile(a + "/two.txt", "2"));
        ASSERT_TRUE(writeFile(a + "/sub/inner.txt", "i"));
    }
    platform::FileOperationResult run(const platform::FileOperationRequest& request)
    {
        platform::PolicyInteraction policy;
        platform::FileOperationRunner runner(request);
        runner.setHomeTrash(trash);
        runner.start(policy);
        return runner.wait();
    }
    // Does the operation and notes it in the journal.
    void act(FileOperationKind kind, QList<QByteArray> sources, const QByteArray& destination = {},
             const QByteArray& newName = {})
    {
        const auto r = request(kind, std::move(sources), destination, newName);
        const auto result = run(r);
        ASSERT_EQ(result.outcome, FileOperationOutcome::Done);
        journal.record(r, result);
    }
    // Takes the last step back; its refusal, if any.
    QString undo()
    {
        const UndoJournal::Plan plan = journal.planUndo();
        if (!plan.refusal.isEmpty())
            return plan.refusal;
        for (const auto& r : plan.requests)
            EXPECT_EQ(run(r).outcome, FileOperationOutcome::Done);
        journal.stepTakenBack();
        return {};
    }
    QList<QByteArray> state() const { return listing(a) + QList<QByteArray>{"|"} + listing(b); }
};

TEST_F(Undo, EachOperationIsTakenBackToWhereItStarted)
{
    const QList<QByteArray> start = state();
    const struct {
        const char* what;
        std::function<void()> act;
    } cases[] = {
        {"trash", [&] { act(FileOperationKind::Trash, {a + "/one.txt", a + "/sub"}); }},
        {"move", [&] { act(FileOperationKind::Move, {a + "/one.txt", a + "/sub"}, b); }},
        {"copy", [&] { act(FileOperationKind::Copy, {a + "/one.txt", a + "/sub"}, b); }},
        {"copy in place", [&] { act(FileOperationKind::Copy, {a + "/one.txt"}, a); }},
        {"link", [&] { act(FileOperationKind::Link, {a + "/two.txt"}, b); }},
        {"rename", [&] { act(FileOperationKind::Rename, {a + "/two.txt"}, {}, "три.txt"); }},
        {"new folder", [&] { act(FileOperationKind::NewFolder, {}, b, "Новая папка"); }},
    };
    for (const auto& c : cases) {
        c.act();
        EXPECT_NE(state(), start) << c.what;
        EXPECT_EQ(undo(), QString()) << c.what;
        EXPECT_EQ(state(), start) << c.what;
        EXPECT_EQ(readFile(a + "/one.txt"), "1") << c.what;
        EXPECT_EQ(readFile(a + "/sub/inner.txt"), "i") << c.what;
    }
    EXPECT_TRUE(journal.isEmpty());
}

// A name with a control character is refused for new names only: an
// object that had one gets it back.
TEST_F(Undo, ARenamedObjectGetsBackANameWithAControlCharacter)
{
    ASSERT_TRUE(writeFile(a + "/nl1\nnl2", "n"));
    act(FileOperationKind::Rename, {a + "/nl1\nnl2"}, {}, "fixed.txt");
    EXPECT_TRUE(exists(a + "/fixed.txt"));
    EXPECT_EQ(undo(), QString());
    EXPECT_EQ(readFile(a + "/nl1\nnl2"), "n");
    EXPECT_FALSE(exists(a + "/fixed.txt"));
}

// Steps are taken back newest first; deleting for good is no step.
TEST_F(Undo, StepsGoBackNewestFirst)
{
    act(FileOperationKind::Move, {a + "/one.txt"}, b);
    act(FileOperationKind::Rename, {b + "/one.txt"}, {}, "first.txt");
    act(FileOperationKind::Delete, {a + "/two.txt"});
    ASSERT_NE(journal.last(), nullptr);
    EXPECT_EQ(platform::undoCaption(*journal.last()), QStringLiteral("Отменить переименование"));
    EXPECT_EQ(undo(), QString());
    EXPECT_TRUE(exists(b + "/one.txt"));
    EXPECT_EQ(platform::undoCaption(*journal.last()), QStringLiteral("Отменить перемещение"));
    EXPECT_EQ(undo(), QString());
    EXPECT_EQ(readFile(a + "/one.txt"), "1");
    EXPECT_FALSE(exists(a + "/two.txt")) << "deleted for good stays deleted";
    EXPECT_EQ(undo(), QStringLiteral("Отменять нечего."));
}

// When the disk changed since, nothing is changed on a guess.
TEST_F(Undo, AChangedDiskRefusesAndChangesNothing)
{
    act(FileOperationKind::Move, {a + "/one.txt"}, b);
    // Someone else replaced the moved file with another one of that name.
    ASSERT_EQ(std::remove((b + "/one.txt").constData()), 0);
    ASSERT_TRUE(writeFile(b + "/one.txt", "someone else's"));
    EXPECT_TRUE(undo().contains(QStringLiteral("изменился или исчез")));
    EXPECT_EQ(readFile(b + "/one.txt"), "someone else's");
    EXPECT_FALSE(exists(a + "/one.txt"));
    journal.dropLast();

    // The old place taken meanwhile.
    act(FileOperationKind::Trash, {a + "/two.txt"});
    ASSERT_TRUE(writeFile(a + "/two.txt", "new two"));
    EXPECT_TRUE(undo().contains(QStringLiteral("уже есть другой объект")));
    EXPECT_EQ(readFile(a + "/two.txt"), "new two");
    journal.dropLast();

    // A new folder that has something in it now.
    act(FileOperationKind::NewFolder, {}, b, "made");
    ASSERT_TRUE(writeFile(b + "/made/x", "x"));
    EXPECT_TRUE(undo().contains(QStringLiteral("уже что-то есть")));
    EXPECT_TRUE(exists(b + "/made/x"));
}

// A move that had to take another name (kept both) goes back under its own.
TEST_F(Undo, AMoveUnderAnotherNameGoesBackUnderItsOwn)
{
    ASSERT_TRUE(writeFile(b + "/one.txt", "b's own"));
    const auto r = request(FileOperationKind::Move, {a + "/one.txt"}, b);
    platform::PolicyInteraction keepBoth;
    keepBoth.onConflict = platform::ConflictChoice::KeepBoth;
    platform::FileOperationRunner runner(r);
    runner.start(keepBoth);
    const auto result = runner.wait();
    ASSERT_EQ(result.resultPaths.size(), 1);
    ASSERT_NE(result.resultPaths[0], b + "/one.txt");
    journal.record(r, result);
    EXPECT_EQ(undo(), QString());
    EXPECT_EQ(readFile(a + "/one.txt"), "1");
    EXPECT_EQ(listing(b), QList<QByteArray>{"one.txt"});
    EXPECT_EQ(readFile(b + "/one.txt"), "b's own");
}

} // namespace
