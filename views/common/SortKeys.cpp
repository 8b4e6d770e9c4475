/*
 * Packs the sort keys of a folder's items end to end in one buffer and records where each ends, so
 * a key is the slice between two neighbouring ends. Comparing goes by key bytes and asks the
 * folder on a tie.
 */
#include "views/common/SortKeys.h"

#include "platform/namespace/ShellFolder.h"

SortKeys::SortKeys(std::size_t Count)
{
    FEnds.reserve(Count);
    FBytes.reserve(static_cast<qsizetype>(Count * 32));
}

bool SortKeys::Add(const platform::ShellFolder& Folder, PCItemIDList Item)
{
    const qsizetype start = FBytes.size();
    if (!Item || !Folder.appendSortKey(Item, FBytes, false)) {
        // Drops any bytes a failed call left behind, so the next key still starts at the last
        // recorded end.
        FBytes.truncate(start);
        return false;
    }
    FEnds.push_back(static_cast<std::uint32_t>(FBytes.size()));
    return true;
}

int SortKeys::Compare(const platform::ShellFolder& Folder, QByteArrayView KeyA, PCItemIDList ItemA,
                      QByteArrayView KeyB, PCItemIDList ItemB)
{
    if (const int byKey = KeyA.compare(KeyB))
        return byKey;
    const platform::HRESULT hr = Folder.compareIds(0, ItemA, ItemB);
    return platform::SUCCEEDED(hr) ? platform::compareOrder(hr) : 0;
}

void SortKeys::AddEmpty()
{
    FEnds.push_back(static_cast<std::uint32_t>(FBytes.size()));
}

QByteArrayView SortKeys::operator[](std::size_t Index) const
{
    // Ends 5, 5, 9 make key 1 empty and key 2 four bytes from offset 5.
    const std::uint32_t start = Index == 0 ? 0 : FEnds[Index - 1];
    return QByteArrayView(FBytes.constData() + start, FEnds[Index] - start);
}
