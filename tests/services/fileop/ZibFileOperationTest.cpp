// The file-operation component: its properties, and Execute of each kind
// on temporary trees with the options that decide questions in advance.
#include "platform/changes/ShellChangeEvents.h"
#include "platform/core/MessageBox.h"
#include "services/fileop/ZibFileOperation.h"
#include "shell/ShellChangeNotify.h"
#include "tests/shell/EngineFixture.h"
#include "tests/support/EventLoopWait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Each test gets its own instance, so it starts from the same tree: src holds a.txt ("new a") and
// b.txt, dst holds an older a.txt. The different texts tell a replaced file from a kept one.
class FileOperation : public EngineTest {
protected:
    FileOperation()
    {
        world.tree.file(QStringLiteral("w/src/a.txt"), "new a");
        world.tree.file(QStringLiteral("w/src/b.txt"), "b");
        world.tree.file(QStringLiteral("w/dst/a.txt"), "old a");
        op.HomeTrash = world.bytes(QStringLiteral("home/.local/share/Trash"));
    }
    QString w(const QString& relative) const { return path(QStringLiteral("w/") + relative); }
    QByteArray content(const QString& relative) const
    {
        // A file that can't be opened gives a marker text, so a failed comparison doesn't mistake
        // it for an empty file.
        QFile file(w(relative));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    }
    QStringList names(const QString& relative) const
    {
        // Sorted by name, so the result can be compared with a literal list; hidden entries are
        // left out.
        return QDir(w(relative)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    }

    TZibFileOperation op;
    bool answerYes = true;
    QStringList questions;
    // Stands in for the user: a message box is recorded in questions and answered by the current
    // answerYes, which a test can flip between runs. Declared after both, it is destroyed before
    // the members its lambda uses.
    platform::ScopedMessagePresenter presenter{[this](const platform::MessageBox::Request& request) {
        questions << request.text;
        return answerYes ? platform::MessageBox::Button::Yes : platform::MessageBox::Button::No;
    }};
};

TEST_F(FileOperation, StartsEmptyAndKeepsItsOwnCopyOfTheSources)
{
    EXPECT_TRUE(op.Destination.isEmpty());
    EXPECT_TRUE(op.SourceFiles().isEmpty());
    EXPECT_EQ(op.Operation, otCopy);
    EXPECT_EQ(op.Options, 0);
    EXPECT_TRUE(op.Title.isEmpty());
    QStringList sources = {w(QStringLiteral("src/a.txt"))};
    op.SetSourceFiles(sources);
    sources.append(QStringLiteral("/elsewhere"));
    EXPECT_EQ(op.SourceFiles().size(), 1);
    // Destination is still empty here, so the copy fails and leaves an entry in Problems.
    EXPECT_FALSE(op.Execute()) << "nothing to copy to";
    EXPECT_FALSE(op.LastResult().Problems.isEmpty());
}

TEST_F(FileOperation, ConflictsFollowTheOptions)
{
    struct Case {
        const char* name;
        TZibShowOptions options;
        QByteArray expectedA;
        QStringList expectedNames;
    } cases[] = {
        {"keep both", ShowOption(soRenameCollision), "old a",
         {QStringLiteral("a — копия.txt"), QStringLiteral("a.txt"), QStringLiteral("b.txt")}},
        {"replace without asking", ShowOption(soNoConfirmation), "new a", {QStringLiteral("a.txt"), QStringLiteral("b.txt")}},
    };
    // Both cases share one tree and one component, so the loop first undoes the previous pass:
    // without the removals, the copy made by the first case would show up in the second case's
    // listing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(w(QStringLiteral("dst/b.txt")));
        QFile::remove(w(QStringLiteral("dst/a — копия.txt")));
        world.tree.file(QStringLiteral("w/dst/a.txt"), "old a");
        op.SetSourceFiles({w(QStringLiteral("src/a.txt")), w(QStringLiteral("src/b.txt"))});
        op.Destination = w(QStringLiteral("dst"));
        op.Options = c.options;
        EXPECT_TRUE(op.Execute());
        EXPECT_TRUE(op.LastResult().Done);
        EXPECT_EQ(content(QStringLiteral("dst/a.txt")), c.expectedA);
        EXPECT_EQ(names(QStringLiteral("dst")), c.expectedNames);
        EXPECT_EQ(content(QStringLiteral("src/a.txt")), "new a");
        EXPECT_TRUE(questions.isEmpty());
    }
}

TEST_F(FileOperation, MoveIntoAFolderThatIsMadeFirst)
{
    op.Operation = otMove;
    op.SetSourceFiles({w(QStringLiteral("src/b.txt"))});
    op.Destination = w(QStringLiteral("new"));
    // Refusing to create the folder aborts the move before anything is made.
    answerYes = false;
    EXPECT_FALSE(op.Execute());
    EXPECT_TRUE(op.LastResult().Aborted);
    EXPECT_FALSE(QFileInfo::exists(w(QStringLiteral("new"))));

    // Source, destination and kind stay set from the first run; only the options differ, and they
    // settle the folder question in advance.
    op.Options = ShowOption(soNoConfirmMkDir) | ShowOption(soSilent);
    EXPECT_TRUE(op.Execute());
    EXPECT_EQ(content(QStringLiteral("new/b.txt")), "b");
    EXPECT_FALSE(QFileInfo::exists(w(QStringLiteral("src/b.txt"))));
    EXPECT_EQ(op.LastResult().Results, QStringList{w(QStringLiteral("new/b.txt"))});
    // The one question comes from the refused run; the second run added none.
    EXPECT_EQ(questions.size(), 1);
}

TEST_F(FileOperation, DeleteAsksThenTrashesOrDeletesForGoodAndAnnounces)
{
    std::vector<long> events;
    const IdListPtr src = PathToPidl(nullptr, w(QStringLiteral("src")));
    // The callback holds a reference to events, so it has to be deregistered before the vector
    // goes away. The checks below are EXPECT, not ASSERT, since a failed ASSERT would return
    // before that call.
    const unsigned long registration = SHChangeNotifyRegister(src.get(), false, platform::SHCNE_ALLEVENTS,
        [&](long event, PCItemIDList, PCItemIDList) { events.push_back(event); });

    op.Operation = otDelete;
    op.SetSourceFiles({w(QStringLiteral("src/a.txt"))});
    answerYes = false;
    op.Options = ShowOption(soAllowUndo);
    EXPECT_FALSE(op.Execute());
    EXPECT_EQ(questions, QStringList{QStringLiteral("Переместить «a.txt» в корзину?")});
    EXPECT_TRUE(QFileInfo::exists(w(QStringLiteral("src/a.txt"))));

    answerYes = true;
    EXPECT_TRUE(op.Execute());
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("home/.local/share/Trash/files/a.txt"))));

    op.Options = ShowOption(soNoConfirmation); // for good, without asking
    op.SetSourceFiles({w(QStringLiteral("src/b.txt"))});
    EXPECT_TRUE(op.Execute());
    EXPECT_FALSE(QFileInfo::exists(w(QStringLiteral("src/b.txt"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("home/.local/share/Trash/files/b.txt"))));
    // One refused and one accepted; the permanent delete asked nothing.
    EXPECT_EQ(questions.size(), 2);
    // Waits for at least two events, as two files went away; more are accepted.
    EXPECT_TRUE(waitUntil([&] { return events.size() >= 2; }));
    SHChangeNotifyDeregister(registration);
}

TEST_F(FileOperation, RenameStaysInItsFolder)
{
    op.Operation = otRename;
    op.SetSourceFiles({w(QStringLiteral("src/b.txt"))});
    // A bare name is taken relative to the source's folder. The full path used next is accepted
    // too, as it names that same folder.
    op.Destination = QStringLiteral("c.txt");
    EXPECT_TRUE(op.Execute());
    EXPECT_EQ(content(QStringLiteral("src/c.txt")), "b");

    op.SetSourceFiles({w(QStringLiteral("src/c.txt"))});
    op.Destination = w(QStringLiteral("src/d.txt"));
    EXPECT_TRUE(op.Execute());
    EXPECT_EQ(content(QStringLiteral("src/d.txt")), "b");

    op.SetSourceFiles({w(QStringLiteral("src/d.txt"))});
    op.Destination = w(QStringLiteral("dst/d.txt")); // would move it
    EXPECT_FALSE(op.Execute());
    op.Destination = QStringLiteral("a.txt"); // an existing name is never replaced
    EXPECT_FALSE(op.Execute());
    EXPECT_EQ(content(QStringLiteral("src/a.txt")), "new a");
    // Two sources can't share one new name, so the run is refused.
    op.SetSourceFiles({w(QStringLiteral("src/a.txt")), w(QStringLiteral("src/d.txt"))});
    op.Destination = QStringLiteral("e.txt");
    EXPECT_FALSE(op.Execute());
    // d.txt is still in place after the three refusals.
    EXPECT_EQ(content(QStringLiteral("src/d.txt")), "b");
}

} // namespace
