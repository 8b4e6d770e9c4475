// Checkboxes in the tree and the list of one link: a click on either
// ticks through the shared selection and both show the same states.
#include "tests/support/EventLoopWait.h"
#include "tests/views/tree/TreeTestSupport.h"
#include "views/list/ZibShellList.h"

#include <QTest>

namespace {

TEST_F(TreeTest, CheckboxClicksInTreeAndListShowTheSameStates)
{
    world.tree.file(QStringLiteral("vol/r/games/a.sav"), "a");
    world.tree.folder(QStringLiteral("vol/r/saves"));
    tree->SetCheckBoxes(true);
    ASSERT_NO_FATAL_FAILURE(showRootAt(QStringLiteral("vol/r")));
    tree->expand(*tree->firstNode());
    QCoreApplication::processEvents();
    platform::TreeNode* games = child(tree->firstNode(), QStringLiteral("games"));
    ASSERT_NE(games, nullptr);
    EXPECT_EQ(games->stateIndex(), cstUnchecked);

    TZibShellList list;
    list.SetShellLink(&link);
    list.SetCheckboxes(true);
    list.SetPath(path(QStringLiteral("vol/r/games/")));
    list.resize(400, 300);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    list.grab();
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.GetItemStateIndex(0), cstUnchecked);

    // A click on the tree's box of games/ ticks the folder.
    const QRect box = tree->nodeRect(*games, platform::ItemRect::StateIcon);
    ASSERT_FALSE(box.isEmpty());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->viewport()->mapFrom(tree.get(), box.center()));
    EXPECT_EQ(games->stateIndex(), cstChecked);
    // The list follows with its delayed refresh.
    EXPECT_TRUE(waitUntil([&] {
        list.grab();
        return list.GetItemStateIndex(0) == cstChecked; // inherited from the folder
    }));

    // A click on the list's box unticks the file, and the tree's folder with it.
    const QRect itemBox = list.itemRect(*list.item(0), platform::ItemRect::StateIcon);
    QTest::mouseClick(list.activeView()->viewport(), Qt::LeftButton, {},
                      list.activeView()->viewport()->mapFrom(&list, itemBox.center()));
    EXPECT_TRUE(waitUntil([&] {
        list.grab();
        return list.GetItemStateIndex(0) == cstUnchecked;
    }));
    EXPECT_EQ(games->stateIndex(), cstUnchecked);
    EXPECT_TRUE(link.SelectionList()->RawPaths().isEmpty());
}

} // namespace
