#pragma once

#include <functional>
#include <list>
#include <unordered_map>
#include <vector>

// The made pictures a thumbnail view keeps, by image index, in the order
// they were last shown. A folder of 10,000 photos would otherwise keep
// 10,000 pictures once the visitor has scrolled through it; the keeper
// holds at most Capacity of them and names the ones to give up, least
// recently shown first and never one still in sight.
class TZibThumbnailKeeper {
public:
    explicit TZibThumbnailKeeper(int Capacity);

    int Capacity() const { return FCapacity; }
    void SetCapacity(int Value);
    int Count() const { return static_cast<int>(FOrder.size()); }
    bool Holds(int ImageIndex) const { return FPlaces.count(ImageIndex) != 0; }

    // A picture was placed at ImageIndex: kept, as the most recently shown.
    void Add(int ImageIndex);
    // The image at ImageIndex was drawn; nothing for pictures not kept.
    void Shown(int ImageIndex);
    void Remove(int ImageIndex);
    void Clear();

    // The pictures over Capacity, least recently shown first, passing over
    // those InSight says are still shown; they are no longer kept. When
    // everything over the capacity is in sight, nothing is given up.
    std::vector<int> TakeSurplus(const std::function<bool(int ImageIndex)>& InSight);

private:
    int FCapacity;
    std::list<int> FOrder; // most recently shown first
    std::unordered_map<int, std::list<int>::iterator> FPlaces;
};
