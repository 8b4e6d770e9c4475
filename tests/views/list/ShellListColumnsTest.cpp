// Columns built per folder, the widths remembered between file-system
// folders, sorting by a column and the header's sort indicator.

#include "tests/views/list/ShellListFixture.h"

#include <QHeaderView>
#include <QTest>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Clicks the middle of a header section, well away from the edges where a press would start a
// resize. The section positions are those of the laid-out header, so the list must be shown first.
// A failed ASSERT leaves only this helper; the calling test goes on.
void clickHeader(TZibShellList& list, int section)
{
    QHeaderView* header = list.findChild<QHeaderView*>();
    ASSERT_NE(header, nullptr);
    const QPoint inside(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                        header->height() / 2);
    // The header is a scroll area, so the mouse event goes to its viewport, the same coordinates
    // sectionViewportPosition answers in.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, inside);
}

} // namespace

TEST_F(ShellListTest, ColumnsOfAFileSystemFolderAndOfComputer)
{
    const QString folder = makeFolder(QStringLiteral("home/work"), {QStringLiteral("a.txt")});
    list->SetPath(folder);
    ASSERT_EQ(list->columnCount(), 4);
    EXPECT_EQ(list->columnCaption(0), QStringLiteral("Имя"));
    EXPECT_EQ(list->columnCaption(1), QStringLiteral("Размер"));
    EXPECT_EQ(list->columnCaption(2), QStringLiteral("Тип"));
    EXPECT_EQ(list->columnCaption(3), QStringLiteral("Изменён"));
    EXPECT_EQ(list->columnAlignment(1), Qt::AlignRight);

    // An empty path stands for Computer, which also has four columns but with captions of its own:
    // the count alone would not show that the columns were rebuilt.
    list->SetPath(QString());
    ASSERT_EQ(list->columnCount(), 4);
    EXPECT_EQ(list->columnCaption(2), QStringLiteral("Полный размер"));
}

TEST_F(ShellListTest, WidthsCarryOverBetweenFileSystemFoldersOnly)
{
    const QString first = makeFolder(QStringLiteral("home/one"), {QStringLiteral("a.txt")});
    const QString second = makeFolder(QStringLiteral("home/two"), {QStringLiteral("b.txt")});
    list->SetPath(first);
    const int engineWidth = list->columnWidth(1);
    // A guard for the checks below: if the engine's own width were 222, finding 222 in the second
    // folder would prove nothing.
    ASSERT_NE(engineWidth, 222);
    list->setColumnWidth(1, 222); // as the user drags it

    list->SetPath(second);
    EXPECT_EQ(list->columnWidth(1), 222);

    list->SetPath(QString()); // Computer: the engine's widths, nothing overwritten
    const int computerWidth = list->columnWidth(1);
    EXPECT_NE(computerWidth, 222);
    // Set while Computer is shown, this must stay out of the widths kept for file-system folders:
    // back in the first folder column 1 has to be 222, not 333.
    list->setColumnWidth(1, 333);

    list->SetPath(first);
    EXPECT_EQ(list->columnWidth(1), 222);
}

TEST_F(ShellListTest, TwoClicksOnAColumnSortAscendingThenDescending)
{
    const QString folder = makeFolder(QStringLiteral("home/work"), {QStringLiteral("sub/")});
    // The sizes run against the names: by name the order is big, mid, small, and by size it is
    // small (10), mid (2000), big (3000). An order left over from the name sort therefore cannot
    // pass for a sort by size.
    world.tree.file(QStringLiteral("home/work/big.txt"), QByteArray(3000, 'x'));
    world.tree.file(QStringLiteral("home/work/small.txt"), QByteArray(10, 'x'));
    world.tree.file(QStringLiteral("home/work/mid.txt"), QByteArray(2000, 'x'));
    list->SetPath(folder);
    list->show();

    // After population: ascending by name, folders first.
    EXPECT_EQ(captions(), (QStringList{QStringLiteral("sub"), QStringLiteral("big.txt"), QStringLiteral("mid.txt"),
                                       QStringLiteral("small.txt")}));
    EXPECT_EQ(list->sortIndicatorColumn(), 0);
    EXPECT_EQ(list->sortIndicatorOrder(), Qt::AscendingOrder);

    int clicked = -1;
    // Records the column from the signal, which shows that the click went through the header and
    // that the list still announces it besides sorting.
    QObject::connect(list.get(), &platform::ListControl::columnClicked, [&](int column) { clicked = column; });
    clickHeader(*list, 1);
    EXPECT_EQ(clicked, 1);
    EXPECT_EQ(captions(), (QStringList{QStringLiteral("sub"), QStringLiteral("small.txt"), QStringLiteral("mid.txt"),
                                       QStringLiteral("big.txt")}));
    EXPECT_EQ(list->sortIndicatorColumn(), 1);
    EXPECT_EQ(list->sortIndicatorOrder(), Qt::AscendingOrder);

    // The second click on the same column reverses the whole order, folders included: "sub" goes
    // from first to last.
    clickHeader(*list, 1);
    EXPECT_EQ(captions(), (QStringList{QStringLiteral("big.txt"), QStringLiteral("mid.txt"), QStringLiteral("small.txt"),
                                       QStringLiteral("sub")}));
    EXPECT_EQ(list->sortIndicatorOrder(), Qt::DescendingOrder);

    clickHeader(*list, 0); // another column starts ascending
    EXPECT_EQ(list->sortIndicatorColumn(), 0);
    EXPECT_EQ(list->sortIndicatorOrder(), Qt::AscendingOrder);
    EXPECT_EQ(captions().first(), QStringLiteral("sub"));

    // Column 0 was just made ascending by the click before, so this one turns it round. With "sub"
    // now last, the first caption is the last file name, small.txt.
    clickHeader(*list, 0);
    EXPECT_TRUE(list->SortDescending());
    EXPECT_EQ(captions().first(), QStringLiteral("small.txt"));
}

TEST_F(ShellListTest, TheOrderByNameIsTheFolderOrderInBothDirections)
{
    // Names sorted by keys asked once per item must come out exactly as
    // ListSortCompare orders them: folders first, digits by value, case
    // ignored, Cyrillic, equal names told apart by their bytes.
    const QString folder = makeFolder(QStringLiteral("home/work"),
                                      {QStringLiteral("Папка 10/"), QStringLiteral("папка 9/"), QStringLiteral("a2/"),
                                       QStringLiteral("файл 010.txt"), QStringLiteral("Файл 9.txt"),
                                       QStringLiteral("файл 10.txt"), QStringLiteral("file1"), QStringLiteral("File1"),
                                       QStringLiteral("FILE01"), QStringLiteral("ёлка"), QStringLiteral("Ель"),
                                       QStringLiteral("x 7 y"), QStringLiteral("x 007 y"), QStringLiteral("_")});
    // Adds the " .. " item, which makes 15 captions out of the 14 names above.
    list->SetShowParentFolder(true);
    list->SetPath(folder);
    // Works out the expected order independently of the list's own sort: it takes the items shown,
    // sorts them with ListSortCompare and returns their captions. The list itself is not
    // rearranged, so it can be called after the captions have been read.
    const auto byCompare = [&](bool descending) {
        std::vector<platform::ListItem*> items;
        for (int i = 0; i < list->count(); ++i)
            items.push_back(list->item(i));
        std::shared_ptr<platform::ShellFolder> shown;
        ShellDesktop()->bindToObject(list->GetFolderIDList().get(), shown);
        TListSortData data;
        // A plain pointer into `shown`, which therefore has to live until the sort below is done.
        data.Folder = shown.get();
        // The direction is set outside `data`, so it must be assigned before each sort: -1 for
        // descending, 1 for ascending.
        SortSign = descending ? -1 : 1;
        std::stable_sort(items.begin(), items.end(), [&](const platform::ListItem* a, const platform::ListItem* b) {
            return ListSortCompare(*a, *b, data) < 0;
        });
        QStringList order;
        for (const platform::ListItem* item : items)
            order << item->caption();
        return order;
    };

    const QStringList ascending = captions();
    ASSERT_EQ(ascending.size(), 15);
    EXPECT_EQ(ascending.first(), QStringLiteral(" .. "));
    EXPECT_EQ(ascending, byCompare(false));
    // Index 0 is " .. ", so the three folders are at 1 to 3. "папка 9" comes before "Папка 10"
    // because 9 is less than 10; compared as text, "1" would come before "9".
    EXPECT_EQ(ascending.mid(1, 3), (QStringList{QStringLiteral("a2"), QStringLiteral("папка 9"), QStringLiteral("Папка 10")}));

    list->SortByColumn(0); // the sorted column again: descending
    ASSERT_TRUE(list->SortDescending());
    const QStringList descending = captions();
    EXPECT_EQ(descending.first(), QStringLiteral(" .. "));
    EXPECT_EQ(descending, byCompare(true));
    // " .. " stays on top in both directions, so it is dropped before the reversal. What remains
    // must be an exact mirror, which holds only if no two names compare as equal.
    QStringList reversed = ascending.mid(1);
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(descending.mid(1), reversed);
}

TEST_F(ShellListTest, TheSortSurvivesRepopulationAndViewStyles)
{
    const QString folder = makeFolder(QStringLiteral("home/work"), {QStringLiteral("a.txt"), QStringLiteral("b.txt")});
    list->SetPath(folder);
    // The list already sorts by column 0 after SetPath, so naming that column again turns the
    // order round instead of setting it.
    list->SortByColumn(0); // descending
    list->Populate();
    EXPECT_EQ(captions(), (QStringList{QStringLiteral("b.txt"), QStringLiteral("a.txt")}));
    for (const TViewStyle style : {vsIcon, vsSmallIcon, vsList, vsReport}) {
        list->SetViewStyle(style);
        EXPECT_EQ(list->ViewStyle(), style);
        EXPECT_EQ(list->sortIndicatorOrder(), Qt::DescendingOrder);
    }
    list->SetDetails(false); // the sort column beyond the columns falls back to the names
    list->SortByColumn(0);
    EXPECT_EQ(list->SortColumn(), 0);
}

TEST_F(ShellListTest, ACompareHandlerSwitchesToTextOrder)
{
    const QString folder = makeFolder(QStringLiteral("home/work"), {QStringLiteral("file10.txt"), QStringLiteral("file9.txt")});
    list->SetPath(folder);
    // The folder's own order is natural: 9 before 10.
    EXPECT_EQ(captions(), (QStringList{QStringLiteral("file9.txt"), QStringLiteral("file10.txt")}));
    // Stays false to the end: assigning OnCompare is what changes the order, and the handler is
    // not asked while items are sorted by name. As text "file10" precedes "file9", since "1" sorts
    // before "9".
    bool called = false;
    list->OnCompare = [&](const platform::ListItem&, const platform::ListItem&) {
        called = true;
        return 0;
    };
    // The order changes for items filled in after the handler was set, so the folder is populated
    // again.
    list->Populate();
    EXPECT_EQ(captions(), (QStringList{QStringLiteral("file10.txt"), QStringLiteral("file9.txt")}));
    EXPECT_FALSE(called);
}

// A date in the view's own font fits in the date column as it opens.
TEST_F(ShellListTest, TheDateColumnHoldsADateInTheViewsFont)
{
    list->SetPath(makeFolder(QStringLiteral("home/dated"), {QStringLiteral("a.txt")}));
    ASSERT_EQ(list->columnCaption(3), QStringLiteral("Изменён"));
    // Measured with the list's own font metrics, so the bound follows the font of the machine
    // running the test; 8 pixels are added for the space around the text.
    const int needed = list->fontMetrics().horizontalAdvance(QStringLiteral("07.03.2025 09:41")) + 8;
    EXPECT_GE(list->columnWidth(3), needed);
}
