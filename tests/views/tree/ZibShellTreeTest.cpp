/*
 * Drives the shell tree against folders made on disk by the tests, then checks its nodes, its
 * selection and what the linked list was told. A test lays out folders, roots the tree and acts on
 * it. Settings made before Loaded are kept and take effect when Loaded builds the nodes. A
 * selection by click or key reaches the list through a timer, so those tests wait, while loading
 * and deletions report at once. Outside changes come from the folder watch, straight through
 * NotifierChange, or queued by QueueChange and worked off after ApplyPendingChanges.
 */
#include "platform/core/Application.h"
#include "tests/views/tree/TreeTestSupport.h"

#include "platform/core/MessageBox.h"
#include "shell/ShellScout.h"
#include "tests/support/EventLoopWait.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using platform::TreeNode;

namespace {

// Virtual folders have no path to compare, so the tests recognise these nodes by their display
// text. The checks therefore depend on the shell giving Russian names.
const QString kDesktop = QStringLiteral("Рабочий стол");
const QString kComputer = QStringLiteral("Компьютер");

// ---- Roots -------------------------------------------------------------------------

TEST_F(TreeTest, DefaultsAfterConstruction)
{
    // Loaded is not called in this test, so the values below are those of a tree that is still
    // loading.
    EXPECT_EQ(tree->RootedAt(), SF_DESKTOP);
    EXPECT_TRUE(tree->RootedAtFileSystemFolder().isEmpty());
    // The whole set is compared, so an extra default option fails here just as a missing one does.
    EXPECT_EQ(tree->ShowOptions(),
              ShowOption(soShowNethood) | ShowOption(soShowRecycleBin) | ShowOption(soShowErrorMessages));
    EXPECT_FALSE(tree->FileSystemOnly());
    EXPECT_EQ(tree->Filter(), QStringLiteral("*"));
    EXPECT_TRUE(tree->OleDragDrop());
    EXPECT_TRUE(tree->ShellContextMenu);
    EXPECT_FALSE(tree->ExpandOnSelected);
    EXPECT_EQ(tree->Version(), QStringLiteral("TZibShellTree V3.11"));
    // The setter accepts the text and drops it: the version can be assigned, as a property must
    // be, but it stays the same.
    tree->SetVersion(QStringLiteral("x"));
    EXPECT_EQ(tree->Version(), QStringLiteral("TZibShellTree V3.11"));
    EXPECT_EQ(tree->topLevelCount(), 0); // construction builds no node
    // No node exists yet, so this is the folder that Loaded will look for. The next test sees the
    // result, with Computer selected.
    EXPECT_EQ(tree->SpecialFolder(), SF_DRIVES); // remembered while loading
    EXPECT_EQ(tree->SelectTimerInterval(), 100);
    // None of the bits in 0x38 is set by default: the low byte is 0xC0, and 0xC0 & 0x38 is 0.
    // FilesAreLeavesWithShowFiles checks that showing files brings at least one of them in.
    EXPECT_EQ(tree->Notifier()->EventFilter(), 0x37DC0u);
    EXPECT_TRUE(tree->Notifier()->Recursive());
    EXPECT_TRUE(tree->Notifier()->Directory().isEmpty());
}

TEST_F(TreeTest, RootedAtTheDesktopSelectsComputerAndTellsTheList)
{
    // Ends loading: the nodes are built, the top one is opened and the remembered special folder
    // is selected, all before the call returns.
    tree->Loaded();
    ASSERT_EQ(tree->topLevelCount(), 1);
    TreeNode* top = tree->firstNode();
    EXPECT_EQ(top->text(), kDesktop);
    EXPECT_TRUE(top->isExpanded());
    const QStringList children = texts(top);
    // What may follow the first four entries is left open, so the count is a lower bound and the
    // order is checked for those four alone.
    ASSERT_GE(children.size(), 4);
    EXPECT_EQ(children.mid(0, 4), (QStringList{kComputer, QStringLiteral("Домашняя папка"), QStringLiteral("Сеть"),
                                               QStringLiteral("Корзина")}));
    EXPECT_EQ(selectedText(), kComputer);
    EXPECT_EQ(tree->SpecialFolder(), SF_DRIVES);
    EXPECT_TRUE(tree->SelectedFolder().isEmpty());
    // Computer has no path, so the list's record holds a marker instead. No event loop has run
    // since Loaded, which means a report through the selection timer could not have arrived yet.
    EXPECT_EQ(list->current(), QStringLiteral("<virtual>")); // at once, no timer
    // Computer lies one level below the desktop node, so there is somewhere to go up to. With the
    // top-level node selected, as in the next two tests, this is false.
    EXPECT_TRUE(list->showsParentItem());
    EXPECT_TRUE(tree->GetNodePath(top).isEmpty());
}

TEST_F(TreeTest, RootedAtComputer)
{
    // Set while loading, so Loaded builds the tree from this root and not from the default
    // desktop.
    tree->SetRootedAt(SF_DRIVES);
    tree->Loaded();
    ASSERT_EQ(tree->topLevelCount(), 1);
    TreeNode* top = tree->firstNode();
    EXPECT_EQ(top->text(), kComputer);
    EXPECT_EQ(tree->selected(), top);
    EXPECT_TRUE(top->isExpanded());
    // A lower bound, because other volumes of the machine may add nodes.
    EXPECT_GE(top->childCount(), 2); // "/" and the world's volume
    EXPECT_FALSE(list->showsParentItem());
    EXPECT_TRUE(tree->RootedAtFileSystemFolder().isEmpty());
}

TEST_F(TreeTest, RootedAtAFileSystemFolder)
{
    // "b" is made before "a", so the order checked below must come from sorting and not from the
    // order of creation.
    world.tree.folder(QStringLiteral("vol/srv/Games/b"));
    world.tree.folder(QStringLiteral("vol/srv/Games/a"));
    rootAt(QStringLiteral("vol/srv/Games"));
    ASSERT_EQ(tree->topLevelCount(), 1);
    TreeNode* top = tree->firstNode();
    EXPECT_EQ(top->text(), QStringLiteral("Games"));
    EXPECT_EQ(tree->selected(), top);
    EXPECT_TRUE(top->isExpanded());
    EXPECT_EQ(texts(top), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(tree->RootedAt(), SF_FILESYSTEMFOLDER);
    // Unlike the desktop and Computer, this top-level node has a path, and the tree and the list
    // must both give it in full.
    EXPECT_EQ(tree->SelectedFolder(), path(QStringLiteral("vol/srv/Games")));
    EXPECT_EQ(list->current(), path(QStringLiteral("vol/srv/Games")));
    EXPECT_FALSE(list->showsParentItem());
}

TEST_F(TreeTest, RootingRules)
{
    world.tree.folder(QStringLiteral("vol/srv/Games/inside"));
    world.tree.symlink(QStringLiteral("vol/link-to-games"), path(QStringLiteral("vol/srv/Games")));
    tree->Loaded();

    // A folder that does not exist keeps the tree where it was.
    tree->SetRootedAtFileSystemFolder(path(QStringLiteral("vol/missing")));
    // The nodes stay, yet the property below holds the rejected path. The two can disagree, so
    // RootedAtFileSystemFolder alone does not tell where the tree is rooted.
    EXPECT_EQ(tree->firstNode()->text(), kDesktop);
    EXPECT_EQ(tree->RootedAtFileSystemFolder(), path(QStringLiteral("vol/missing")));

    // A symbolic link roots the tree at the folder it leads to.
    tree->SetRootedAtFileSystemFolder(path(QStringLiteral("vol/link-to-games")));
    ASSERT_EQ(tree->topLevelCount(), 1);
    // The node carries the name of the link's target, not "link-to-games".
    EXPECT_EQ(tree->firstNode()->text(), QStringLiteral("Games"));
    EXPECT_EQ(texts(tree->firstNode()), QStringList{QStringLiteral("inside")});

    // Any other root empties the folder property.
    tree->SetRootedAt(SF_DESKTOP);
    // The empty property matters for the next step too: it makes SF_FILESYSTEMFOLDER a root
    // without a folder.
    EXPECT_TRUE(tree->RootedAtFileSystemFolder().isEmpty());
    EXPECT_EQ(tree->firstNode()->text(), kDesktop);

    // SF_FILESYSTEMFOLDER without a folder roots at Computer.
    tree->SetRootedAt(SF_FILESYSTEMFOLDER);
    EXPECT_EQ(tree->firstNode()->text(), kComputer);
}

TEST_F(TreeTest, RootingAtAFolderThatCannotBeBoundKeepsTheTree)
{
    rootAt(QStringLiteral("vol/sub"));
    // Straight through the property's field: the folder is checked only by the setter.
    QDir(path(QStringLiteral("vol/sub"))).removeRecursively();
    // SetRootedAtFileSystemFolder quietly keeps the tree for a missing folder, but SetRootedAt
    // tries to bind the stored path and throws. The new root must be bound before the old nodes
    // are dropped, or the exception would leave an empty tree.
    EXPECT_THROW(tree->SetRootedAt(SF_FILESYSTEMFOLDER), EShellScoutError);
    ASSERT_EQ(tree->topLevelCount(), 1);
    EXPECT_EQ(tree->firstNode()->text(), QStringLiteral("sub"));
    // The text alone could survive on a hollow node, so this checks that its shell item is still
    // attached as well.
    EXPECT_NE(TZibShellTree::ItemOf(tree->firstNode()), nullptr);
}

// ---- Expansion ---------------------------------------------------------------------

TEST_F(TreeTest, LazyExpansionAndTheExpandButton)
{
    // One folder for each kind of expand button: a visible sub-folder, nothing but a file, nothing
    // but a hidden sub-folder. The pair a10 and a2 tests the sorting.
    world.tree.folder(QStringLiteral("vol/r/withSub/inner"));
    world.tree.file(QStringLiteral("vol/r/onlyFiles/file.txt"));
    world.tree.folder(QStringLiteral("vol/r/onlyHidden/.secret"));
    world.tree.folder(QStringLiteral("vol/r/a10"));
    world.tree.folder(QStringLiteral("vol/r/a2"));
    world.tree.file(QStringLiteral("vol/r/top.txt"));
    rootAt(QStringLiteral("vol/r"));
    TreeNode* top = tree->firstNode();
    // The folder's own order (natural: a2 before a10); no files.
    EXPECT_EQ(texts(top), (QStringList{QStringLiteral("a2"), QStringLiteral("a10"), QStringLiteral("onlyFiles"),
                                       QStringLiteral("onlyHidden"), QStringLiteral("withSub")}));

    TreeNode* withSub = child(top, QStringLiteral("withSub"));
    // hasChildren is the promise behind the expand button, childCount the nodes really built. They
    // differ until the node is opened.
    EXPECT_TRUE(withSub->hasChildren());
    EXPECT_EQ(withSub->childCount(), 0); // not enumerated before it opens
    // Files are not shown here, so a folder holding nothing else has nothing to open and gets no
    // button.
    EXPECT_FALSE(child(top, QStringLiteral("onlyFiles"))->hasChildren());

    // A folder whose only sub-folder is hidden offers a button until it opens.
    TreeNode* onlyHidden = child(top, QStringLiteral("onlyHidden"));
    EXPECT_TRUE(onlyHidden->hasChildren());
    tree->expand(*onlyHidden);
    EXPECT_EQ(onlyHidden->childCount(), 0);
    // The button was offered without checking whether the sub-folder may be shown. Opening
    // enumerates, finds nothing to show and takes the promise back.
    EXPECT_FALSE(onlyHidden->hasChildren());

    ASSERT_TRUE(tree->expand(*withSub));
    EXPECT_EQ(texts(withSub), QStringList{QStringLiteral("inner")});

    // Opening again does not enumerate again.
    world.tree.folder(QStringLiteral("vol/r/withSub/later"));
    // "later" is on disk by now, but no event loop runs before the check, so the folder watch
    // cannot add it. If it showed up, the second opening would have enumerated again.
    tree->collapse(*withSub);
    tree->expand(*withSub);
    EXPECT_EQ(texts(withSub), QStringList{QStringLiteral("inner")});
}

TEST_F(TreeTest, FilesAreLeavesWithShowFiles)
{
    world.tree.folder(QStringLiteral("vol/r/dir"));
    world.tree.file(QStringLiteral("vol/r/b.txt"));
    world.tree.file(QStringLiteral("vol/r/a.txt"));
    rootAt(QStringLiteral("vol/r"), ShowOption(soShowFiles));
    TreeNode* top = tree->firstNode();
    // Folders come before files, and the files are sorted, although "b.txt" was created first.
    EXPECT_EQ(texts(top), (QStringList{QStringLiteral("dir"), QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
    EXPECT_FALSE(child(top, QStringLiteral("a.txt"))->hasChildren());
    // With files shown, a folder gets its button without a look inside. In the test above, without
    // files, a folder that had no sub-folder got none.
    EXPECT_TRUE(child(top, QStringLiteral("dir"))->hasChildren()); // a folder, even an empty one
    EXPECT_TRUE(tree->Notifier()->EventFilter() & 0x38);

    // A selected file reaches the list as an item of its folder.
    tree->setSelected(child(top, QStringLiteral("a.txt")));
    // The report comes from the selection timer, so the event loop has to run first. Files are
    // recorded in items, apart from the folders.
    ASSERT_TRUE(waitUntil([&] { return !list->items.isEmpty(); }));
    // The record is the folder, a bar and the file, so the list learns both which folder to show
    // and which item in it is meant.
    EXPECT_EQ(list->items.back(), path(QStringLiteral("vol/r")) + u'|' + path(QStringLiteral("vol/r/a.txt")));
}

TEST_F(TreeTest, HiddenFoldersAppearGhostedOnlyWithShowHidden)
{
    world.tree.folder(QStringLiteral("vol/r/.dot"));
    world.tree.folder(QStringLiteral("vol/r/listed"));
    world.tree.folder(QStringLiteral("vol/r/plain"));
    // A folder can be hidden in two ways: by a leading dot, as ".dot", or by its name in the
    // parent's ".hidden" file, as "listed". The option has to bring back both.
    world.tree.file(QStringLiteral("vol/r/.hidden"), "listed\n");
    rootAt(QStringLiteral("vol/r"));
    EXPECT_EQ(texts(tree->firstNode()), QStringList{QStringLiteral("plain")});

    // Adding the option re-populates the open node.
    tree->SetShowOptions(tree->ShowOptions() | ShowOption(soShowHidden));
    // The top node is fetched after the option change, so this test does not depend on nodes
    // surviving it.
    TreeNode* top = tree->firstNode();
    EXPECT_EQ(texts(top).size(), 3);
    // The cut state is what draws a node ghosted. Both kinds of hidden folder get it, the plain
    // one does not.
    EXPECT_TRUE(child(top, QStringLiteral(".dot"))->isCut());
    EXPECT_TRUE(child(top, QStringLiteral("listed"))->isCut());
    EXPECT_FALSE(child(top, QStringLiteral("plain"))->isCut());
}

TEST_F(TreeTest, OnAddFolderMayRefuseAndSeesThePath)
{
    world.tree.folder(QStringLiteral("vol/r/keep"));
    world.tree.folder(QStringLiteral("vol/r/drop"));
    QStringList seen;
    // Called during enumeration with the path of the node about to be added. Setting canAdd to
    // false keeps that node out, as happens to "drop".
    tree->OnAddFolder = [&](TreeNode*, const QString& nodePath, bool& canAdd) {
        seen << nodePath;
        canAdd = !nodePath.endsWith(QStringLiteral("drop"));
    };
    // The handler has to be set before this call, since rooting already enumerates the top level.
    rootAt(QStringLiteral("vol/r"));
    EXPECT_EQ(texts(tree->firstNode()), QStringList{QStringLiteral("keep")});
    EXPECT_TRUE(seen.contains(path(QStringLiteral("vol/r/drop"))));

    // The desktop's virtual children have no path.
    seen.clear();
    tree->SetRootedAt(SF_DESKTOP);
    // A handler must cope with an empty path. Here an empty string does not end in "drop", so
    // canAdd becomes true and the virtual folders are added.
    EXPECT_TRUE(seen.contains(QString()));
}

TEST_F(TreeTest, FilterAndFileSystemOnlyRepopulate)
{
    world.tree.folder(QStringLiteral("vol/r/dir"));
    world.tree.file(QStringLiteral("vol/r/a.txt"));
    world.tree.file(QStringLiteral("vol/r/b.log"));
    rootAt(QStringLiteral("vol/r"), ShowOption(soShowFiles));
    tree->SetFilter(QStringLiteral("*.txt"));
    EXPECT_EQ(tree->Filter(), QStringLiteral("*.txt"));
    // The filter applies to files alone: "dir" does not match *.txt and stays, while "b.log" goes.
    EXPECT_EQ(texts(tree->firstNode()), (QStringList{QStringLiteral("dir"), QStringLiteral("a.txt")}));
    tree->SetFileSystemOnly(true);
    EXPECT_TRUE(tree->FileSystemOnly());
    // Everything below this root belongs to the file system, so the restriction must remove
    // nothing when it re-populates the tree.
    EXPECT_EQ(texts(tree->firstNode()), (QStringList{QStringLiteral("dir"), QStringLiteral("a.txt")}));
}

// ---- Refresh -----------------------------------------------------------------------

TEST_F(TreeTest, RefreshKeepsExpansionAndSelectionAndReconciles)
{
    // The three folders meet different fates: "a" stays open, "b" is opened and closed again, and
    // "gone" is deleted before the refresh.
    world.tree.folder(QStringLiteral("vol/r/a/deep"));
    world.tree.folder(QStringLiteral("vol/r/b/x"));
    world.tree.folder(QStringLiteral("vol/r/gone"));
    rootAt(QStringLiteral("vol/r"));
    TreeNode* top = tree->firstNode();
    TreeNode* a = child(top, QStringLiteral("a"));
    tree->expand(*a);
    TreeNode* deep = child(a, QStringLiteral("deep"));
    TreeNode* b = child(top, QStringLiteral("b"));
    tree->expand(*b);
    // Opening and closing leaves "b" closed but with child nodes, which is a different state from
    // a node that was never opened.
    tree->collapse(*b);
    tree->setSelected(deep);

    // The disk changes while the tree knows nothing of it. No event loop runs before RefreshTree,
    // so the refresh must find all the differences itself.
    world.tree.folder(QStringLiteral("vol/r/a/added"));
    world.tree.folder(QStringLiteral("vol/r/b/y"));
    QDir(path(QStringLiteral("vol/r/gone"))).removeRecursively();
    tree->RefreshTree();

    // Comparing pointers shows that the node itself was kept. Code that holds a TreeNode* across a
    // refresh, like this test with "a" and "deep", relies on that.
    EXPECT_EQ(child(top, QStringLiteral("a")), a); // kept, not rebuilt
    EXPECT_TRUE(a->isExpanded());
    EXPECT_EQ(tree->selected(), deep);
    // "added" is put in its sorted place before the existing "deep", not appended after it.
    EXPECT_EQ(texts(a), (QStringList{QStringLiteral("added"), QStringLiteral("deep")}));
    EXPECT_EQ(texts(top), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // A closed node is emptied and enumerated afresh when it opens.
    EXPECT_EQ(b->childCount(), 0);
    // The button must outlast the emptying: without it the node could not be opened, and "y" would
    // stay unseen.
    EXPECT_TRUE(b->hasChildren());
    tree->expand(*b);
    EXPECT_EQ(texts(b), (QStringList{QStringLiteral("x"), QStringLiteral("y")}));
}

TEST_F(TreeTest, ViewMessagesRefreshTheTree)
{
    world.tree.folder(QStringLiteral("vol/r/a"));
    rootAt(QStringLiteral("vol/r"));
    world.tree.folder(QStringLiteral("vol/r/b"));
    // The list is named as the sender, and the tree must still refresh itself. The new folder has
    // not been announced in any other way.
    link.RefreshViews(list.get());
    EXPECT_EQ(texts(tree->firstNode()), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));

    tree->setSelected(child(tree->firstNode(), QStringLiteral("a")));
    world.tree.folder(QStringLiteral("vol/r/a/new"));
    // Opened while only "new" exists, so "newer" can appear solely through the ViewsChanged call
    // below.
    tree->expand(*tree->selected());
    world.tree.folder(QStringLiteral("vol/r/a/newer"));
    link.ViewsChanged(nullptr);
    EXPECT_EQ(texts(tree->selected()), (QStringList{QStringLiteral("new"), QStringLiteral("newer")}));
}

// ---- Selection reaches the list ---------------------------------------------------------

TEST_F(TreeTest, AClickReachesTheListAfterTheShortDelay)
{
    world.tree.folder(QStringLiteral("vol/r/a"));
    world.tree.folder(QStringLiteral("vol/r/b"));
    // Mouse events need a tree that is shown and laid out. A failed ASSERT inside a helper ends
    // just the helper, so this wrapper is what stops the test as well.
    ASSERT_NO_FATAL_FAILURE(showRootAt(QStringLiteral("vol/r")));
    TreeNode* b = child(tree->firstNode(), QStringLiteral("b"));
    const QRect label = tree->nodeRect(*b, platform::ItemRect::Label);
    // nodeRect answers in the tree's coordinates, while the event goes to the viewport. Without
    // the mapping the click could land on another row.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->viewport()->mapFrom(tree.get(), label.center()));
    EXPECT_EQ(tree->selected(), b);
    // A click sets the short interval, arrow keys 800. The selection itself has already moved, and
    // the list follows when the timer runs out.
    EXPECT_EQ(tree->SelectTimerInterval(), 100);
    ASSERT_TRUE(waitUntil([&] { return list->current() == path(QStringLiteral("vol/r/b")); }));
    EXPECT_TRUE(list->showsParentItem());
}

TEST_F(TreeTest, KeyboardTravelReachesTheListAfterTheLongDelay)
{
    world.tree.folder(QStringLiteral("vol/r/a"));
    world.tree.folder(QStringLiteral("vol/r/b"));
    ASSERT_NO_FATAL_FAILURE(showRootAt(QStringLiteral("vol/r")));
    // Rooting has already reported the top-level node, so reports are counted from here and not
    // from zero.
    const int told = list->folders.size();
    // The top-level node is selected at first, so the first key moves to "a" and the second to
    // "b".
    QTest::keyClick(tree->activeView(), Qt::Key_Down);
    QTest::keyClick(tree->activeView(), Qt::Key_Down);
    EXPECT_EQ(selectedText(), QStringLiteral("b"));
    EXPECT_EQ(tree->SelectTimerInterval(), 800);
    EXPECT_EQ(list->folders.size(), told); // nothing yet: the timer reports
    ASSERT_TRUE(waitUntil([&] { return list->current() == path(QStringLiteral("vol/r/b")); }));
    // Two selections make one report: the second arrives while the timer is still running, and
    // just the node selected at its end is told.
    EXPECT_EQ(list->folders.size(), told + 1); // the node passed on the way was never reported
}

TEST_F(TreeTest, GoingUpStopsAtTheTopLevelNode)
{
    world.tree.folder(QStringLiteral("vol/r/a"));
    rootAt(QStringLiteral("vol/r"));
    TreeNode* top = tree->firstNode();
    tree->setSelected(child(top, QStringLiteral("a")));
    // The list knows whether there is a parent from what it was last told, so it must have heard
    // about "a" before it is asked to go up.
    ASSERT_TRUE(waitUntil([&] { return list->showsParentItem(); }));

    // The list's request goes to the tree, which selects the parent.
    list->goUp();
    EXPECT_EQ(tree->selected(), top);
    ASSERT_TRUE(waitUntil([&] { return list->current() == path(QStringLiteral("vol/r")); }));
    EXPECT_FALSE(list->showsParentItem());

    // At the top-level node nothing moves, and the answer is still 1.
    EXPECT_EQ(platform::sendViewMessage(tree.get(), WM_SHELLVIEW_GOUP), 1);
    list->goUp();
    EXPECT_EQ(tree->selected(), top);
    EXPECT_EQ(list->goUpAnswers, 0); // the list never went up by itself
    tree->GoUp();
    EXPECT_EQ(tree->selected(), top);
}

TEST_F(TreeTest, SetFolderFromTheListSelectsTheNodeWithoutBouncing)
{
    world.tree.folder(QStringLiteral("vol/r/a/b/c"));
    rootAt(QStringLiteral("vol/r"));
    const int told = list->folders.size();
    const IdListPtr folder = PathToPidl(nullptr, path(QStringLiteral("vol/r/a/b")));
    // The id list remains owned by the test and is passed as a raw pointer, so it must live
    // through the call. "a" has not been opened yet, so the tree has to enumerate its way down to
    // "b".
    link.ChangeFolder(list.get(), folder.get());
    EXPECT_EQ(selectedText(), QStringLiteral("b"));
    EXPECT_EQ(tree->SelectedFolder(), path(QStringLiteral("vol/r/a/b")));
    // This catches an echo sent during the call. An echo through the selection timer would come
    // later, so the count is checked a second time after the timers have stopped.
    EXPECT_EQ(list->folders.size(), told); // the link did not send it back
    // Nor does the tree's selection timer later: once it has run out (or
    // never started) and its tick's work is done, the list still has heard
    // nothing.
    ASSERT_TRUE(waitForTimersToStop(*tree, [&](const QTimer& timer) { return timer.interval() == tree->SelectTimerInterval(); }));
    EXPECT_EQ(list->folders.size(), told);
}

TEST_F(TreeTest, SetFolderOutsideAFileSystemRootSelectsTheTopLevelNode)
{
    world.tree.folder(QStringLiteral("vol/r/a"));
    rootAt(QStringLiteral("vol/r"));
    tree->setSelected(child(tree->firstNode(), QStringLiteral("a")));
    // The message carries the id list as an integer. The desktop lies above this root and the
    // recycle bin, sent further down, beside it; neither has a node here, so both fall back to the
    // top-level node.
    platform::sendViewMessage(tree.get(), WM_SHELLVIEW_SETFOLDER, reinterpret_cast<quintptr>(DesktopIDList()));
    EXPECT_EQ(tree->selected(), tree->firstNode());
    const IdListPtr trash = SpecialFolderLocation(platform::CSIDL_BITBUCKET);
    // Moves the selection away again. Otherwise the second check would pass on the result of the
    // first message.
    tree->setSelected(child(tree->firstNode(), QStringLiteral("a")));
    platform::sendViewMessage(tree.get(), WM_SHELLVIEW_SETFOLDER, reinterpret_cast<quintptr>(trash.get()));
    EXPECT_EQ(tree->selected(), tree->firstNode());
}

TEST_F(TreeTest, SetFolderUnderTheDesktopWalksToTheNode)
{
    world.tree.folder(QStringLiteral("home/Games/x"));
    tree->Loaded();
    // The path is turned into an id list, and the walk must reach it through the home folder that
    // sits directly under the desktop.
    const IdListPtr folder = PathToPidl(nullptr, path(QStringLiteral("home/Games/x")));
    platform::sendViewMessage(tree.get(), WM_SHELLVIEW_SETFOLDER, reinterpret_cast<quintptr>(folder.get()));
    EXPECT_EQ(selectedText(), QStringLiteral("x"));
    EXPECT_EQ(tree->selected()->level(), 3); // desktop, home, Games, x
    platform::sendViewMessage(tree.get(), WM_SHELLVIEW_SETFOLDER, reinterpret_cast<quintptr>(DesktopIDList()));
    // Here the desktop has a node of its own, so this is an exact match and not the fallback for
    // folders outside the root.
    EXPECT_EQ(tree->selected(), tree->firstNode());
    EXPECT_EQ(tree->SpecialFolder(), SF_DESKTOP);
}

// ---- Path lookup -------------------------------------------------------------------------

struct LookupCase {
    // Becomes part of the test's name, so it must be unique in the table and made of letters and
    // digits.
    const char* name;
    // A value without "@/" or a leading slash is looked up from the tree's root: "X/Y" finds the
    // same node as "@/vol/srv/Games/X/Y".
    const char* value;  // relative to the world; "@/" means the world's own path prefix
    const char* expect; // text of the selected node afterwards
    bool message;       // "Cannot Find Path" shown
};

// Joins the usual fixture with a table row, which TEST_P needs in order to run its body once for
// each row.
class PathLookup : public TreeTest, public ::testing::WithParamInterface<LookupCase> {};

// A path inside the root selects its node, the root itself or a folder above it selects the
// top-level node, and anything else leaves the selection alone and shows the message.
TEST_P(PathLookup, SelectsOnlyInsideTheTree)
{
    world.tree.folder(QStringLiteral("vol/srv/Games/X/Y"));
    // A trap for paths with "..": if "Games/../games/x" merely lost its dots, it would become
    // "Games/games/x", which exists, and "x" would be selected instead of an error shown.
    world.tree.folder(QStringLiteral("vol/srv/Games/games/x"));
    world.tree.folder(QStringLiteral("vol/srv/games/x"));
    // A trap for comparing by prefix: "…/GamesX/Y" begins with "…/Games", and the rest, "X/Y",
    // exists below the root. Without a check for the separator, "Y" would be selected.
    world.tree.folder(QStringLiteral("vol/srv/GamesX/Y"));
    world.tree.folder(QStringLiteral("vol/srv/Games/start"));
    rootAt(QStringLiteral("vol/srv/Games"));
    // "start" is not the target of any row, so an untouched selection can be told from one that
    // fell back to "Games".
    tree->setSelected(child(tree->firstNode(), QStringLiteral("start")));
    QStringList shown;
    // Answers message boxes in place of a user for as long as it lives, and records their texts.
    // It has to be set up before the lookup.
    platform::ScopedMessagePresenter presenter([&](const platform::MessageBox::Request& request) {
        shown << request.text;
        return platform::MessageBox::Button::Ok;
    });
    const LookupCase& c = GetParam();
    // The real prefix is known only at run time, so the table writes "@/" for it. The outcome is
    // compared with this same value, as the message quotes the path just as it was given, dots
    // included.
    const QString value = QString::fromUtf8(c.value).replace(QStringLiteral("@/"), path() + u'/');
    tree->SetSelectedFolder(value);
    EXPECT_EQ(selectedText(), QString::fromUtf8(c.expect));
    if (c.message)
        EXPECT_EQ(shown, QStringList{QStringLiteral("Cannot Find Path: \"") + value + u'"'});
    else
        EXPECT_TRUE(shown.isEmpty());
}

// The last argument names the rows, so a failure reads
// TreeTest/PathLookup.SelectsOnlyInsideTheTree/BesideIsNotBelow and not a bare index.
INSTANTIATE_TEST_SUITE_P(
    TreeTest, PathLookup,
    ::testing::Values(LookupCase{"Inside", "@/vol/srv/Games/X/Y", "Y", false},
                      LookupCase{"InsideWithSlash", "@/vol/srv/Games/X/", "X", false},
                      LookupCase{"Relative", "X/Y", "Y", false},
                      LookupCase{"AtTheRoot", "@/vol/srv/Games", "Games", false},
                      LookupCase{"Above", "@/vol/srv", "Games", false},
                      LookupCase{"TheVolume", "/", "Games", false},
                      LookupCase{"OtherCaseIsAnotherFolder", "@/vol/srv/games/x", "start", true},
                      LookupCase{"BesideIsNotBelow", "@/vol/srv/GamesX/Y", "start", true},
                      LookupCase{"ElsewhereEntirely", "/nonexistent-zavel/x", "start", true},
                      LookupCase{"MissingInside", "@/vol/srv/Games/X/missing", "start", true},
                      LookupCase{"NoClimbingOut", "@/vol/srv/Games/../games/x", "start", true}),
    [](const ::testing::TestParamInfo<LookupCase>& info) { return std::string(info.param.name); });

TEST_F(TreeTest, PathLookupIsSilentWithoutErrorMessages)
{
    rootAt(QStringLiteral("vol"));
    // Zero clears every option and with them soShowErrorMessages. The lookup below fails as in the
    // ElsewhereEntirely row, but must do so without a message.
    tree->SetShowOptions(0);
    QStringList shown;
    platform::ScopedMessagePresenter presenter([&](const platform::MessageBox::Request& request) {
        shown << request.text;
        return platform::MessageBox::Button::Ok;
    });
    tree->SetSelectedFolder(QStringLiteral("/nonexistent-zavel"));
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(TreeTest, EmptyPathSelectsComputerOrTheFirstNode)
{
    world.tree.folder(QStringLiteral("home/a"));
    tree->Loaded();
    tree->SetSelectedFolder(path(QStringLiteral("home/a")));
    EXPECT_EQ(selectedText(), QStringLiteral("a"));
    // An empty path is a request of its own and not a failed lookup: it leads to Computer if the
    // tree has that node.
    tree->SetSelectedFolder(QString());
    EXPECT_EQ(selectedText(), kComputer);

    tree->SetRootedAtFileSystemFolder(path(QStringLiteral("home")));
    tree->setSelected(child(tree->firstNode(), QStringLiteral("a")));
    // Rooted at the home folder, the tree has no Computer node, so the same request ends at the
    // first node.
    tree->SetSelectedFolder(QString());
    EXPECT_EQ(tree->selected(), tree->firstNode());
}

TEST_F(TreeTest, LoadingRemembersTheFolderToSelect)
{
    world.tree.folder(QStringLiteral("home/a/b"));
    // There are no nodes to search yet, so the path is stored. Both getters below answer from what
    // was stored, and the search takes place in Loaded.
    tree->SetSelectedFolder(path(QStringLiteral("home/a/b")));
    EXPECT_EQ(tree->SelectedFolder(), path(QStringLiteral("home/a/b")));
    EXPECT_EQ(tree->SpecialFolder(), SF_FILESYSTEMFOLDER);
    EXPECT_TRUE(list->folders.isEmpty());
    tree->Loaded();
    EXPECT_EQ(selectedText(), QStringLiteral("b"));
    // Checked without waiting: the folder chosen while loading is reported by Loaded itself, not
    // by the timer.
    EXPECT_EQ(list->current(), path(QStringLiteral("home/a/b")));
}

TEST_F(TreeTest, RootedWhileLoadingItReportsOnlyItsNewTopLevelNode)
{
    // The window's design first (desktop, Computer selected), then the
    // administrator's root, all before loading ends.
    world.tree.folder(QStringLiteral("vol/Games"));
    tree->SetRootedAt(SF_DESKTOP);
    // Computer will not exist under the root set on the next line. This earlier wish must give way
    // to the new top-level node and must not surface as a report.
    tree->SetSpecialFolder(SF_DRIVES);
    tree->SetRootedAtFileSystemFolder(path(QStringLiteral("vol/Games")));
    EXPECT_TRUE(list->folders.isEmpty());
    tree->Loaded();
    EXPECT_EQ(tree->selected(), tree->firstNode());
    // The whole record is compared: a passing report of the desktop or of Computer before the
    // final root would make a second entry and fail.
    EXPECT_EQ(list->folders, QStringList{path(QStringLiteral("vol/Games"))});
    // Nothing is left to report later: no timer of the tree is running.
    for (const QTimer* timer : tree->findChildren<QTimer*>(Qt::FindDirectChildrenOnly))
        EXPECT_FALSE(timer->isActive()) << timer->interval();
}

TEST_F(TreeTest, SpecialFolderInsideTheRoot)
{
    tree->Loaded();
    // Documents lies below the home folder, which has not been opened yet, so the tree has to open
    // the way down to it.
    tree->SetSpecialFolder(SF_PERSONAL);
    EXPECT_EQ(selectedText(), QStringLiteral("Documents"));
    EXPECT_EQ(tree->SpecialFolder(), SF_PERSONAL);

    tree->SetRootedAtFileSystemFolder(path(QStringLiteral("home")));
    // The same folder must be found from a different root, now directly below the top-level node.
    tree->SetSpecialFolder(SF_PERSONAL);
    EXPECT_EQ(selectedText(), QStringLiteral("Documents"));
    // Outside the root: the top-level node.
    tree->SetSpecialFolder(SF_DRIVES);
    EXPECT_EQ(tree->selected(), tree->firstNode());
}

// ---- Changes from outside -------------------------------------------------------------------

TEST_F(TreeTest, FoldersCreatedAndDeletedOutsideAppearAndVanish)
{
    world.tree.folder(QStringLiteral("vol/r/a/old"));
    rootAt(QStringLiteral("vol/r"));
    TreeNode* a = child(tree->firstNode(), QStringLiteral("a"));
    // The node is opened so that its folder is enumerated, and a folder is watched once it has
    // been enumerated.
    tree->expand(*a);
    ASSERT_EQ(texts(a), QStringList{QStringLiteral("old")});
    QCoreApplication::processEvents(); // the watch on an enumerated folder starts from the event loop

    // Nothing calls for a refresh from here on, so the changes can reach the tree only through the
    // watch. The waits read through "a", so that node must survive the updates.
    world.tree.folder(QStringLiteral("vol/r/a/new"));
    ASSERT_TRUE(waitUntil([&] { return texts(a).contains(QStringLiteral("new")); }));
    world.tree.folder(QStringLiteral("vol/r/top"));
    ASSERT_TRUE(waitUntil([&] { return texts(tree->firstNode()).contains(QStringLiteral("top")); }));
    // Asserted, because a removal that failed would otherwise show up merely as a wait running
    // out.
    ASSERT_TRUE(QDir(path(QStringLiteral("vol/r/a/old"))).removeRecursively());
    ASSERT_TRUE(waitUntil([&] { return texts(a) == QStringList{QStringLiteral("new")}; }));
}

TEST_F(TreeTest, DeletingTheSelectedFolderTellsTheListAtOnce)
{
    world.tree.folder(QStringLiteral("vol/r/a"));
    world.tree.folder(QStringLiteral("vol/r/b"));
    rootAt(QStringLiteral("vol/r"));
    tree->setSelected(child(tree->firstNode(), QStringLiteral("b")));
    ASSERT_TRUE(waitUntil([&] { return list->current() == path(QStringLiteral("vol/r/b")); }));
    // Counted after the first report has arrived, so that a late report about "b" cannot pass for
    // the one caused by its deletion.
    const int told = list->folders.size();
    ASSERT_TRUE(QDir(path(QStringLiteral("vol/r/b"))).removeRecursively());
    ASSERT_TRUE(waitUntil([&] { return child(tree->firstNode(), QStringLiteral("b")) == nullptr; }));
    ASSERT_NE(tree->selected(), nullptr);
    EXPECT_GT(list->folders.size(), told); // reported as the node went, no timer
    // Which node takes over is left open here. What counts is that the list shows the folder of
    // whichever node is now selected.
    EXPECT_EQ(list->current(), tree->GetNodePath(tree->selected()));
}

// The folder shown goes (a stick pulled): the selection goes up to the
// folder that held it, not to a neighbour, and the status bar says so.
TEST_F(TreeTest, AVanishedSelectedFolderGivesWayToItsParent)
{
    platform::Application* application = platform::Application::instance();
    ASSERT_NE(application, nullptr);
    for (const char* name : {"vol/r/a", "vol/r/b", "vol/r/c", "vol/r/b/inner"})
        world.tree.folder(QString::fromLatin1(name));
    rootAt(QStringLiteral("vol/r"));
    TreeNode* b = child(tree->firstNode(), QStringLiteral("b"));
    tree->expand(*b);
    // The selection lies one level below the folder that will vanish, so it must climb past "b" to
    // the folder that held it.
    tree->setSelected(child(b, QStringLiteral("inner")));
    ASSERT_TRUE(waitUntil([&] { return list->current() == path(QStringLiteral("vol/r/b/inner")); }));
    ASSERT_TRUE(QDir(path(QStringLiteral("vol/r/b"))).removeRecursively());
    ASSERT_TRUE(waitUntil([&] { return child(tree->firstNode(), QStringLiteral("b")) == nullptr; }));
    EXPECT_EQ(tree->selected(), tree->firstNode());
    EXPECT_EQ(list->current(), path(QStringLiteral("vol/r")));
    // The hint names "b", the folder that went, and not "inner", which was selected and went with
    // it.
    EXPECT_EQ(application->hint(), QStringLiteral("Папка «b» больше не существует"));
}

TEST_F(TreeTest, ACreatedFolderEmptiesAClosedEnumeratedNode)
{
    world.tree.folder(QStringLiteral("vol/r/a/x"));
    rootAt(QStringLiteral("vol/r"));
    TreeNode* a = child(tree->firstNode(), QStringLiteral("a"));
    tree->expand(*a);
    // Leaves "a" closed but still holding the node "x", the state this test is about.
    tree->collapse(*a);
    world.tree.folder(QStringLiteral("vol/r/a/y"));
    const IdListPtr created = PathToPidl(nullptr, path(QStringLiteral("vol/r/a/y")));
    // Calls the handler directly, so the outcome does not depend on when the watch reports.
    tree->NotifierChange(nullptr, neFolderCreate, created.get(), nullptr);
    // "x" goes as well: a closed node is not patched but emptied, and the next opening reads both
    // folders from disk.
    EXPECT_EQ(a->childCount(), 0);
    EXPECT_TRUE(a->hasChildren());
    tree->expand(*a);
    EXPECT_EQ(texts(a), (QStringList{QStringLiteral("x"), QStringLiteral("y")}));
}

// ---- Bursts of changes ---------------------------------------------------------------

// The files "Файл 0.txt" … of a burst, in the folder's natural order.
QStringList burstNames(int count)
{
    // Counting up gives the natural order directly, with 2 before 10, where plain text order would
    // put 10 first. The tests can thus compare the nodes with this list as it stands.
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << QStringLiteral("Файл %1.txt").arg(i);
    return names;
}

TEST_F(TreeTest, ABurstOfCreationsIsFollowedAsOneBatch)
{
    world.tree.folder(QStringLiteral("vol/r/a/inner"));
    rootAt(QStringLiteral("vol/r"), ShowOption(soShowFiles));
    TreeNode* top = tree->firstNode();
    TreeNode* a = child(top, QStringLiteral("a"));
    tree->expand(*a);
    tree->setSelected(a);
    QAbstractItemModel* model = tree->activeView()->model();
    // Attached after the setup, so the rows inserted by rooting and by opening "a" are not
    // counted.
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);

    const QStringList names = burstNames(250);
    for (const QString& name : names) {
        world.tree.file(QStringLiteral("vol/r/") + name);
        const IdListPtr created = PathToPidl(nullptr, path(QStringLiteral("vol/r/") + name));
        // The id list is released at the end of each round, long before the batch is applied, so
        // the queue cannot go on using this pointer.
        tree->QueueChange(neFileCreate, created.get());
    }
    EXPECT_EQ(top->childCount(), 1) << "nothing happens before the batch";
    tree->ApplyPendingChanges();
    // ApplyPendingChanges may leave work for the event loop, and ChangesPending stays true until
    // that is done. The order and the spy can be checked only then.
    ASSERT_TRUE(waitUntil([&] { return !tree->ChangesPending(); }));

    EXPECT_EQ(texts(top), QStringList{QStringLiteral("a")} + names); // each once, folders first, digits by value
    // The new files follow "a" as one unbroken run, so a single signal can cover them. A signal
    // for each would make the view update 250 times.
    EXPECT_EQ(inserted.size(), 1) << "250 nodes in one insertion";
    EXPECT_EQ(child(top, QStringLiteral("a")), a);
    EXPECT_EQ(tree->selected(), a);
    EXPECT_TRUE(a->isExpanded());
    EXPECT_EQ(texts(a), QStringList{QStringLiteral("inner")});
}

TEST_F(TreeTest, ABurstFromOutsideEndsWithEveryItemOnceInOrder)
{
    world.tree.folder(QStringLiteral("vol/r/b/old"));
    world.tree.folder(QStringLiteral("vol/r/c"));
    rootAt(QStringLiteral("vol/r"), ShowOption(soShowFiles));
    TreeNode* b = child(tree->firstNode(), QStringLiteral("b"));
    TreeNode* c = child(tree->firstNode(), QStringLiteral("c"));
    tree->expand(*b);
    tree->setSelected(c);
    QCoreApplication::processEvents(); // the watch on an enumerated folder starts from the event loop

    const QStringList names = burstNames(400);
    for (const QString& name : names)
        world.tree.file(QStringLiteral("vol/r/b/") + name);
    // 401 is "old" plus the 400 files. The count alone might be reached while changes are still
    // waiting, so both conditions are needed.
    ASSERT_TRUE(waitUntil([&] { return b->childCount() == 401 && !tree->ChangesPending(); }));
    EXPECT_EQ(texts(b), QStringList{QStringLiteral("old")} + names);
    EXPECT_EQ(tree->selected(), c);
    EXPECT_TRUE(b->isExpanded());

    // And they go as a burst too.
    for (const QString& name : names)
        ASSERT_TRUE(QFile::remove(path(QStringLiteral("vol/r/b/") + name)));
    ASSERT_TRUE(waitUntil([&] { return b->childCount() == 1 && !tree->ChangesPending(); }));
    EXPECT_EQ(texts(b), QStringList{QStringLiteral("old")});
    EXPECT_EQ(tree->selected(), c);
}

TEST_F(TreeTest, DeletionsInABurstGoInOneStepAndTheSelectionMovesAtOnce)
{
    world.tree.folder(QStringLiteral("vol/r/a"));
    const QStringList names = burstNames(200);
    for (const QString& name : names)
        world.tree.file(QStringLiteral("vol/r/") + name);
    rootAt(QStringLiteral("vol/r"), ShowOption(soShowFiles));
    TreeNode* top = tree->firstNode();
    ASSERT_EQ(top->childCount(), 201);
    // Number 150 is among the files removed below, 100 to 199, so the selected node goes in the
    // middle of the burst.
    tree->setSelected(child(top, names[150]));
    ASSERT_TRUE(waitUntil([&] { return !list->items.isEmpty(); }));
    // The next selection may be a file or the folder, and the list records these separately. The
    // sum grows either way.
    const qsizetype told = list->folders.size() + list->items.size();

    QAbstractItemModel* model = tree->activeView()->model();
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
    // Removes the files from 100 on, which are neighbouring rows. That is what allows one removal
    // signal for all of them.
    for (const QString& name : names.mid(100)) {
        // Taken before the file is removed, so the id list is made from an item that still exists.
        const IdListPtr gone = PathToPidl(nullptr, path(QStringLiteral("vol/r/") + name));
        ASSERT_TRUE(QFile::remove(path(QStringLiteral("vol/r/") + name)));
        tree->QueueChange(neFileDelete, gone.get());
    }
    tree->ApplyPendingChanges();
    ASSERT_TRUE(waitUntil([&] { return !tree->ChangesPending(); }));

    EXPECT_EQ(texts(top), QStringList{QStringLiteral("a")} + names.mid(0, 100));
    EXPECT_EQ(removed.size(), 1) << "neighbours go in one step";
    ASSERT_NE(tree->selected(), nullptr);
    EXPECT_GT(list->folders.size() + list->items.size(), told) << "the new selection is reported at once";
}

TEST_F(TreeTest, ANodeThatGoesWhileItsRefreshWaitsIsLeftAlone)
{
    world.tree.folder(QStringLiteral("vol/r/b/x"));
    rootAt(QStringLiteral("vol/r"), ShowOption(soShowFiles));
    TreeNode* top = tree->firstNode();
    tree->expand(*child(top, QStringLiteral("b")));
    world.tree.file(QStringLiteral("vol/r/b/new.txt"));
    const IdListPtr created = PathToPidl(nullptr, path(QStringLiteral("vol/r/b/new.txt")));
    const IdListPtr folder = PathToPidl(nullptr, path(QStringLiteral("vol/r/b")));
    tree->QueueChange(neFileCreate, created.get());
    tree->ApplyPendingChanges(); // b waits for its refresh
    // Makes sure the situation under test exists: the refresh of "b" must still be waiting when
    // the folder goes.
    ASSERT_TRUE(tree->ChangesPending());

    ASSERT_TRUE(QDir(path(QStringLiteral("vol/r/b"))).removeRecursively());
    tree->NotifierChange(nullptr, neFolderDelete, folder.get(), nullptr);
    EXPECT_EQ(child(top, QStringLiteral("b")), nullptr);
    // The waiting refresh must be dropped together with its node. Left in place, it would later
    // reach for a node that no longer exists.
    EXPECT_FALSE(tree->ChangesPending());
    EXPECT_TRUE(waitUntil([&] { return !tree->ChangesPending(); }));
    EXPECT_EQ(texts(top), QStringList());
}

TEST_F(TreeTest, ChangesOutsideTheRootTouchNothing)
{
    world.tree.folder(QStringLiteral("vol/r/a"));
    world.tree.folder(QStringLiteral("home/a/zz"));
    rootAt(QStringLiteral("vol/r"));
    TreeNode* a = child(tree->firstNode(), QStringLiteral("a"));
    // Same name, other place: must not be taken for the node "a".
    const IdListPtr elsewhere = PathToPidl(nullptr, path(QStringLiteral("home/a")));
    // The match has to be made on the full id list. By the last name alone, "home/a" would take
    // away the unrelated node "vol/r/a".
    tree->NotifierChange(nullptr, neFolderDelete, elsewhere.get(), nullptr);
    EXPECT_EQ(child(tree->firstNode(), QStringLiteral("a")), a);
}

// ---- Faults ------------------------------------------------------------------------------

TEST_F(TreeTest, ARootThatVanishesLeavesAUsableTree)
{
    world.tree.folder(QStringLiteral("vol/r/a/b"));
    rootAt(QStringLiteral("vol/r"));
    TreeNode* a = child(tree->firstNode(), QStringLiteral("a"));
    tree->setSelected(a);
    QStringList shown;
    platform::ScopedMessagePresenter presenter([&](const platform::MessageBox::Request& request) {
        shown << request.text;
        return platform::MessageBox::Button::Ok;
    });
    // "a" has not been opened so far, so the expansion below enumerates a folder that is already
    // missing.
    ASSERT_TRUE(QDir(path(QStringLiteral("vol/r"))).removeRecursively());
    // Opening a node whose folder is gone shows nothing below it.
    tree->expand(*a);
    EXPECT_EQ(a->childCount(), 0);
    tree->RefreshTree();
    ASSERT_EQ(tree->topLevelCount(), 1);
    EXPECT_EQ(tree->firstNode()->childCount(), 0);
    EXPECT_EQ(tree->selected(), tree->firstNode());
    // The root's own deletion never takes the top-level node away.
    const IdListPtr root = CopyPidl(TZibShellTree::ItemOf(tree->firstNode())->AbsoluteIDList().get());
    // The id list is a copy, so it stays valid during the call whatever happens to the node's own
    // item.
    tree->NotifierChange(nullptr, neFolderDelete, root.get(), nullptr);
    ASSERT_EQ(tree->topLevelCount(), 1);
    tree->GoUp();
    tree->SetSelectedFolder(path(QStringLiteral("vol/r/a")));
    EXPECT_EQ(tree->selected(), tree->firstNode());
    // The one message comes from the path lookup. Opening and refreshing nodes whose folders were
    // gone must not have shown any.
    EXPECT_EQ(shown.size(), 1); // "Cannot Find Path"

    // The folder comes back: so do its contents.
    world.tree.folder(QStringLiteral("vol/r/c"));
    tree->RefreshTree();
    // The tree was not rooted again: the top-level node kept through the loss works once its
    // folder exists again.
    EXPECT_EQ(texts(tree->firstNode()), QStringList{QStringLiteral("c")});
}

TEST_F(TreeTest, ASymbolicLinkLoopIsALeaf)
{
    world.tree.folder(QStringLiteral("vol/r/a"));
    // "loop" leads back to its own ancestor, so following it would give r/a/loop/a/loop without
    // end. "self", made next, points at itself and leads nowhere.
    world.tree.symlink(QStringLiteral("vol/r/a/loop"), path(QStringLiteral("vol/r")));
    world.tree.symlink(QStringLiteral("vol/r/self"), QStringLiteral("self"));
    rootAt(QStringLiteral("vol/r"), ShowOption(soShowFiles));
    TreeNode* a = child(tree->firstNode(), QStringLiteral("a"));
    tree->expand(*a);
    TreeNode* loop = child(a, QStringLiteral("loop"));
    ASSERT_NE(loop, nullptr);
    EXPECT_FALSE(loop->hasChildren());
    // The result of expand is left open. What must not happen is that the node opens and shows
    // children.
    EXPECT_FALSE(tree->expand(*loop) && loop->childCount() > 0);
    tree->RefreshTree();
    EXPECT_EQ(texts(a), QStringList{QStringLiteral("loop")});
}

TEST_F(TreeTest, ManySubFoldersExpandAndRefresh)
{
    // A smoke test; the 50,000-folder case is measured in bench/views.
    for (int i = 0; i < 1500; ++i)
        world.tree.folder(QStringLiteral("vol/r/many/d%1").arg(i));
    rootAt(QStringLiteral("vol/r"));
    TreeNode* many = child(tree->firstNode(), QStringLiteral("many"));
    ASSERT_TRUE(tree->expand(*many));
    ASSERT_EQ(many->childCount(), 1500);
    EXPECT_EQ(many->child(0)->text(), QStringLiteral("d0"));
    EXPECT_EQ(many->child(1)->text(), QStringLiteral("d1"));
    // In plain text order "d10" would come right after "d1", at index 2. Index 10 shows that the
    // numbers are compared by value.
    EXPECT_EQ(many->child(10)->text(), QStringLiteral("d10"));
    TreeNode* kept = many->child(700);
    tree->RefreshTree();
    EXPECT_EQ(many->childCount(), 1500);
    // Nothing changed on disk, so the refresh must match all the nodes and keep them. A rebuild
    // would give the same count but another pointer.
    EXPECT_EQ(many->child(700), kept);
}

} // namespace
