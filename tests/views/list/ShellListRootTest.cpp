// The list's root folder: nothing outside it is ever read, whichever way a
// folder change reaches the list, and a list that starts loading reads
// nothing before its owner has said where it may be.

#include "tests/views/list/ShellListFixture.h"

#include "shell/ShellScout.h"
#include "tests/support/ListFolderLog.h"

#include <QTest>

#include <functional>

namespace {

// The absolute list of a special folder, as another view would send it.
IdListPtr specialFolderList(TZibShellFolder folder)
{
    TShellScout engine;
    engine.SetSpecialFolder(folder);
    return engine.GetFolderIDList();
}

IdListPtr pathList(const QString& path)
{
    TShellScout engine;
    engine.SetFolder(path);
    return engine.GetFolderIDList();
}

class ListRoot : public ShellListTest {
protected:
    void SetUp() override
    {
        ShellListTest::SetUp();
        root = makeFolder(QStringLiteral("vol/Games"), {QStringLiteral("quake/"), QStringLiteral("readme.txt")});
        world.tree.folder(QStringLiteral("vol/games"));
        world.tree.folder(QStringLiteral("vol/Games2"));
        world.tree.symlink(QStringLiteral("vol/Games/to-home"), path(QStringLiteral("home")));
        world.tree.symlink(QStringLiteral("vol/Games/to-quake"), path(QStringLiteral("vol/Games/quake")));
        list->SetRootFolder(root);
    }

    // The list stands at the root and shows what it holds.
    void expectAtRoot(const char* what) const
    {
        EXPECT_EQ(list->Path(), root) << what;
        EXPECT_TRUE(captions().contains(QStringLiteral("readme.txt"))) << what;
    }

    QString root;
};

} // namespace

TEST_F(ListRoot, ListShowingComputerGoesToTheRootWhenItIsSet)
{
    // SetUp set the root on a list that had started in Computer.
    expectAtRoot("set");
    EXPECT_EQ(list->RootFolder(), root);
    EXPECT_FALSE(captions().contains(QStringLiteral("Файловая система")));
}

// Every road by which a folder reaches the list, each to a folder outside
// the root: the list stays at the root, and reads nothing there.
TEST_F(ListRoot, EveryFolderChangeOutsideTheRootIsRefusedAtTheList)
{
    TZibShellLink link;
    list->SetShellLink(&link);
    RecordingView tree; // answers no GOUP: the list would go up by itself
    link.AddView(&tree);

    struct Case {
        const char* name;
        std::function<void()> act;
    } cases[] = {
        {"Path outside", [&] { list->SetPath(path(QStringLiteral("home"))); }},
        {"Path of the other case", [&] { list->SetPath(path(QStringLiteral("vol/games"))); }},
        {"Path with the root as prefix", [&] { list->SetPath(path(QStringLiteral("vol/Games2"))); }},
        {"Path above", [&] { list->SetPath(path(QStringLiteral("vol"))); }},
        {"Computer", [&] { list->SetSpecialFolder(SF_DRIVES); }},
        {"desktop", [&] { list->SetSpecialFolder(SF_DESKTOP); }},
        {"link: Computer",
         [&] {
             const IdListPtr computer = specialFolderList(SF_DRIVES);
             link.ChangeFolder(&tree, computer.get());
         }},
        {"link: a folder outside",
         [&] {
             const IdListPtr home = pathList(path(QStringLiteral("home")));
             link.ChangeFolder(&tree, home.get());
         }},
        {"link: up at the root", [&] { list->GoUp(); }},
        {"open a shortcut leading outside",
         [&] {
             list->clearSelection();
             itemNamed(QStringLiteral("to-home"))->setSelected(true);
             EXPECT_FALSE(list->InvokeVerb(QStringLiteral("open")));
         }},
    };
    for (const Case& c : cases) {
        ListFolderLog log;
        c.act();
        expectAtRoot(c.name);
        EXPECT_TRUE(log.shownOutside(root).isEmpty()) << c.name << ": " << log.shownOutside(root).join(u' ').toStdString();
        EXPECT_FALSE(log.keptOut().isEmpty()) << c.name << ": the list was asked to leave";
    }
    link.RemoveView(&tree);
    list->SetShellLink(nullptr);
}

TEST_F(ListRoot, FoldersInsideTheRootAreFollowed)
{
    list->SetPath(root + QStringLiteral("quake/"));
    EXPECT_EQ(list->Path(), root + QStringLiteral("quake/"));

    list->SetPath(root);
    list->clearSelection();
    itemNamed(QStringLiteral("to-quake"))->setSelected(true);
    EXPECT_TRUE(list->InvokeVerb(QStringLiteral("open")));
    EXPECT_EQ(list->Path(), root + QStringLiteral("quake/"));

    list->GoUp(); // no link: by itself, and the root's folder is still inside
    expectAtRoot("up to the root");
}

TEST_F(ListRoot, NoParentItemAtTheRootWithoutALink)
{
    list->SetShowParentFolder(true);
    EXPECT_FALSE(captions().contains(QStringLiteral(" .. ")));
    list->SetPath(root + QStringLiteral("quake/"));
    EXPECT_TRUE(captions().contains(QStringLiteral(" .. ")));
}

TEST_F(ListRoot, WithoutARootEveryFolderIsShown)
{
    list->SetRootFolder(QString());
    list->SetSpecialFolder(SF_DRIVES);
    EXPECT_EQ(list->SpecialFolder(), SF_DRIVES);
    EXPECT_GE(list->count(), 1);
    list->SetPath(path(QStringLiteral("home")) + u'/');
    EXPECT_EQ(list->Path(), path(QStringLiteral("home")) + u'/');
}

TEST(ListStart, LoadingListReadsNothingUntilLoadedAndThenOnlyItsRoot)
{
    NamespaceTree world;
    ShellEngine engine{world.places()};
    world.tree.file(QStringLiteral("vol/Games/readme.txt"), "r");
    const QString root = world.tree.path(QStringLiteral("vol/Games")) + u'/';

    ListFolderLog log;
    TZibShellList list(nullptr, TZibShellList::TStart::Loading);
    EXPECT_TRUE(list.Loading());
    list.SetSpecialFolder(SF_DRIVES); // as the window's design sets it
    list.SetShowOptions(list.ShowOptions() | ShowOption(soShowHidden));
    EXPECT_EQ(list.count(), 0);
    list.SetRootFolder(root);
    EXPECT_TRUE(log.shown().isEmpty()) << log.shown().join(u' ').toStdString();

    list.Loaded();
    EXPECT_EQ(list.Path(), root);
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.item(0)->caption(), QStringLiteral("readme.txt"));
    EXPECT_EQ(log.shown(), QStringList{root});
}

TEST(ListStart, LoadingListWithoutARootShowsComputerWhenLoaded)
{
    NamespaceTree world;
    ShellEngine engine{world.places()};
    ListFolderLog log;
    TZibShellList list(nullptr, TZibShellList::TStart::Loading);
    EXPECT_EQ(list.count(), 0);
    list.Loaded();
    EXPECT_EQ(list.SpecialFolder(), SF_DRIVES);
    EXPECT_GE(list.count(), 1);
    ASSERT_EQ(log.shown().size(), 1);
    EXPECT_TRUE(log.shown().front().startsWith(u'«')) << log.shown().front().toStdString();
}
