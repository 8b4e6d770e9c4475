/*
 * Drives a ListControl with calls and synthetic events, and checks its items, its signals and the
 * Qt view, model and selection model behind it against one another. A typical test fills a list,
 * shows it with showAndSettle(), acts, and compares; showing comes before clicks because they need
 * laid-out items. The control's rectangles are in its own coordinates and go through inViewport()
 * before an event is sent to the viewport. Calls to grab() force a paint, which brings pending
 * layout and the lazy fill up to date. Suites run over kAllStyles repeat the same steps in the
 * four view styles.
 */
#include "platform/widgets/ItemDelegate.h"
#include "platform/widgets/ItemViews.h"
#include "platform/widgets/ListControl.h"
#include "tests/platform/widgets/HookedControls.h"
#include "tests/platform/widgets/WidgetTestHelpers.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

using platform::ImageList;
using platform::ItemChange;
using platform::ItemPart;
using platform::ItemRect;
using platform::ListControl;
using platform::ListItem;
using platform::ViewStyle;

namespace {

QStringList captions(const ListControl& list)
{
    QStringList result;
    for (int i = 0; i < list.count(); ++i)
        result << list.item(i)->caption();
    return result;
}

// Adds all items inside one update, so the view is rebuilt once. In an empty list the number in a
// caption equals the item's index, which the tests below rely on.
void fill(ListControl& list, int count, const QString& prefix = QStringLiteral("item"))
{
    list.beginUpdate();
    for (int i = 0; i < count; ++i)
        list.addItem(prefix + QString::number(i));
    list.endUpdate();
}

// Aims at the middle of the caption, so the item has to be laid out and in view, or the click
// lands elsewhere.
void click(ListControl& list, const ListItem& item, Qt::KeyboardModifiers modifiers = {},
           Qt::MouseButton button = Qt::LeftButton)
{
    const QPoint pos = list.itemRect(item, ItemRect::Label).center();
    QTest::mouseClick(list.viewport(), button, modifiers, inViewport(list.viewport(), list, pos));
}

const ViewStyle kAllStyles[] = {ViewStyle::Icon, ViewStyle::SmallIcon, ViewStyle::List, ViewStyle::Report};

} // namespace

TEST(ListControlItems, AddInsertDeleteKeepIndexesAndFreeRecords)
{
    HookedList list;
    int alive = 0;
    int deletions = 0;
    // Two counts are kept apart: `deletions` for calls of the hook and `alive` for records that
    // still exist. Together they show that an item announces its end and also frees its data.
    list.onDeletion = [&](ListItem&) { ++deletions; };
    for (const char* name : {"a", "c", "d"})
        list.addItem(QString::fromLatin1(name)).setData(std::make_unique<CountedRecord>(alive));
    // Inserting at 1 pushes "c" and "d" to 2 and 3. The reference stays valid through the later
    // deletion of another item.
    ListItem& b = list.insertItem(1, QStringLiteral("b"));
    b.setData(std::make_unique<CountedRecord>(alive, 7));
    EXPECT_EQ(captions(list), (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(b.index(), 1);
    EXPECT_EQ(b.dataAs<CountedRecord>()->value, 7);
    EXPECT_EQ(list.item(3)->index(), 3);

    // With "a" gone, "b" moves from index 1 to 0, and one of the four records is freed.
    list.deleteItem(*list.item(0));
    EXPECT_EQ(captions(list), (QStringList{"b", "c", "d"}));
    EXPECT_EQ(b.index(), 0);
    EXPECT_EQ(list.item(2)->index(), 2);
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(alive, 3);

    // clear() runs the hook for the three items left, so 1 + 3 = 4 deletions, and their records go
    // with them.
    list.clear();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(deletions, 4);
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(list.item(0), nullptr);
}

TEST(ListControlItems, AnItemGivenNoCaptionShowsItsRecordsText)
{
    ListControl list;
    list.addColumn(QStringLiteral("Имя"));
    list.addColumn(QStringLiteral("Размер"));
    ListItem& named = list.addItem(QString());
    auto record = std::make_unique<NamingRecord>(QStringLiteral("Документ 1.txt"));
    // The item owns the record after setData(); this plain pointer lets the test rename it later
    // and is valid while the item keeps the record.
    NamingRecord* name = record.get();
    named.setData(std::move(record));
    ListItem& own = list.addItem(QStringLiteral("своё"));
    own.setData(std::make_unique<NamingRecord>(QStringLiteral("запись")));
    ASSERT_TRUE(showAndSettle(list));

    // Reads the text through the model, as the view does, so that the control's answer and the
    // displayed one are both checked.
    const auto shown = [&list](int row, int column = 0) {
        return list.activeView()->model()->index(row, column).data(Qt::DisplayRole).toString();
    };
    EXPECT_EQ(named.caption(), QStringLiteral("Документ 1.txt"));
    EXPECT_EQ(shown(0), QStringLiteral("Документ 1.txt"));
    EXPECT_EQ(own.caption(), QStringLiteral("своё")) << "a caption given wins over the record's";
    // Nothing is copied: the record's text is asked each time.
    name->name = QStringLiteral("Документ 2.txt");
    EXPECT_EQ(named.caption(), QStringLiteral("Документ 2.txt"));

    // Detail texts are the item's own and leave the caption to the record.
    named.setSubItem(0, QStringLiteral("1 КБ"));
    // Sub-item 0 is the first detail, shown in model column 1; column 0 is the caption.
    EXPECT_EQ(named.caption(), QStringLiteral("Документ 2.txt"));
    list.setViewStyle(ViewStyle::Report);
    list.grab();
    EXPECT_EQ(shown(0, 1), QStringLiteral("1 КБ"));

    // A caption set is kept and reported; a null caption hands it back.
    QSignalSpy changed(&list, &ListControl::itemChanged);
    named.setCaption(QStringLiteral("Новое имя"));
    EXPECT_EQ(shown(0), QStringLiteral("Новое имя"));
    EXPECT_EQ(changed.size(), 1);
    named.setCaption(QString());
    EXPECT_EQ(named.caption(), QStringLiteral("Документ 2.txt"));
    EXPECT_EQ(named.subItem(0), QStringLiteral("1 КБ"));
    EXPECT_EQ(changed.size(), 2);
    // This item has had its own caption since it was added, so the record's text comes to light
    // here for the first time.
    own.setCaption(QString());
    EXPECT_EQ(own.caption(), QStringLiteral("запись"));
}

TEST(ListControlItems, SortUsesCallerCompareAndKeepsSelection)
{
    ListControl list;
    const QStringList names{"10", " .. ", "2", "33", "1"};
    for (const QString& name : names)
        list.addItem(name);
    ListItem* parentItem = list.item(1);
    ListItem* two = list.item(2);
    ASSERT_TRUE(showAndSettle(list));
    // Selection and focus are set before sorting to show that they follow the item and not the
    // row: "2" goes from row 2 to row 3.
    two->setSelected(true);
    two->setFocused(true);

    // Numeric, descending, the parent item always first (whichever side it is on).
    const auto compare = [parentItem](const ListItem& a, const ListItem& b) {
        if (&a == parentItem)
            return -1;
        if (&b == parentItem)
            return 1;
        // A negative result puts `a` first. For 33 and 10 the result is 10 - 33 = -23, so 33 comes
        // first.
        return b.caption().toInt() - a.caption().toInt();
    };
    list.sortItems(compare);
    EXPECT_EQ(captions(list), (QStringList{" .. ", "33", "10", "2", "1"}));
    EXPECT_EQ(two->index(), 3);
    EXPECT_TRUE(two->isSelected());
    EXPECT_EQ(list.focusedItem(), two);
    ASSERT_EQ(list.selectedItems().size(), 1u);
    EXPECT_EQ(list.selectedItems().front(), two);
    // The shared selection model moved with the rows.
    const auto* view = list.activeView();
    // The items' own flags and the view's selection model are separate records of the same
    // selection, so both are checked after the move.
    ASSERT_EQ(view->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(view->selectionModel()->selectedRows().front().row(), 3);

    // Inside an update the sort is part of the one rebuild.
    list.beginUpdate();
    // This comparison does not pin the parent item. It still comes first because a blank sorts
    // before digits, and as text "10" comes before "2", which leaves "2" in row 3 again.
    list.sortItems([](const ListItem& a, const ListItem& b) { return a.caption().compare(b.caption()); });
    list.endUpdate();
    EXPECT_EQ(captions(list), (QStringList{" .. ", "1", "10", "2", "33"}));
    EXPECT_TRUE(two->isSelected());
    EXPECT_EQ(view->selectionModel()->selectedRows().front().row(), 3);

    // A comparison that is no order at all still leaves every item in place once.
    list.sortItems([](const ListItem&, const ListItem&) { return -1; });
    // std::sort with such a comparison would be undefined behaviour. The resulting order is not
    // specified, so the captions are sorted here before they are compared.
    EXPECT_EQ(list.count(), 5);
    QStringList sorted = captions(list);
    sorted.sort();
    EXPECT_EQ(sorted, (QStringList{" .. ", "1", "10", "2", "33"}));
}

TEST(ListControlColumns, HeaderCaptionsWidthsAndSortIndicator)
{
    ListControl list;
    list.addColumn(QStringLiteral("Имя"), Qt::AlignLeft, 150);
    list.addColumn(QStringLiteral("Размер"), Qt::AlignRight, 60);
    ListItem& item = list.addItem(QStringLiteral("file"));
    item.setSubItems({QStringLiteral("12 КБ")});
    ASSERT_TRUE(showAndSettle(list));

    // No style has been set, and the cast needs the tree view of the report style to be the active
    // view.
    auto* header = static_cast<QTreeView*>(list.activeView())->header();
    EXPECT_EQ(header->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Размер"));
    EXPECT_EQ(header->sectionSize(0), 150);
    EXPECT_EQ(list.activeView()->model()->index(0, 1).data().toString(), QStringLiteral("12 КБ"));

    // The width travels from the header back to the control, so columnWidth() gives 90 and not the
    // 60 the column was added with.
    header->resizeSection(1, 90); // as a user dragging the divider
    EXPECT_EQ(list.columnWidth(1), 90);

    list.setSortIndicator(1, Qt::DescendingOrder);
    EXPECT_TRUE(header->isSortIndicatorShown());
    EXPECT_EQ(header->sortIndicatorSection(), 1);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);

    // A click on a column reports it; the indicator changes only when the owner says so.
    QSignalSpy clicks(&list, &ListControl::columnClicked);
    // Twenty pixels into the section keeps the click off the divider, where a press would start a
    // resize.
    const QPoint onSection0(header->sectionViewportPosition(0) + 20, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, onSection0);
    ASSERT_EQ(clicks.size(), 1);
    EXPECT_EQ(clicks.front().front().toInt(), 0);
    EXPECT_EQ(header->sortIndicatorSection(), 1);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);

    // Rebuilding the columns in a batch keeps remembered widths applied.
    list.beginUpdate();
    list.clearColumns();
    list.addColumn(QStringLiteral("Имя"), Qt::AlignLeft, 150);
    list.addColumn(QStringLiteral("Размер"), Qt::AlignRight, 90);
    list.endUpdate();
    EXPECT_EQ(header->sectionSize(1), 90);
    // The sort indicator outlives clearColumns() as well; the owner does not set it again after
    // rebuilding.
    EXPECT_EQ(header->sortIndicatorSection(), 1);
}

TEST(ListControlStyles, SwitchingStylesKeepsItemsSelectionAndFocus)
{
    ListControl list;
    ImageList small(QSize(16, 16));
    ImageList large(QSize(32, 32), small);
    // `large` shares the store of `small`, so filling one gives both lists their images.
    fillImages(small, 3);
    list.setSmallImages(&small);
    list.setLargeImages(&large);
    list.addColumn(QStringLiteral("Имя"));
    fill(list, 50);
    ASSERT_TRUE(showAndSettle(list));

    // The plain click selects item 3 and the click with Control adds item 5. The last one clicked
    // has the focus, which is why 5 is expected as current below.
    click(list, *list.item(3));
    click(list, *list.item(5), Qt::ControlModifier);
    ASSERT_EQ(list.selectedCount(), 2);

    for (ViewStyle style : kAllStyles) {
        list.setViewStyle(style);
        // Paints the view just switched to before it is examined.
        list.grab();
        SCOPED_TRACE(static_cast<int>(style));
        EXPECT_EQ(list.count(), 50);
        EXPECT_EQ(list.selectedCount(), 2);
        EXPECT_TRUE(list.item(3)->isSelected());
        EXPECT_TRUE(list.item(5)->isSelected());
        EXPECT_EQ(list.focusedItem(), list.item(5));
        // Each view has to show the selection as well as the items hold it, so the selection model
        // and the current index are compared too.
        EXPECT_EQ(list.activeView()->selectionModel()->selectedRows().size(), 2);
        EXPECT_EQ(list.activeView()->currentIndex().row(), 5);
    }

    // A selection made in one style is the selection of the others.
    list.setViewStyle(ViewStyle::Icon);
    list.grab();
    // A click without modifiers replaces the selection of 3 and 5, so one item is left to carry
    // over to the report style.
    click(list, *list.item(1));
    list.setViewStyle(ViewStyle::Report);
    EXPECT_EQ(list.selectedCount(), 1);
    EXPECT_TRUE(list.item(1)->isSelected());
}

TEST(ListControlStyles, IconCellsFollowTheLargeImagesUntilSpacingIsSet)
{
    ListControl list;
    ImageList small(QSize(16, 16));
    ImageList large(QSize(32, 32), small);
    ImageList pictures(QSize(100, 100));
    fillImages(small, 1);
    list.setSmallImages(&small);
    list.setLargeImages(&large);
    list.setViewStyle(ViewStyle::Icon);
    fill(list, 3);
    ASSERT_TRUE(showAndSettle(list));
    const QSize iconCell = list.iconSpacing();
    // A 32-pixel icon does not widen the cell beyond 100; the larger pictures below do.
    EXPECT_EQ(iconCell.width(), 100);

    list.setLargeImages(&pictures);
    const QSize pictureCell = list.iconSpacing();
    EXPECT_GE(pictureCell.width(), 100 + 8);
    // Only the image part of the cell grows: 100 - 32 = 68 pixels more, with the room for the
    // caption unchanged.
    EXPECT_EQ(pictureCell.height() - iconCell.height(), 100 - 32);
    EXPECT_GE(list.itemRect(*list.item(0)).height(), pictureCell.height() - 1);

    pictures.setIconSize(QSize(150, 100)); // a new size lays the items out again
    // The width is the picture's plus 16, so 166 here.
    EXPECT_EQ(list.iconSpacing().width(), 150 + 16);
    list.grab();
    EXPECT_GE(list.itemRect(*list.item(0)).width(), 150);
    // The second cell has to begin beyond the first picture, or the two would overlap.
    EXPECT_GT(list.itemRect(*list.item(1)).left(), list.itemRect(*list.item(0)).left() + 150);

    // A spacing set by the caller wins even when it is smaller than the 150 by 100 pictures.
    list.setIconSpacing(QSize(80, 90));
    EXPECT_EQ(list.iconSpacing(), QSize(80, 90));
}

TEST(ListControlSelection, NotificationsForClicksAndProgrammaticChanges)
{
    ListControl list;
    fill(list, 10);
    ASSERT_TRUE(showAndSettle(list));
    QSignalSpy selectionChanges(&list, &ListControl::selectionChanged);
    std::map<ListItem*, int> stateChanges;
    QObject::connect(&list, &ListControl::itemChanged, [&](ListItem* item, ItemChange change) {
        // Counts changes that leave the item selected, so deselections of the same item do not add
        // to the number.
        if (change == ItemChange::State && item->isSelected())
            ++stateChanges[item];
    });

    click(list, *list.item(2));
    // The range runs from the item clicked before, so 2, 3 and 4 are selected. That is two items
    // more but one further selectionChanged, while item 3 gets one change of its own.
    click(list, *list.item(4), Qt::ShiftModifier);
    EXPECT_EQ(list.selectedCount(), 3);
    EXPECT_EQ(selectionChanges.size(), 2);
    EXPECT_EQ(stateChanges[list.item(3)], 1);
    EXPECT_EQ(list.selected(), list.item(2));

    // Selecting by call adds to the selection, giving four items, and is reported as a click is.
    list.item(9)->setSelected(true);
    EXPECT_EQ(selectionChanges.size(), 3);
    EXPECT_EQ(list.selectedCount(), 4);
    list.selectAll();
    EXPECT_EQ(list.selectedCount(), 10);
    list.clearSelection();
    EXPECT_EQ(list.selectedCount(), 0);
    EXPECT_EQ(list.selected(), nullptr);

    list.setMultiSelect(false);
    click(list, *list.item(1));
    // Without multiple selection the Control key cannot add an item, so the count stays at 1.
    click(list, *list.item(6), Qt::ControlModifier);
    EXPECT_EQ(list.selectedCount(), 1);
}

TEST(ListControlSelection, BatchedChangesKeepSelectionOfSurvivingItems)
{
    ListControl list;
    fill(list, 20);
    ASSERT_TRUE(showAndSettle(list));
    ListItem* keep = list.item(10);
    ListItem* doomed = list.item(11);
    keep->setSelected(true);
    doomed->setSelected(true);
    keep->setFocused(true);

    list.beginUpdate();
    list.insertItem(0, QStringLiteral("new"));
    list.deleteItem(*doomed);
    // The control's answers are already right inside the update, although the view is not rebuilt
    // until endUpdate().
    EXPECT_EQ(list.selectedCount(), 1);
    EXPECT_EQ(list.focusedItem(), keep);
    list.endUpdate();

    // The insertion at 0 moves the item from 10 to 11; the deleted item lay below it and has no
    // effect on its index.
    EXPECT_EQ(keep->index(), 11);
    EXPECT_EQ(list.selectedItems(), std::vector<ListItem*>{keep});
    EXPECT_EQ(list.activeView()->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(list.activeView()->currentIndex().row(), 11);
}

TEST(ListControlSelection, SelectedItemsThatGoAndBatchedSelectionsAreReported)
{
    // One row per way of changing the selection. `reports` counts signals and not items, so an
    // update that changes several items still expects 1.
    struct Case {
        const char* what;
        std::function<void(ListControl&)> act;
        int reports; // selectionChanged emitted
        int selected; // of the items 2, 3 and 4 selected before
    };
    const std::vector<Case> cases = {
        {"a selected item deleted", [](ListControl& l) { l.deleteItem(*l.item(3)); }, 1, 2},
        {"selected items deleted in an update",
         [](ListControl& l) {
             l.beginUpdate();
             // The higher index goes first, so index 2 still means the same item afterwards. Item
             // 3 is the one left selected.
             l.deleteItem(*l.item(4));
             l.deleteItem(*l.item(2));
             l.addItem(QStringLiteral("new"));
             l.endUpdate();
         },
         1, 1},
        {"nested updates report once, at the end",
         [](ListControl& l) {
             l.beginUpdate();
             l.beginUpdate();
             l.deleteItem(*l.item(2));
             l.endUpdate();
             l.deleteItem(*l.item(2)); // the old item 3
             l.endUpdate();
         },
         1, 1},
        {"everything cleared", [](ListControl& l) { l.clear(); }, 1, 0},
        {"everything cleared in an update",
         [](ListControl& l) {
             l.beginUpdate();
             l.clear();
             l.addItem(QStringLiteral("new"));
             l.endUpdate();
         },
         1, 0},
        {"selection set in an update",
         [](ListControl& l) {
             l.beginUpdate();
             // One item leaves the selection and another joins it. The count is 3 before and
             // after, so the report cannot depend on a changed count.
             l.item(2)->setSelected(false);
             l.item(7)->setSelected(true);
             l.endUpdate();
         },
         1, 3},
        {"unselected items deleted", [](ListControl& l) { l.deleteItem(*l.item(8)); }, 0, 3},
        {"unselected items deleted in an update",
         [](ListControl& l) {
             l.beginUpdate();
             l.deleteItem(*l.item(0));
             // After the deletion index 5 is the old item 6, which was not selected. Deselecting
             // it changes nothing and must not be reported; the three selected items are now at 1,
             // 2 and 3.
             l.item(5)->setSelected(false);
             l.endUpdate();
         },
         0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ListControl list;
        fill(list, 10);
        ASSERT_TRUE(showAndSettle(list));
        for (int i : {2, 3, 4})
            list.item(i)->setSelected(true);
        // Created after the three selections above, so they are not counted.
        QSignalSpy selectionChanges(&list, &ListControl::selectionChanged);
        c.act(list);
        EXPECT_EQ(selectionChanges.size(), c.reports);
        EXPECT_EQ(list.selectedCount(), c.selected);
        // The selection model must not keep rows of deleted items or miss any of those still
        // selected.
        EXPECT_EQ(list.activeView()->selectionModel()->selectedRows().size(), c.selected);
    }
}

class ListControlLazyFill : public ::testing::TestWithParam<ViewStyle> {};

TEST_P(ListControlLazyFill, RunsOncePerShownItemAndAgainAfterInvalidation)
{
    HookedList list;
    ImageList small(QSize(16, 16));
    ImageList large(QSize(32, 32), small);
    fillImages(small, 2);
    list.setSmallImages(&small);
    list.setLargeImages(&large);
    list.addColumn(QStringLiteral("Имя"));
    list.addColumn(QStringLiteral("Размер"));
    list.setViewStyle(GetParam());
    std::map<ListItem*, int> fills;
    // Stands for a costly lookup done when an item is first needed. It sets values on the item
    // from inside the fill, which must not start another fill.
    list.onItemFirstShown = [&](ListItem& item) {
        ++fills[&item];
        item.setImageIndex(1);
        item.setSubItems({QString::number(item.index())}); // set, not appended
    };
    fill(list, 2000);
    ASSERT_TRUE(showAndSettle(list, QSize(300, 200)));

    ASSERT_FALSE(fills.empty());
    // 2000 / 4 = 500 is a loose bound: the number of items that fit in 300 by 200 pixels differs
    // between the styles.
    EXPECT_LT(fills.size(), 2000u / 4) << "only what is on screen is computed";
    for (const auto& [item, times] : fills)
        EXPECT_EQ(times, 1) << item->caption().toStdString();
    const size_t shown = fills.size();
    // Painting the same items again must find their info loaded and ask for nothing more.
    list.grab();
    list.grab();
    EXPECT_EQ(fills.size(), shown);

    ListItem* first = list.item(0);
    ASSERT_EQ(fills[first], 1);
    EXPECT_EQ(first->imageIndex(), 1);
    // Only the loaded mark is dropped here. The fill itself waits for the next paint, which raises
    // the count to 2.
    first->invalidateInfo();
    EXPECT_FALSE(first->isInfoLoaded());
    list.grab();
    EXPECT_EQ(fills[first], 2);

    ListItem* last = list.item(1999);
    // Uses count() because operator[] would add an entry for the item and spoil the map.
    EXPECT_EQ(fills.count(last), 0u);
    list.scrollToItem(*last);
    list.grab();
    EXPECT_EQ(fills[last], 1);
}

INSTANTIATE_TEST_SUITE_P(AllStyles, ListControlLazyFill, ::testing::ValuesIn(kAllStyles));

// The parameterised suite is registered under its AllStyles prefix, so this plain test can share
// the suite's name.
TEST(ListControlLazyFill, ValuesSetOutsideTheFillAreKept)
{
    HookedList list;
    int fills = 0;
    list.onItemFirstShown = [&](ListItem& item) {
        ++fills;
        item.setOverlayIndex(1);
        item.setStateIndex(2);
        item.setCut(true);
    };
    ListItem& item = list.addItem(QStringLiteral("x"));
    // The list is not shown. Asking the model for a role is enough to trigger the fill.
    const QModelIndex index = list.activeView()->model()->index(0, 0);
    EXPECT_EQ(index.data(platform::StateIndexRole).toInt(), 2);
    EXPECT_EQ(index.data(platform::OverlayIndexRole).toInt(), 1);
    EXPECT_TRUE(index.data(platform::GhostedRole).toBool());
    // Three roles were read and one fill served them all.
    EXPECT_EQ(fills, 1);
    // Set after the fill, the 3 must stay: reading the role again must neither run the fill nor
    // bring back its 2.
    item.setStateIndex(3);
    EXPECT_EQ(index.data(platform::StateIndexRole).toInt(), 3);
    EXPECT_EQ(fills, 1);
}

// One edit and its outcome. `name` becomes part of the test's name, so it must be letters and
// digits; `typed` and `expected` are UTF-8; `rewrite` makes the hook turn the text into capitals
// before it answers.
struct EditCase {
    const char* name;
    bool allowEdit;
    bool accept;
    const char* typed;
    const char* expected;
    bool rewrite;
};

class ListControlEditing : public ::testing::TestWithParam<EditCase> {};

TEST_P(ListControlEditing, HooksDecideWhetherAndHowTheCaptionChanges)
{
    const EditCase& c = GetParam();
    HookedList list;
    ListItem& item = list.addItem(QStringLiteral("old"));
    list.addItem(QStringLiteral("other"));
    ASSERT_TRUE(showAndSettle(list));
    QString received;
    int editedCalls = 0;
    list.onCanEdit = [&](ListItem&) { return c.allowEdit; };
    list.onEdited = [&](ListItem&, QString& text) {
        ++editedCalls;
        // Copied before any rewriting, so it holds what the editor delivered and not what the hook
        // made of it.
        received = text;
        if (c.rewrite)
            text = text.toUpper();
        return c.accept;
    };

    // The return value tells whether an editor opened, which is the hook's decision here.
    ASSERT_EQ(list.editCaption(item), c.allowEdit);
    ASSERT_EQ(list.isEditing(), c.allowEdit);
    if (c.allowEdit) {
        // The editor is reached through the focus, so the list must have been shown, and opening
        // the editor must have moved the focus into it.
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->text(), QStringLiteral("old"));
        editor->setText(QString::fromUtf8(c.typed)); // as typed (keyClicks knows only ASCII)
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents(); // the delegate commits on a queued call
        EXPECT_EQ(editedCalls, 1);
        EXPECT_EQ(received, QString::fromUtf8(c.typed));
    } else {
        EXPECT_EQ(editedCalls, 0);
    }
    // A refused or rejected edit leaves "old". In the rewritten case "new" was typed and "NEW" is
    // stored, so the caption comes from the hook's text.
    EXPECT_EQ(item.caption(), QString::fromUtf8(c.expected));
    EXPECT_FALSE(list.isEditing());
}

INSTANTIATE_TEST_SUITE_P(Cases, ListControlEditing,
                         ::testing::Values(EditCase{"Refused", false, true, "", "old", false},
                                           EditCase{"Accepted", true, true, "новое", "новое", false},
                                           EditCase{"Rejected", true, false, "new", "old", false},
                                           EditCase{"Rewritten", true, true, "new", "NEW", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ListControlEditing, ReadOnlyListNeverEdits)
{
    HookedList list;
    ListItem& item = list.addItem(QStringLiteral("x"));
    ASSERT_TRUE(showAndSettle(list));
    bool asked = false;
    list.onCanEdit = [&](ListItem&) { return asked = true; };
    // The hook agrees to any edit, so the refusal comes from the read-only setting.
    list.setReadOnly(true);
    EXPECT_FALSE(list.editCaption(item));
    EXPECT_FALSE(list.isEditing());
}

TEST(ListControlEditing, HookMayDeleteTheEditedItem)
{
    HookedList list;
    ListItem& item = list.addItem(QStringLiteral("x"));
    ASSERT_TRUE(showAndSettle(list));
    list.onEdited = [&](ListItem&, QString&) {
        // This destroys the item whose edit is being finished, so `item` must not be used from
        // here on. The hook still answers true, and the control must then not write the accepted
        // text to the item that is gone.
        list.clear(); // a full repopulation from inside the hook
        list.addItem(QStringLiteral("fresh"));
        return true;
    };
    ASSERT_TRUE(list.editCaption(item));
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral("y"));
    QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents(); // the delegate commits on a queued call
    // The typed text ended up nowhere: the new item has its own caption.
    EXPECT_EQ(captions(list), QStringList{"fresh"});
}

class ListControlHitTest : public ::testing::TestWithParam<ViewStyle> {};

TEST_P(ListControlHitTest, FindsItemAndPartUnderAPoint)
{
    ListControl list;
    ImageList small(QSize(16, 16));
    ImageList large(QSize(32, 32), small);
    ImageList states(QSize(16, 16));
    fillImages(small, 1);
    fillImages(states, 4);
    list.setSmallImages(&small);
    list.setLargeImages(&large);
    list.setStateImages(&states);
    list.addColumn(QStringLiteral("Имя"), Qt::AlignLeft, 150);
    list.addColumn(QStringLiteral("Размер"), Qt::AlignRight, 80);
    list.setViewStyle(GetParam());
    for (int i = 0; i < 5; ++i) {
        ListItem& item = list.addItem(QStringLiteral("name %1").arg(i));
        // With both an image and a state image set, the item has all three parts the test points
        // at.
        item.setImageIndex(0);
        item.setStateIndex(1);
    }
    ASSERT_TRUE(showAndSettle(list));

    ListItem* third = list.item(2);
    // Goes in a circle: the rectangle of a part gives a point, and the hit test for that point has
    // to name the same part.
    EXPECT_EQ(list.hitTest(list.itemRect(*third, ItemRect::Label).center()).part, ItemPart::Label);
    EXPECT_EQ(list.itemAt(list.itemRect(*third, ItemRect::Label).center()), third);
    const platform::ListHit onIcon = list.hitTest(list.itemRect(*third, ItemRect::Icon).center());
    EXPECT_EQ(onIcon.item, third);
    EXPECT_EQ(onIcon.part, ItemPart::Icon);
    const QRect state = list.itemRect(*third, ItemRect::StateIcon);
    EXPECT_LT(state.left(), list.itemRect(*third, ItemRect::Icon).left()) << "state image before the icon";
    EXPECT_EQ(list.hitTest(state.center()).part, ItemPart::StateIcon);
    // Five items leave the bottom right corner empty in each of the styles, so a point there
    // belongs to no item.
    EXPECT_EQ(list.itemAt(QPoint(list.width() - 5, list.height() - 5)), nullptr);

    // Clicking where the hit test says lands on that item.
    click(list, *third);
    EXPECT_EQ(list.selected(), third);
}

INSTANTIATE_TEST_SUITE_P(AllStyles, ListControlHitTest, ::testing::ValuesIn(kAllStyles));

TEST(ListControlInput, KeysMouseContextMenuAndActivation)
{
    HookedList list;
    fill(list, 5);
    ASSERT_TRUE(showAndSettle(list));
    std::vector<int> keys;
    list.onKeyDown = [&](QKeyEvent& event) {
        keys.push_back(event.key());
        // Down is consumed and anything else is passed on, so the two keys sent below show both
        // outcomes.
        return event.key() == Qt::Key_Down; // consumed: the view never moves
    };
    QPoint pressedAt;
    list.onMouseDown = [&](QMouseEvent& event) {
        pressedAt = event.position().toPoint();
        return false;
    };
    QSignalSpy activated(&list, &ListControl::itemActivated);
    QSignalSpy menus(&list, &ListControl::contextMenuRequested);

    click(list, *list.item(1));
    // The hook gets the position in the control's coordinates, the ones itemRect() uses, although
    // the event was sent to the viewport.
    EXPECT_EQ(pressedAt, list.itemRect(*list.item(1), ItemRect::Label).center());
    QTest::keyClick(list.activeView(), Qt::Key_Down);
    EXPECT_EQ(list.focusedItem(), list.item(1));
    QTest::keyClick(list.activeView(), Qt::Key_Return);
    ASSERT_EQ(activated.size(), 1);
    EXPECT_EQ(activated.front().front().value<ListItem*>(), list.item(1));
    // The hook sees a key before the view does, including the one it consumed.
    EXPECT_EQ(keys, (std::vector<int>{Qt::Key_Down, Qt::Key_Return}));

    const QPoint onThird = list.itemRect(*list.item(3), ItemRect::Label).center();
    // The double click activates the item under the pointer, not item 1, which had the focus until
    // then.
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, inViewport(list.viewport(), list, onThird));
    ASSERT_EQ(activated.size(), 2);
    EXPECT_EQ(activated.back().front().value<ListItem*>(), list.item(3));

    const QPoint local = inViewport(list.viewport(), list, onThird);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, local, list.viewport()->mapToGlobal(local));
    QApplication::sendEvent(list.viewport(), &menu);
    ASSERT_EQ(menus.size(), 1);
    // The position has been mapped back from the viewport to the control, and the second argument
    // is false for a menu asked for with the mouse.
    EXPECT_EQ(menus.front().at(0).toPoint(), onThird);
    EXPECT_FALSE(menus.front().at(1).toBool());
}

// A press on an item and a move start a drag of the selection in every
// style (Qt's list view switches dragging off whenever its movement or
// view mode is set), and the views take drops when the control does.
class ListControlDragStart : public ::testing::TestWithParam<ViewStyle> {};

TEST_P(ListControlDragStart, APressAndAMoveStartADragOfTheSelection)
{
    ListControl list;
    ImageList small(QSize(16, 16));
    ImageList large(QSize(32, 32), small);
    fillImages(small, 1);
    list.setSmallImages(&small);
    list.setLargeImages(&large);
    list.addColumn(QStringLiteral("Имя"), Qt::AlignLeft, 150);
    // Set before the styles are switched, so the view that ends up active has to take over the
    // setting.
    list.setDropTarget(true);
    list.setViewStyle(ViewStyle::Report);
    list.setViewStyle(GetParam()); // a style switched to, not only the first
    for (int i = 0; i < 3; ++i)
        list.addItem(QStringLiteral("name %1").arg(i)).setImageIndex(0);
    ASSERT_TRUE(showAndSettle(list));
    EXPECT_TRUE(list.viewport()->acceptDrops());

    int drags = 0;
    ListItem* selectedAtDrag = nullptr;
    // The selection is read at the moment the drag is requested: the press must have selected the
    // item by then, or the drag would carry nothing.
    QObject::connect(&list, &ListControl::dragStartRequested, [&](Qt::MouseButton button) {
        EXPECT_EQ(button, Qt::LeftButton);
        ++drags;
        selectedAtDrag = list.selected();
    });
    ListItem* second = list.item(1);
    const QPoint from = inViewport(list.viewport(), list, list.itemRect(*second, ItemRect::Icon).center());
    // Four moves of 8 pixels reach 32, past the distance at which a drag starts. The moves after
    // that point must not request a second one.
    QTest::mousePress(list.viewport(), Qt::LeftButton, {}, from);
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(list.viewport(), from + QPoint(8 * step, 8 * step));
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, from + QPoint(32, 32));
    EXPECT_EQ(drags, 1);
    EXPECT_EQ(selectedAtDrag, second);
}

INSTANTIATE_TEST_SUITE_P(AllStyles, ListControlDragStart, ::testing::ValuesIn(kAllStyles));

namespace {

// Name, size and type columns; a document and a folder (no size).
struct DetailedList {
    // Members are built in this order, and `large` needs `small` to exist because it shares its
    // store.
    ListControl list;
    ImageList small{QSize(16, 16)};
    ImageList large{QSize(32, 32), small};

    DetailedList()
    {
        fillImages(small, 1);
        list.setSmallImages(&small);
        list.setLargeImages(&large);
        list.addColumn(QStringLiteral("Имя"), Qt::AlignLeft, 150);
        list.addColumn(QStringLiteral("Размер"), Qt::AlignRight, 60);
        list.addColumn(QStringLiteral("Тип"), Qt::AlignLeft, 100);
        list.addItem(QStringLiteral("Инструкция.pdf")).setSubItems({QStringLiteral("12 КБ"), QStringLiteral("Документ PDF")});
        // The null text keeps the size column's place; without it the type would move into that
        // column.
        list.addItem(QStringLiteral("Игры")).setSubItems({QString(), QStringLiteral("Папка")});
    }
};

// Valid in the icon, small-icon and list styles. The report style shows a tree view, for which
// this cast would be wrong.
platform::HostedListView& iconView(ListControl& list)
{
    return *static_cast<platform::HostedListView*>(list.activeView());
}

// Requires a view whose delegate is an ItemDelegate; with another one the cast gives null.
platform::ItemDelegate& delegateOf(QAbstractItemView& view)
{
    return *qobject_cast<platform::ItemDelegate*>(view.itemDelegate());
}

// A name of one word `lines` times as wide as a caption line, and so broken inside the word.
QString wordOfLines(const QFont& font, int lineWidth, double lines)
{
    // Letters are added one at a time until the name, ending included, is no narrower than asked.
    // With 1.5 it ends just above one and a half lines, so it needs a second line and fits in it.
    const QFontMetrics metrics(font);
    QString word = QStringLiteral("Инструкция");
    while (metrics.horizontalAdvance(word + QStringLiteral(".pdf")) < lineWidth * lines)
        word += u'ш';
    return word + QStringLiteral(".pdf");
}

} // namespace

// In the icon, small-icon and list styles each item is one accessible
// object, named by its caption, its details (with their captions, empty
// ones left out) its description; the report style keeps a cell per column.
TEST(ListControlAccessibility, EachItemIsOneObjectUnlessTheDetailsAreColumns)
{
    for (const ViewStyle style : kAllStyles) {
        DetailedList d;
        d.list.setViewStyle(style);
        // The name given to the control has to appear on the view, because that is the object
        // holding the items.
        d.list.setPaneName(QStringLiteral("Содержимое папки"));
        ASSERT_TRUE(showAndSettle(d.list));
        // The control offers the view it shows and not the hidden one.
        QAccessibleInterface* control = QAccessible::queryAccessibleInterface(&d.list);
        ASSERT_NE(control, nullptr);
        ASSERT_EQ(control->childCount(), 1);
        QAccessibleInterface* view = control->child(0);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->object(), d.list.activeView());
        // Parent and child must agree in both directions, or a screen reader moving up and down
        // would lose its place.
        EXPECT_EQ(control->indexOfChild(view), 0);
        EXPECT_EQ(view->parent()->object(), &d.list);
        EXPECT_EQ(view->text(QAccessible::Name), QStringLiteral("Содержимое папки"));
        QStringList read;
        for (int i = 0; i < view->childCount(); ++i) {
            QAccessibleInterface* child = view->child(i);
            ASSERT_NE(child, nullptr);
            read << child->text(QAccessible::Name) + u'|' + child->text(QAccessible::Description);
        }
        if (style == ViewStyle::Report) {
            // Three headers come first, then two rows of three cells. The folder's missing size is
            // still a cell, read as "|".
            EXPECT_EQ(read, (QStringList{"Имя|", "Размер|", "Тип|", "Инструкция.pdf|", "12 КБ|", "Документ PDF|", "Игры|",
                                         "|", "Папка|"}))
                << static_cast<int>(style);
        } else {
            // Two objects for two items. The size caption is absent from the folder's description
            // because its size is empty.
            EXPECT_EQ(read, (QStringList{"Инструкция.pdf|Размер: 12 КБ, Тип: Документ PDF", "Игры|Тип: Папка"}))
                << static_cast<int>(style);
        }
    }
}

// Switching to the report style and back keeps the selection, the focused
// item and the column widths (the model changes its columns in between).
TEST(ListControlAccessibility, DetailColumnsComeAndGoWithTheReportStyle)
{
    DetailedList d;
    d.list.setViewStyle(ViewStyle::Icon);
    ASSERT_TRUE(showAndSettle(d.list));
    d.list.item(1)->setSelected(true);
    d.list.item(1)->setFocused(true);
    // The column is not on display in this style. The width has to be remembered and applied to
    // the header when the report style comes.
    d.list.setColumnWidth(2, 140);
    // Three columns are defined, but the model offers one while the details are not shown as
    // columns.
    EXPECT_EQ(d.list.activeView()->model()->columnCount(), 1);
    d.list.setViewStyle(ViewStyle::Report);
    EXPECT_EQ(d.list.activeView()->model()->columnCount(), 3);
    EXPECT_EQ(static_cast<QTreeView*>(d.list.activeView())->header()->sectionSize(2), 140);
    EXPECT_TRUE(d.list.item(1)->isSelected());
    EXPECT_EQ(d.list.focusedItem(), d.list.item(1));
    d.list.setViewStyle(ViewStyle::SmallIcon);
    EXPECT_EQ(d.list.activeView()->model()->columnCount(), 1);
    EXPECT_EQ(d.list.selectedCount(), 1);
    EXPECT_TRUE(d.list.item(1)->isSelected());
}

// An icon caption that needs two lines shows both, a longer one ends its
// second line in "…" and shows the whole name as a tooltip; a short one has
// no tooltip.
TEST(ListControlCaptions, LongNamesEndInAnEllipsisWithTheWholeNameAsTooltip)
{
    ListControl list;
    ImageList small(QSize(16, 16));
    ImageList large(QSize(32, 32), small);
    fillImages(small, 1);
    list.setSmallImages(&small);
    list.setLargeImages(&large);
    list.setViewStyle(ViewStyle::Icon);
    ASSERT_TRUE(showAndSettle(list, QSize(500, 300)));
    const QFont font = list.activeView()->font();
    // This must agree with the margins the delegate leaves, as it decides how wide the generated
    // name becomes.
    const int line = list.iconSpacing().width() - 2 * 2; // the cell less its margins
    const int lineHeight = QFontMetrics(font).height();
    struct Case {
        QString name;
        int lines;
        bool elided;
    } cases[] = {
        {QStringLiteral("Игры"), 1, false},
        {wordOfLines(font, line, 1.5), 2, false},
        {QStringLiteral("Очень длинное имя файла с отчётом за прошлый месяц и ещё за позапрошлый.txt"), 2, true},
    };
    for (const Case& c : cases)
        list.addItem(c.name);
    list.grab();
    auto& view = iconView(list);
    for (int i = 0; i < list.count(); ++i) {
        const Case& c = cases[i];
        const QModelIndex index = view.model()->index(i, 0);
        // The label's rectangle covers the lines in use and not the room for two, so its height
        // gives the number of lines.
        EXPECT_EQ(list.itemRect(*list.item(i), ItemRect::Label).height(), c.lines * lineHeight) << c.name.toStdString();
        EXPECT_EQ(delegateOf(view).isTextElided(view.itemOption(index), index), c.elided) << c.name.toStdString();
        // The model offers the whole name for short captions too. Whether a tip appears is decided
        // by the view, from the elision checked above.
        EXPECT_EQ(index.data(Qt::ToolTipRole).toString(), c.name);

        const QPoint at = inViewport(list.viewport(), list, list.itemRect(*list.item(i), ItemRect::Label).center());
        // Sent directly, so the test does not depend on hovering long enough for a tip.
        QHelpEvent tip(QEvent::ToolTip, at, list.viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(list.viewport(), &tip);
        if (c.elided) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return QToolTip::isVisible(); }, 5000)) << c.name.toStdString();
            EXPECT_EQ(QToolTip::text(), c.name);
        } else {
            // A visible tip with a different text does not count against this item.
            EXPECT_FALSE(QToolTip::isVisible() && QToolTip::text() == c.name) << c.name.toStdString();
        }
        // Clears the tip so that the next item is judged by its own.
        QToolTip::hideText();
    }
}

// The selected current item shows its whole name, over the cells below it;
// when it is no longer selected they show again.
TEST(ListControlCaptions, TheSelectedItemShowsItsWholeName)
{
    ListControl list;
    ImageList small(QSize(16, 16));
    ImageList large(QSize(32, 32), small);
    fillImages(small, 1);
    list.setSmallImages(&small);
    list.setLargeImages(&large);
    list.setViewStyle(ViewStyle::Icon);
    ASSERT_TRUE(showAndSettle(list, QSize(300, 400)));
    const QString name = QStringLiteral("Очень длинное имя файла с отчётом за прошлый месяц и ещё за позапрошлый.txt");
    ListItem& item = list.addItem(name);
    auto& view = iconView(list);
    const QModelIndex index = view.model()->index(0, 0);
    // Both are needed: the whole name is shown for an item that is selected and current.
    item.setSelected(true);
    item.setFocused(true);
    const QRect cell = list.itemRect(item);
    const QRect whole = delegateOf(view).wholeCaptionRect(view.itemOption(index), index);
    ASSERT_FALSE(whole.isEmpty());
    EXPECT_GT(whole.bottom(), view.visualRect(index).bottom()) << "the whole name reaches below the cell";

    // A point of the whole name's panel below the cell, left of its text.
    const QPoint below = inViewport(list.viewport(), list, QPoint(whole.left() + 1, cell.bottom() + 3));
    const QPalette palette = view.palette();
    // Accepts the active and the inactive colour because the test does not make sure that the
    // window has the focus.
    auto isHighlight = [&](QColor colour) {
        return colour == palette.color(QPalette::Active, QPalette::Highlight)
            || colour == palette.color(QPalette::Inactive, QPalette::Highlight);
    };
    EXPECT_TRUE(isHighlight(list.viewport()->grab().toImage().pixelColor(below)));
    item.setSelected(false);
    // The area below the cell has to be painted again on deselection, or the highlight would be
    // left behind.
    EXPECT_EQ(list.viewport()->grab().toImage().pixelColor(below), palette.color(QPalette::Base));
}

// Without the focus the list's selection is drawn in the inactive colour,
// which differs from the active one.
TEST(ListControlFocus, TheSelectionIsDrawnInTheInactiveColourWithoutTheFocus)
{
    for (const ViewStyle style : kAllStyles) {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* list = new ListControl(&window);
        // Exists to take the focus away from the list without leaving the window.
        auto* other = new QLineEdit(&window);
        layout->addWidget(list);
        layout->addWidget(other);
        list->addColumn(QStringLiteral("Имя"), Qt::AlignLeft, 150);
        list->setViewStyle(style);
        ListItem& item = list->addItem(QStringLiteral("выделенный"));
        ASSERT_TRUE(showAndSettle(window));
        window.activateWindow();
        // A widget gets the focus only in an active window, so the focus checks below would fail
        // without this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        item.setSelected(true);
        const QPalette palette = list->activeView()->palette();
        const QColor active = palette.color(QPalette::Active, QPalette::Highlight);
        const QColor inactive = palette.color(QPalette::Inactive, QPalette::Highlight);
        // With equal colours the counts below could not tell the two states apart.
        ASSERT_NE(active, inactive);
        const QRect label = list->itemRect(item, ItemRect::Label);
        // Grabs a new picture on each call, so it reflects the focus at that time, and counts the
        // pixels of the label that match the colour exactly.
        auto pixelsOf = [&](QColor colour) {
            const QImage image = list->viewport()->grab().toImage();
            int count = 0;
            for (int y = label.top(); y <= label.bottom(); ++y) {
                for (int x = label.left(); x <= label.right(); ++x) {
                    const QPoint p = inViewport(list->viewport(), *list, QPoint(x, y));
                    // A label may reach beyond the viewport; points outside the picture are
                    // skipped.
                    count += image.valid(p) && image.pixelColor(p) == colour ? 1 : 0;
                }
            }
            return count;
        };
        list->setFocus();
        // Focus given to the control has to be passed on to the view that it shows, in each style.
        ASSERT_TRUE(list->activeView()->hasFocus()) << static_cast<int>(style);
        EXPECT_GT(pixelsOf(active), 10) << static_cast<int>(style);
        EXPECT_LT(pixelsOf(inactive), 5) << static_cast<int>(style); // a glyph's edge may blend to it
        other->setFocus();
        // The item is still selected; only the colour group has changed, so the two counts trade
        // places.
        EXPECT_LT(pixelsOf(active), 5) << static_cast<int>(style);
        EXPECT_GT(pixelsOf(inactive), 10) << static_cast<int>(style);
    }
}
