/*
 * Hands out shared listings keyed by the bytes of a folder's absolute list, holding them weakly,
 * so a listing ends with its last outside owner. listing() makes one on demand, find() only looks
 * up, and readAgain() consults the keys noted while FreshReads scopes live. Those scopes refer to
 * the cache, which must outlive them.
 */
#include "model/FolderListingCache.h"

#include "model/FolderListing.h"
#include "platform/changes/ChangeRegistry.h"
#include "platform/namespace/ShellFolder.h"

namespace model {

FolderListingCache::FolderListingCache(platform::ChangeRegistry* registry)
    : m_registry(registry)
{
}

FolderListingCache::~FolderListingCache() = default;

std::shared_ptr<FolderListing> FolderListingCache::listing(const std::shared_ptr<platform::ShellFolder>& folder)
{
    if (!folder)
        return nullptr;
    const platform::IdList* absolute = folder->absoluteIdList();
    const QByteArray key = platform::idlist::itemBytes(absolute);
    // Nothing else removes expired entries; without this the map would grow with each folder
    // visited.
    std::erase_if(m_listings, [](const auto& entry) { return entry.second.expired(); });
    if (std::shared_ptr<FolderListing> held = m_listings[key].lock())
        return held;
    auto made = std::make_shared<FolderListing>(folder, platform::idlist::copy(absolute), m_registry.data());
    m_listings[key] = made;
    return made;
}

std::shared_ptr<FolderListing> FolderListingCache::find(const platform::IdList* absolute) const
{
    const auto found = m_listings.find(platform::idlist::itemBytes(absolute));
    return found == m_listings.end() ? nullptr : found->second.lock();
}

FolderListingCache::FreshReads::FreshReads(FolderListingCache& cache)
    : m_cache(cache)
{
    ++m_cache.m_freshReads;
}

FolderListingCache::FreshReads::~FreshReads()
{
    // Nested scopes share one set: of two alive, the first to end leaves the count at 1 and the
    // keys in place.
    if (--m_cache.m_freshReads == 0)
        m_cache.m_readFresh.clear();
}

bool FolderListingCache::readAgain(FolderListing& listing)
{
    if (m_freshReads == 0)
        return listing.read();
    // Read from the disk once already in this refresh, and not stale since
    // (a listing made meanwhile for the folder has not been read: it is).
    const bool readBefore = !m_readFresh.insert(platform::idlist::itemBytes(listing.absoluteIdList())).second;
    if (readBefore && listing.isComplete() && !listing.isStale() && !listing.isReading())
        return !listing.failed();
    return listing.read();
}

std::size_t FolderListingCache::liveCount() const
{
    std::size_t live = 0;
    // Expired entries stay until the next listing() call, so the map's size alone could count too
    // many.
    for (const auto& entry : m_listings)
        live += entry.second.expired() ? 0 : 1;
    return live;
}

} // namespace model
