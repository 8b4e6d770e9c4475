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

std::size_t FolderListingCache::liveCount() const
{
    std::size_t live = 0;
    for (const auto& entry : m_listings)
        live += entry.second.expired() ? 0 : 1;
    return live;
}

} // namespace model
