#pragma once

#include "shell/ShellGlobals.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <vector>

// The sort keys of many items of one folder, in one buffer: a folder of
// 100,000 items costs one growing allocation instead of one per key, and
// the keys live only while the views sort. Key i is the i-th one added.
// The keys leave off the items' own bytes (half of a key), so two items
// whose names natural order calls equal have equal keys: Compare asks the
// folder then, and the order is exactly the folder's compareIds(0).
class SortKeys {
public:
    explicit SortKeys(std::size_t Count = 0);

    // Asks the folder for Item's key (platform::ShellFolder::appendSortKey);
    // false when it has none, and then nothing was added.
    bool Add(const platform::ShellFolder& Folder, PCItemIDList Item);
    // The order of the items with keys A and B, as the folder's compareIds(0).
    static int Compare(const platform::ShellFolder& Folder, QByteArrayView KeyA, PCItemIDList ItemA,
                       QByteArrayView KeyB, PCItemIDList ItemB);
    // An item without a key (one the views put first, like the parent-folder item).
    void AddEmpty();

    std::size_t Count() const { return FEnds.size(); }
    QByteArrayView operator[](std::size_t Index) const;

private:
    QByteArray FBytes;
    std::vector<std::uint32_t> FEnds; // where each key ends in FBytes
};
