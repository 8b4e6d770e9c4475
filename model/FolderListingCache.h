#pragma once

#include "platform/namespace/IdList.h"

#include <QByteArray>
#include <QPointer>

#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace platform {
class ChangeRegistry;
class ShellFolder;
} // namespace platform

namespace model {

class FolderListing;

// One listing per folder for every view that shares the cache: the first
// view to ask for a folder makes its listing, the others get the same one
// while any of them holds it (the cache keeps weak references, so a folder
// nobody shows is neither kept nor followed).
class FolderListingCache {
public:
    explicit FolderListingCache(platform::ChangeRegistry* registry);
    ~FolderListingCache();
    FolderListingCache(const FolderListingCache&) = delete;
    FolderListingCache& operator=(const FolderListingCache&) = delete;

    // The listing of `folder` (named by its own absolute list), made when
    // no view holds one; not read yet when new (see FolderListing::ensureCurrent).
    std::shared_ptr<FolderListing> listing(const std::shared_ptr<platform::ShellFolder>& folder);
    // The listing a view holds for the folder with this absolute list, or null.
    std::shared_ptr<FolderListing> find(const platform::IdList* absolute) const;

    // How many listings are alive.
    std::size_t liveCount() const;

    // While one lives, readAgain reads each listing of the cache at most
    // once: a refresh the visitor asks for (F5) reads every folder from the
    // disk again, each once however many views show it.
    class FreshReads {
    public:
        explicit FreshReads(FolderListingCache& cache);
        ~FreshReads();
        FreshReads(const FreshReads&) = delete;
        FreshReads& operator=(const FreshReads&) = delete;

    private:
        FolderListingCache& m_cache;
    };
    // Reads `listing` from the disk again (FolderListing::read), unless it
    // was read so while a FreshReads lives; false when the folder cannot be
    // enumerated.
    bool readAgain(FolderListing& listing);

private:
    QPointer<platform::ChangeRegistry> m_registry;
    mutable std::unordered_map<QByteArray, std::weak_ptr<FolderListing>> m_listings;
    int m_freshReads = 0;                               // FreshReads alive
    // The folders (their absolute lists' bytes) read again while they live.
    std::unordered_set<QByteArray> m_readFresh;
};

} // namespace model
