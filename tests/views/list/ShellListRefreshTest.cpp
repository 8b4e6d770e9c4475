// The delayed refresh, file operations, the views' own messages, the
// notifications to the link and the checkboxes.

#include "tests/views/list/ShellListFixture.h"

#include "tests/support/EventLoopWait.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

// The tests change files on disk or send view messages, then watch how the items and the linked
// views follow. A disk change arrives either through the delayed refresh, which needs the event
// loop and is awaited with waitUntil(), or at once through RefreshItems(). Where a link takes
// part, a RecordingView joins it first and the list second, and the recorder's counts show what
// the list passed on. Messages carry ID lists as raw pointers, so the IdListPtr that owns one has
// to stay alive during the send.
quintptr asParam(PCItemIDList list)
{
    return reinterpret_cast<quintptr>(list);
}

} // namespace

TEST_F(ShellListTest, FilesCreatedAndDeletedOutsideAppearAndVanish)
{
    const QString folder = makeFolder(QStringLiteral("home/work"), {QStringLiteral("a.txt")});
    list->SetPath(folder);
    ASSERT_EQ(list->count(), 1);

    world.tree.file(QStringLiteral("home/work/new.txt"), "n");
    // Nothing calls the list here: the change has to be noticed and refreshed from the event loop
    // that waitUntil() keeps running.
    EXPECT_TRUE(waitUntil([&] { return itemNamed(QStringLiteral("new.txt")) != nullptr; }));
    // The pending state must be over once the new item is visible, otherwise a second refresh
    // would still be due.
    EXPECT_FALSE(list->RefreshPending());

    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("a.txt")));
    EXPECT_TRUE(waitUntil([&] { return itemNamed(QStringLiteral("a.txt")) == nullptr; }));
    EXPECT_EQ(captions(), QStringList{QStringLiteral("new.txt")});
}

TEST_F(ShellListTest, ABurstOfChangesEndsInOneRefresh)
{
    // z.txt sorts behind f00.txt to f49.txt. Finding it still at index 0 afterwards therefore
    // shows that the new items were appended, not sorted in.
    const QString folder = makeFolder(QStringLiteral("home/work"), {QStringLiteral("z.txt")});
    list->SetPath(folder);
    int populated = 0;
    list->OnPopulated = [&](QObject*) { ++populated; };
    for (int i = 0; i < 50; ++i)
        world.tree.file(QStringLiteral("home/work/f%1.txt").arg(i, 2, 10, QLatin1Char('0')));
    EXPECT_TRUE(waitUntil([&] { return list->count() == 51; }));
    // Waits for the last delayed refresh too, so that the check of the rebuild counter covers the
    // whole burst.
    EXPECT_TRUE(waitUntil([&] { return !list->RefreshPending(); }));
    // Appended after the item that was there, unsorted, without a rebuild.
    EXPECT_EQ(list->item(0)->caption(), QStringLiteral("z.txt"));
    // OnPopulated runs on a rebuild and not on a matching refresh, so zero means the existing
    // items were kept.
    EXPECT_EQ(populated, 0);
}

TEST_F(ShellListTest, IncrementalRefreshKeepsItemsAndAppendsNewOnes)
{
    const QString folder = makeFolder(QStringLiteral("home/work"), {QStringLiteral("b.txt"), QStringLiteral("c.txt")});
    list->SetShowParentFolder(true);
    list->SetPath(folder);
    draw();
    // This pointer stays usable after the refresh only because matched items are kept and not
    // created anew, which the comparison below confirms.
    platform::ListItem* kept = itemNamed(QStringLiteral("c.txt"));
    world.tree.file(QStringLiteral("home/work/a.txt"));
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("b.txt")));
    list->RefreshItems();
    // a.txt stands behind c.txt: a matching refresh takes out what vanished and appends what is
    // new, without sorting.
    EXPECT_EQ(captions(), (QStringList{QStringLiteral(" .. "), QStringLiteral("c.txt"), QStringLiteral("a.txt")}));
    EXPECT_EQ(itemNamed(QStringLiteral("c.txt")), kept);
    EXPECT_TRUE(kept->isInfoLoaded()); // not computed again
}

TEST_F(ShellListTest, MoreThan300ItemsAreRebuiltAndSorted)
{
    const QString folder = makeFolder(QStringLiteral("home/work"), {});
    for (int i = 1; i <= 301; ++i)
        world.tree.file(QStringLiteral("home/work/f%1.txt").arg(i, 3, 10, QLatin1Char('0')));
    list->SetPath(folder);
    ASSERT_EQ(list->count(), 301);
    int populated = 0;
    // Attached after SetPath(), so the first population is not counted and the refresh alone
    // accounts for the 1 expected below.
    list->OnPopulated = [&](QObject*) { ++populated; };
    world.tree.file(QStringLiteral("home/work/a.txt"));
    list->RefreshItems();
    EXPECT_EQ(populated, 1);
    EXPECT_EQ(list->count(), 302);
    // Appended, a.txt would be at index 301; at index 0 it shows that the list was rebuilt and
    // sorted.
    EXPECT_EQ(list->item(0)->caption(), QStringLiteral("a.txt"));

    // At 300 items the refresh matches items instead.
    const QString small = makeFolder(QStringLiteral("home/small"), {});
    // f001.txt to f299.txt and z.txt make 300 items, exactly the limit. With a.txt the folder
    // holds 301 files when the refresh runs, and items are still matched, so the limit goes by the
    // items in the list and not by the files found.
    for (int i = 1; i <= 299; ++i)
        world.tree.file(QStringLiteral("home/small/f%1.txt").arg(i, 3, 10, QLatin1Char('0')));
    world.tree.file(QStringLiteral("home/small/z.txt"));
    list->SetPath(small);
    ASSERT_EQ(list->count(), 300);
    // Reset because binding the second folder also counted as a population.
    populated = 0;
    world.tree.file(QStringLiteral("home/small/a.txt"));
    list->RefreshItems();
    EXPECT_EQ(populated, 0);
    // Index 300 is the place behind the 300 items that were kept.
    EXPECT_EQ(list->item(300)->caption(), QStringLiteral("a.txt"));
}

TEST_F(ShellListTest, ACutObjectThatVanishedIsReportedAsMovedAway)
{
    const QString folder = makeFolder(QStringLiteral("home/work"), {QStringLiteral("cut.txt"), QStringLiteral("gone.txt")});
    list->SetPath(folder);
    TZibShellLink link;
    RecordingView other;
    link.AddView(&other);
    // Attached after the folder is bound, so the recorder does not hear of that earlier change.
    list->SetShellLink(&link);

    std::vector<std::pair<TZibShellOperations, QStringList>> reports;
    list->OnOperation = [&](QObject* sender, TZibShellOperations operations, const QStringList& files,
                            const QString& destination) {
        EXPECT_EQ(sender, list.get());
        // The refresh can tell that a cut object is gone but not where it went, so the destination
        // is empty.
        EXPECT_TRUE(destination.isEmpty());
        reports.emplace_back(operations, files);
    };
    // The cut flag is the only difference between the two files. Both vanish, but cut.txt alone is
    // reported; gone.txt just leaves the list.
    itemNamed(QStringLiteral("cut.txt"))->setCut(true);
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("cut.txt")));
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("gone.txt")));
    list->RefreshItems();

    EXPECT_EQ(list->count(), 0);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].first, Operation(sopCut) | Operation(sopRemove));
    EXPECT_EQ(reports[0].second, QStringList{folder + QStringLiteral("cut.txt")});
    // The single report leads to a single message, so the other views refresh once.
    EXPECT_EQ(other.countOf(WM_SHELLVIEW_CHANGED), 1);
}

TEST_F(ShellListTest, DoOperationRemovesDeletedItemsAndTellsTheOtherViews)
{
    const QString folder = makeFolder(QStringLiteral("home/work"),
                                      {QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")});
    list->SetPath(folder);
    TZibShellLink link;
    RecordingView other;
    link.AddView(&other);
    list->SetShellLink(&link);
    int reported = 0;
    list->OnOperation = [&](QObject*, TZibShellOperations, const QStringList&, const QString&) { ++reported; };

    itemNamed(QStringLiteral("a.txt"))->setSelected(true);
    itemNamed(QStringLiteral("c.txt"))->setSelected(true);
    // The test deletes nothing on disk itself and does not wait for a refresh: the two items have
    // to leave the list as a result of this call.
    list->DoOperation(Operation(sopDelete), {folder + QStringLiteral("a.txt"), folder + QStringLiteral("c.txt")}, {});
    EXPECT_EQ(captions(), QStringList{QStringLiteral("b.txt")});
    EXPECT_EQ(reported, 1);
    EXPECT_EQ(other.countOf(WM_SHELLVIEW_CHANGED), 1);

    // No files: nothing reported; a copy does not make the others refresh.
    list->DoOperation(Operation(sopCopy), {}, folder);
    // The call before it has no files and leaves the counter at 1; this one raises it to 2. The
    // message count stays at 1, which is the earlier deletion.
    list->DoOperation(Operation(sopCopy), {folder + QStringLiteral("b.txt")}, folder);
    EXPECT_EQ(reported, 2);
    EXPECT_EQ(other.countOf(WM_SHELLVIEW_CHANGED), 1);
}

TEST_F(ShellListTest, SetFolderMessageShowsTheFolderWithoutEcho)
{
    const QString folder = makeFolder(QStringLiteral("home/work"), {QStringLiteral("a.txt")});
    TZibShellLink link;
    RecordingView other;
    link.AddView(&other);
    list->SetShellLink(&link);

    const IdListPtr pidl = PathToPidl(nullptr, folder);
    // The recorder is named as the sender, so the message goes to the list and not back to it.
    link.ChangeFolder(&other, pidl.get());
    EXPECT_EQ(list->Path(), folder);
    EXPECT_EQ(captions(), QStringList{QStringLiteral("a.txt")});
    // A list that was told of a folder must not announce it in turn, or linked views would keep
    // answering one another.
    EXPECT_EQ(other.countOf(WM_SHELLVIEW_SETFOLDER), 0);

    // A null ID list names no folder; the message is ignored and the list keeps its place.
    platform::sendViewMessage(list.get(), WM_SHELLVIEW_SETFOLDER, 0); // nothing
    EXPECT_EQ(list->Path(), folder);
}

TEST_F(ShellListTest, SetFolderMessageForAVanishedFolderEmptiesTheListQuietly)
{
    const QString folder = makeFolder(QStringLiteral("home/work"), {QStringLiteral("a.txt")});
    const QString next = makeFolder(QStringLiteral("home/next"), {QStringLiteral("b.txt")});
    list->SetPath(folder);
    // Made while the folder still exists, so that the message later names a place that has since
    // gone.
    const IdListPtr pidl = PathToPidl(nullptr, folder);
    ASSERT_TRUE(QDir(folder).removeRecursively());

    // Where SetPath() would raise and keep the old items, the message raises nothing and leaves
    // the list empty.
    platform::sendViewMessage(list.get(), WM_SHELLVIEW_SETFOLDER, asParam(pidl.get()));
    EXPECT_EQ(list->count(), 0);
    // Were the old folder still bound, a refresh could bring items back or stay pending; neither
    // may happen.
    list->RefreshItems(); // nothing comes back from the old folder
    EXPECT_EQ(list->count(), 0);
    EXPECT_FALSE(list->RefreshPending());

    const IdListPtr nextPidl = PathToPidl(nullptr, next);
    platform::sendViewMessage(list.get(), WM_SHELLVIEW_SETFOLDER, asParam(nextPidl.get()));
    EXPECT_EQ(captions(), QStringList{QStringLiteral("b.txt")});
}

TEST_F(ShellListTest, TheShownFolderDeletedEmptiesTheListAndTheNextFolderWorks)
{
    const QString folder = makeFolder(QStringLiteral("home/work"), {QStringLiteral("a.txt"), QStringLiteral("b.txt")});
    const QString next = makeFolder(QStringLiteral("home/next"), {QStringLiteral("c.txt")});
    list->SetShowParentFolder(true);
    list->SetPath(folder);
    ASSERT_TRUE(QDir(folder).removeRecursively());
    // The count to wait for is 1 and not 0, because the parent item remains when both files are
    // gone. The list can still be used, as the next SetPath() shows.
    EXPECT_TRUE(waitUntil([&] { return list->count() == 1; }));
    EXPECT_EQ(captions(), QStringList{QStringLiteral(" .. ")});
    list->SetPath(next);
    EXPECT_EQ(captions(), (QStringList{QStringLiteral(" .. "), QStringLiteral("c.txt")}));
}

TEST_F(ShellListTest, SelectAllRefreshAndChangedMessages)
{
    const QString folder = makeFolder(QStringLiteral("home/work"), {QStringLiteral("a.txt"), QStringLiteral("b.txt")});
    list->SetPath(folder);
    list->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));

    platform::sendViewMessage(list.get(), WM_SHELLVIEW_SELECTALL);
    EXPECT_EQ(list->selectedCount(), 2);

    world.tree.file(QStringLiteral("home/work/0.txt"));
    // This message rebuilds before it returns, so 0.txt is already there and sorted to the top.
    platform::sendViewMessage(list.get(), WM_SHELLVIEW_REFRESH);
    EXPECT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(0)->caption(), QStringLiteral("0.txt")); // rebuilt and sorted at once

    // In contrast to the refresh message, this one only schedules a refresh: it is pending right
    // after the send and runs later from the event loop.
    platform::sendViewMessage(list.get(), WM_SHELLVIEW_CHANGED);
    EXPECT_TRUE(list->RefreshPending());
    EXPECT_TRUE(waitUntil([&] { return !list->RefreshPending(); }));

    // The list sends this message to others but does not act on it, hence the result 0.
    EXPECT_EQ(platform::sendViewMessage(list.get(), WM_SHELLVIEW_SELECTITEM), 0); // not handled
}

TEST_F(ShellListTest, GoUpMessageMovesUpAndTellsTheLink)
{
    const QString folder = makeFolder(QStringLiteral("home/work/inner"), {QStringLiteral("a.txt")});
    TZibShellLink link;
    RecordingView other;
    link.AddView(&other);
    list->SetShellLink(&link);
    list->SetPath(folder);
    // Binding the folder was itself announced to the recorder; clearing leaves only what going up
    // sends.
    other.messages.clear();

    // Sent straight to the list and not through the link, so the list has to move itself. The
    // result 1 says it was handled, and the link is then told of the new folder once.
    EXPECT_EQ(platform::sendViewMessage(list.get(), WM_SHELLVIEW_GOUP), 1);
    EXPECT_EQ(list->Path(), path(QStringLiteral("home/work/")));
    EXPECT_EQ(captions(), QStringList{QStringLiteral("inner")});
    ASSERT_EQ(other.countOf(WM_SHELLVIEW_SETFOLDER), 1);
    EXPECT_EQ(other.messages.back().folderPath, path(QStringLiteral("home/work/")));
}

TEST_F(ShellListTest, GoUpGoesThroughTheLinkFirst)
{
    const QString folder = makeFolder(QStringLiteral("home/work/inner"), {QStringLiteral("a.txt")});
    list->SetPath(folder);
    list->GoUp(); // no link: by itself
    EXPECT_EQ(list->Path(), path(QStringLiteral("home/work/")));

    TZibShellLink link;
    RecordingView tree;
    tree.goUpAnswer = 1; // the tree handles it
    link.AddView(&tree);
    list->SetShellLink(&link);
    list->GoUp();
    EXPECT_EQ(tree.countOf(WM_SHELLVIEW_GOUP), 1);
    // An answer other than 0 means another view took over, so the list does not move. The recorder
    // only claims to have gone up and sends no folder, which is why the path is unchanged.
    EXPECT_EQ(list->Path(), path(QStringLiteral("home/work/")));

    tree.goUpAnswer = 0; // refused: the list goes up by itself
    list->GoUp();
    // Exactly one step up from home/work/: a refusal makes the list go up once.
    EXPECT_EQ(list->Path(), path(QStringLiteral("home/")));
}

TEST_F(ShellListTest, TheLinkHearsOfFolderAndSelectionChanges)
{
    const QString folder = makeFolder(QStringLiteral("home/work"), {QStringLiteral("a.txt"), QStringLiteral("b.txt")});
    TZibShellLink link;
    RecordingView other;
    link.AddView(&other);
    list->SetShellLink(&link);
    // The recorder and the list; SetShellLink() registers the list with the link.
    EXPECT_EQ(link.ViewCount(), 2u);

    list->SetPath(folder);
    ASSERT_EQ(other.countOf(WM_SHELLVIEW_SETFOLDER), 1);
    EXPECT_EQ(other.messages.back().folderPath, folder);

    list->SetSpecialFolder(SF_PERSONAL);
    // The count includes the first SetPath(), so the special folder added one message.
    EXPECT_EQ(other.countOf(WM_SHELLVIEW_SETFOLDER), 2);
    EXPECT_EQ(other.messages.back().folderPath, path(QStringLiteral("home/Documents/")));

    list->SetPath(folder);
    list->SetShowParentFolder(true);
    other.messages.clear();
    itemNamed(QStringLiteral("b.txt"))->setSelected(true);
    // Only a lower bound, since one change of selection may be reported more than once.
    ASSERT_GE(other.countOf(WM_SHELLVIEW_SELECTITEM), 1);
    // For a selection, WParam carries the folder of the item and not the file, so b.txt does not
    // appear in the recorded path.
    EXPECT_EQ(other.messages.back().folderPath, folder);
    other.messages.clear();
    itemNamed(QStringLiteral(" .. "))->setSelected(true); // never reported
    EXPECT_EQ(other.countOf(WM_SHELLVIEW_SELECTITEM), 0);

    list->SetShellLink(nullptr);
    EXPECT_EQ(link.ViewCount(), 1u);
    list->SetShellLink(&link);
    // Destroying an attached list must take it off the link just as SetShellLink(nullptr) does;
    // otherwise the link would send to a view that is gone.
    list.reset();
    EXPECT_EQ(link.ViewCount(), 1u);
}

TEST_F(ShellListTest, CheckboxesNeedALinkAndAClickOnTheBoxTellsTheViews)
{
    const QString folder = makeFolder(QStringLiteral("home/work"), {QStringLiteral("a.txt")});
    list->SetPath(folder);
    list->SetCheckboxes(true);
    ASSERT_NE(list->stateImages(), nullptr);
    EXPECT_EQ(list->stateImages()->count(), 5);
    draw();
    // The check images are loaded, but the check state comes from the link, so without one the
    // index stays 0 even after drawing.
    EXPECT_EQ(list->GetItemStateIndex(0), 0); // no link: no check images

    TZibShellLink link;
    RecordingView other;
    link.AddView(&other);
    list->SetShellLink(&link);
    // The items are filled again after linking and then drawn, so that their state index is worked
    // out with the link in place.
    list->Populate();
    list->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    draw();
    EXPECT_EQ(list->GetItemStateIndex(0), cstUnchecked);

    // Taken after the last Populate(), so the pointer stays valid for the rest of the test.
    platform::ListItem* item = list->item(0);
    const QRect box = list->itemRect(*item, platform::ItemRect::StateIcon);
    const QRect icon = list->itemRect(*item, platform::ItemRect::Icon);
    ASSERT_FALSE(box.isEmpty());
    // itemRect() answers in the list's coordinates while the click goes to the viewport of the
    // active view, so the point is mapped first.
    QTest::mouseClick(list->activeView()->viewport(), Qt::LeftButton, {},
                      list->activeView()->viewport()->mapFrom(list.get(), box.center()));
    EXPECT_EQ(other.countOf(WM_SHELLVIEW_CHANGED), 1);
    // Drawn again before reading, so that the state index reflects the click.
    draw();
    EXPECT_EQ(list->GetItemStateIndex(0), cstChecked);
    // The only file of its folder: the folder's entry stands for it.
    EXPECT_EQ(link.SelectionList()->Paths(), QStringList{folder + QStringLiteral("*")});
    QTest::mouseClick(list->activeView()->viewport(), Qt::LeftButton, {},
                      list->activeView()->viewport()->mapFrom(list.get(), icon.center()));
    EXPECT_EQ(other.countOf(WM_SHELLVIEW_CHANGED), 1); // the icon only selects
    // A second click on the box takes the check back and empties the link's selection. The item
    // stays selected from the click on its icon, so check and selection are independent.
    QTest::mouseClick(list->activeView()->viewport(), Qt::LeftButton, {},
                      list->activeView()->viewport()->mapFrom(list.get(), box.center()));
    draw();
    EXPECT_EQ(list->GetItemStateIndex(0), cstUnchecked);
    EXPECT_TRUE(link.SelectionList()->Paths().isEmpty());
    EXPECT_TRUE(item->isSelected());

    // Turning checkboxes off also removes the state images, so stateImages() has to be tested for
    // null.
    list->SetCheckboxes(false);
    EXPECT_EQ(list->stateImages(), nullptr);
}
