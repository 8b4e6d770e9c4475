// Columns, sorting and the sort indicator of the list.

#include "views/list/ZibShellList.h"

#include "platform/namespace/ShellFolder.h"
#include "shell/ShellScout.h"
#include "views/common/SortKeys.h"

#include <QStyle>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

using platform::ListItem;

int SortSign = 1;

namespace {

Qt::Alignment toQt(TAlignment alignment)
{
    switch (alignment) {
    case taRightJustify: return Qt::AlignRight;
    case taCenter: return Qt::AlignHCenter;
    case taLeftJustify: break;
    }
    return Qt::AlignLeft;
}

const TZibShellListItem* recordOf(const ListItem& item)
{
    return item.dataAs<TZibShellListItem>();
}

bool isParentItem(const ListItem& item)
{
    const TZibShellListItem* record = recordOf(item);
    return record && record->IsParentItem;
}

QString columnText(const ListItem& item, int column)
{
    return column <= 0 ? item.caption() : item.subItem(column - 1);
}

// A width the engine gives (in its 6-pixel characters) as wide as the view's font needs.
int widthInFont(const QWidget& View, int EngineWidth)
{
    // The engine counts a column's width in characters of 6 pixels; the
    // view's font is wider (a date "07.03.2025 09:41" did not fit in its
    // 18), so each character counts as wide as a digit, plus the cell's margins.
    constexpr int kEngineCharWidth = 6;
    const int characters = (EngineWidth + kEngineCharWidth - 1) / kEngineCharWidth;
    const int margins = 2 * (View.style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1) + 4;
    return std::max(EngineWidth, characters * View.fontMetrics().horizontalAdvance(QLatin1Char('0')) + margins);
}

// Sorts by the names' keys where the folder has them; false when it has none.
bool sortByNameKeys(platform::ListControl& List, const platform::ShellFolder& Folder)
{
    // The order ListSortCompare gives by names, with the folder's keys
    // asked once per item instead of two names decoded per comparison:
    // the parent-folder item (no key) first in both directions.
    const std::size_t n = static_cast<std::size_t>(List.count());
    std::vector<std::uint32_t> order(n);
    std::iota(order.begin(), order.end(), std::uint32_t(0));
    {
        // The keys live only while the places are sorted.
        SortKeys keys(n);
        std::size_t parentRow = n;
        for (std::size_t i = 0; i < n; ++i) {
            const TZibShellListItem* record = recordOf(*List.item(static_cast<int>(i)));
            if (!record || record->IsParentItem) {
                keys.AddEmpty();
                if (record)
                    parentRow = i;
            } else if (!keys.Add(Folder, record->RelativeIDList.get())) {
                return false; // only the folder's comparison can order this one
            }
        }
        // The places sorted by their keys alone: the comparisons read the
        // keys, and an item's record only when two names are equal in
        // natural order (the folder's tie-break decides).
        const auto listOf = [&List](std::uint32_t row) -> PCItemIDList {
            const TZibShellListItem* record = recordOf(*List.item(static_cast<int>(row)));
            return record ? record->RelativeIDList.get() : nullptr;
        };
        std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
            if (a == parentRow || b == parentRow)
                return a == parentRow && b != parentRow;
            const QByteArrayView keyA = keys[a];
            const QByteArrayView keyB = keys[b];
            int byKey = keyA.compare(keyB);
            if (byKey == 0) {
                const PCItemIDList listA = listOf(a);
                const PCItemIDList listB = listOf(b);
                if (listA && listB)
                    byKey = SortKeys::Compare(Folder, keyA, listA, keyB, listB);
            }
            return byKey * SortSign < 0;
        });
    }
    // Then the items by their places' ranks. An item's index is its place
    // before the sort until the sort is done.
    std::vector<std::uint32_t> rank(n);
    for (std::size_t at = 0; at < n; ++at)
        rank[order[at]] = static_cast<std::uint32_t>(at);
    order = {};
    List.sortItems([&rank](const ListItem& a, const ListItem& b) {
        const std::uint32_t rankA = rank[static_cast<std::size_t>(a.index())];
        const std::uint32_t rankB = rank[static_cast<std::size_t>(b.index())];
        return rankA < rankB ? -1 : (rankA > rankB ? 1 : 0);
    });
    return true;
}

} // namespace

int ListSortCompare(const ListItem& Item1, const ListItem& Item2, const TListSortData& Data)
{
    if (isParentItem(Item1))
        return -1;
    if (isParentItem(Item2))
        return 1;
    if (Data.Folder) {
        const TZibShellListItem* record1 = recordOf(Item1);
        const TZibShellListItem* record2 = recordOf(Item2);
        if (!record1 || !record2)
            return 0;
        const platform::HRESULT hr
            = Data.Folder->compareIds(Data.FolderColumn, record1->RelativeIDList.get(), record2->RelativeIDList.get());
        // The order is the low 16 bits of the result, taken as signed.
        return platform::SUCCEEDED(hr) ? static_cast<std::int16_t>(hr & 0xFFFF) * SortSign : 0;
    }
    return QString::compare(columnText(Item1, Data.TextColumn), columnText(Item2, Data.TextColumn), Qt::CaseInsensitive)
        * SortSign;
}


void TZibShellList::SaveColumnWidths()
{
    for (int i = 0; i < columnCount() && i < MaxColumns; ++i)
        FColumnWidths[static_cast<std::size_t>(i)] = columnWidth(i);
}

void TZibShellList::CreateColumns()
{
    // Widths the user chose in a file-system folder carry over to the next
    // one; a folder without a path neither keeps nor overwrites them.
    if (FKeepColumnWidths)
        SaveColumnWidths();
    FKeepColumnWidths = !FBrowser->Folder().isEmpty();

    clearColumns();
    FDetailIndex = 0;
    QString title = FBrowser->GetDetailsText(0, true);
    for (;;) {
        int width = 0;
        const TAlignment alignment = FBrowser->GetColumnInfo(FDetailIndex, width);
        // A width of 0 marks a column the folder does not show by default.
        if (width > 0) {
            const int index = columnCount();
            const bool remembered = FKeepColumnWidths && index < MaxColumns - 1
                && FColumnWidths[static_cast<std::size_t>(index)] >= 1;
            addColumn(title, toQt(alignment),
                      remembered ? FColumnWidths[static_cast<std::size_t>(index)] : widthInFont(*this, width));
            if (index < MaxColumns)
                FColumnMap[static_cast<std::size_t>(index)] = FDetailIndex;
        }
        if (!FDetails)
            break; // only the first engine column
        ++FDetailIndex;
        title = FBrowser->GetDetailsText(FDetailIndex, true);
        if (title.isEmpty())
            break;
    }
    FColumnCount = columnCount();
}

void TZibShellList::columnClick(int Column)
{
    SortByColumn(Column);
    platform::ListControl::columnClick(Column);
}

void TZibShellList::SortByColumn(int Index)
{
    FSortDescending = Index == FSortColumn && !FSortDescending;
    SortSign = FSortDescending ? -1 : 1;
    FSortColumn = Index;
    SortItems();
    UpdateSortArrows();
}

void TZibShellList::SortItems()
{
    if (FSortColumn > columnCount() - 1)
        FSortColumn = 0;
    TListSortData data;
    data.TextColumn = FSortColumn;
    // Columns built from the engine are ordered by the folder itself;
    // columns a handler added, and every column while OnCompare is
    // assigned, by their texts.
    if (FSortColumn < FColumnCount && FSortColumn < MaxColumns && !OnCompare) {
        data.Folder = FBrowser->ShellFolder();
        data.FolderColumn = FColumnMap[static_cast<std::size_t>(FSortColumn)];
    }
    if (data.Folder && data.FolderColumn == 0 && FItemsInListingOrder && SortSign > 0) {
        // Filled from the folder's listing, which is in this very order:
        // only the parent-folder item (added last) goes first.
        const ListItem* parent = count() > 1 ? item(count() - 1) : nullptr;
        if (parent && isParentItem(*parent)) {
            sortItems([parent](const ListItem& a, const ListItem& b) {
                return &a == &b ? 0 : (&a == parent ? -1 : (&b == parent ? 1 : 0));
            });
        }
        return;
    }
    if (data.Folder && data.FolderColumn == 0 && sortByNameKeys(*this, *data.Folder))
        return;
    sortItems([&data](const ListItem& a, const ListItem& b) { return ListSortCompare(a, b, data); });
}


void TZibShellList::UpdateSortArrows()
{
    if (FSortColumn >= 0 && FSortColumn < columnCount())
        setSortIndicator(FSortColumn, FSortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
    else
        clearSortIndicator();
}
