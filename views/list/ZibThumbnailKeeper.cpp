/*
 * Pairs a list in showing order with a hash of each index's place in it, so no operation but
 * TakeSurplus walks the list; both must always hold the same indexes.
 */
#include "views/list/ZibThumbnailKeeper.h"

#include <algorithm>

TZibThumbnailKeeper::TZibThumbnailKeeper(int Capacity)
    : FCapacity(std::max(1, Capacity))
{
}

void TZibThumbnailKeeper::SetCapacity(int Value)
{
    FCapacity = std::max(1, Value);
}

void TZibThumbnailKeeper::Add(int ImageIndex)
{
    if (Holds(ImageIndex)) {
        Shown(ImageIndex);
        return;
    }
    FOrder.push_front(ImageIndex);
    FPlaces.emplace(ImageIndex, FOrder.begin());
}

void TZibThumbnailKeeper::Shown(int ImageIndex)
{
    const auto found = FPlaces.find(ImageIndex);
    // Splicing relinks the node without copying it, so the iterator stored in FPlaces stays valid.
    if (found != FPlaces.end() && found->second != FOrder.begin())
        FOrder.splice(FOrder.begin(), FOrder, found->second);
}

void TZibThumbnailKeeper::Remove(int ImageIndex)
{
    const auto found = FPlaces.find(ImageIndex);
    if (found == FPlaces.end())
        return;
    FOrder.erase(found->second);
    FPlaces.erase(found);
}

void TZibThumbnailKeeper::Clear()
{
    FOrder.clear();
    FPlaces.clear();
}

std::vector<int> TZibThumbnailKeeper::TakeSurplus(const std::function<bool(int ImageIndex)>& InSight)
{
    std::vector<int> surplus;
    auto it = FOrder.end();
    while (Count() > FCapacity && it != FOrder.begin()) {
        // Steps back from the entry after the last one handled. With capacity 2, order 5, 4, 3, 2
        // and only 2 in sight, it gives up 3, then 4.
        --it;
        if (InSight(*it))
            continue;
        surplus.push_back(*it);
        FPlaces.erase(*it);
        it = FOrder.erase(it);
    }
    return surplus;
}
