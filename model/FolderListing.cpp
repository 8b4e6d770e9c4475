#include "model/FolderListing.h"

#include "platform/changes/ChangeRegistry.h"
#include "platform/changes/ShellChangeEvents.h"
#include "platform/namespace/ItemData.h"
#include "platform/namespace/ShellTypes.h"
#include "platform/paths/PartialNames.h"

#include <QPointer>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace model {

namespace {

using platform::IdList;
namespace idlist = platform::idlist;

// The hash of an item's identity (identityOf), without a copy of its bytes.
std::size_t identityHash(const IdList* item)
{
    const std::uint8_t* first = idlist::itemAt(item, 0);
    platform::item::ItemView view;
    if (first && platform::item::decode(first, view) && view.isEntry())
        return qHash(view.payload);
    return qHash(QByteArrayView(reinterpret_cast<const char*>(item), static_cast<qsizetype>(idlist::size(item))).chopped(2));
}

// What names an object within its folder across changes: an entry's file
// name (a deletion reports the name, not what the entry was), any other
// item's whole bytes.
QByteArray identityOf(const IdList* item)
{
    const std::uint8_t* first = idlist::itemAt(item, 0);
    platform::item::ItemView view;
    if (first && platform::item::decode(first, view) && view.isEntry())
        return view.payload.toByteArray();
    return idlist::itemBytes(item);
}

// A copy still being made under its temporary name is not an object yet:
// the folder's reading skips it, and so does what is heard of it; it
// arrives with its rename into place.
bool isPartialEntry(const IdList* item)
{
    const std::uint8_t* first = idlist::itemAt(item, 0);
    platform::item::ItemView view;
    return first && platform::item::decode(first, view) && view.isEntry()
        && platform::partialname::isPartial(view.payload);
}

constexpr long kFollowedEvents = platform::SHCNE_CREATE | platform::SHCNE_MKDIR | platform::SHCNE_DELETE
    | platform::SHCNE_RMDIR | platform::SHCNE_RENAMEITEM | platform::SHCNE_RENAMEFOLDER | platform::SHCNE_UPDATEITEM
    | platform::SHCNE_ATTRIBUTES | platform::SHCNE_UPDATEDIR | platform::SHCNE_DRIVEADD | platform::SHCNE_DRIVEREMOVED
    | platform::SHCNE_MEDIAINSERTED | platform::SHCNE_MEDIAREMOVED | platform::SHCNE_NETSHARE
    | platform::SHCNE_NETUNSHARE | platform::SHCNE_SERVERDISCONNECT | platform::SHCNE_DRIVEADDGUI;

} // namespace

FolderListing::FolderListing(std::shared_ptr<platform::ShellFolder> folder, IdListPtr absolute,
                             platform::ChangeRegistry* registry, QObject* parent)
    : QObject(parent)
    , m_folder(std::move(folder))
    , m_absolute(std::move(absolute))
    , m_registry(registry)
{
    static const int registered = qRegisterMetaType<model::ListingDelta>();
    Q_UNUSED(registered);
    m_applyTimer.setSingleShot(true);
    m_applyTimer.setInterval(kApplyDelayMs);
    connect(&m_applyTimer, &QTimer::timeout, this, &FolderListing::applyPending);
}

FolderListing::~FolderListing()
{
    stopFollowing();
}

ListingHold::ListingHold(FolderListing& listing)
    : m_listing(&listing)
{
    ++listing.m_holds;
}

ListingHold::~ListingHold()
{
    if (!m_listing || --m_listing->m_holds > 0)
        return;
    // What came meanwhile is applied after the holder's step has returned.
    if (!m_listing->m_pending.empty() && !m_listing->m_applyTimer.isActive())
        m_listing->m_applyTimer.start(0);
}

// ---- Order -------------------------------------------------------------------

QByteArray FolderListing::keyOf(const IdList* item) const
{
    QByteArray key;
    if (m_keyed && item)
        m_folder->appendSortKey(item, key, false);
    return key;
}

int FolderListing::compare(const IdList* a, QByteArrayView keyA, const IdList* b, QByteArrayView keyB) const
{
    if (m_keyed) {
        if (const int byKey = keyA.compare(keyB))
            return byKey;
    }
    const platform::HRESULT hr = m_folder->compareIds(0, a, b);
    if (platform::SUCCEEDED(hr)) {
        if (const int order = platform::compareOrder(hr))
            return order;
    }
    // Equal to the folder (one name as a file and as a folder, say): the
    // bytes decide, so that every two rows have one order.
    const std::size_t sizeA = idlist::size(a);
    const std::size_t sizeB = idlist::size(b);
    const int bytes = std::memcmp(a, b, std::min(sizeA, sizeB));
    return bytes != 0 ? bytes : (sizeA < sizeB ? -1 : (sizeA > sizeB ? 1 : 0));
}

void FolderListing::sortRows(std::vector<IdListPtr>& rows)
{
    // Every key in one buffer, made once per row and dropped after the sort.
    QByteArray keys;
    std::vector<std::uint32_t> ends;
    m_keyed = true;
    ends.reserve(rows.size());
    keys.reserve(static_cast<qsizetype>(rows.size() * 24));
    for (const IdListPtr& row : rows) {
        if (!m_folder->appendSortKey(row.get(), keys, false)) {
            m_keyed = false;
            break;
        }
        ends.push_back(static_cast<std::uint32_t>(keys.size()));
    }
    if (!m_keyed) {
        keys.clear();
        ends.assign(rows.size(), 0);
    }
    const auto keyAt = [&](std::size_t i) {
        const std::uint32_t start = i == 0 ? 0 : ends[i - 1];
        return QByteArrayView(keys.constData() + start, ends[i] - start);
    };
    std::vector<std::uint32_t> order(rows.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<std::uint32_t>(i);
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return compare(rows[a].get(), keyAt(a), rows[b].get(), keyAt(b)) < 0;
    });
    std::vector<IdListPtr> sorted;
    sorted.reserve(rows.size());
    for (const std::uint32_t i : order)
        sorted.push_back(std::move(rows[i]));
    rows = std::move(sorted);
}

std::size_t FolderListing::lowerBound(std::size_t from, const IdList* item, QByteArrayView key) const
{
    const std::size_t n = m_rows.size();
    const auto rowBefore = [&](std::size_t row) {
        const IdList* at = m_rows[row].get();
        return compare(at, keyOf(at), item, key) < 0;
    };
    // Galloping: 1, 2, 4 … rows ahead, then halving within the last step.
    std::size_t low = from;
    std::size_t high = from;
    std::size_t step = 1;
    while (high < n && rowBefore(high)) {
        low = high + 1;
        high = from + step;
        step *= 2;
    }
    high = std::min(high, n);
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (rowBefore(middle))
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

int FolderListing::find(const IdList* item) const
{
    if (!item)
        return -1;
    const std::vector<const IdList*> held = rowsOfIdentity(identityOf(item));
    if (std::none_of(held.begin(), held.end(), [item](const IdList* row) { return idlist::sameBytes(row, item); }))
        return -1;
    const std::size_t at = lowerBound(0, item, keyOf(item));
    return at < m_rows.size() && idlist::sameBytes(m_rows[at].get(), item) ? static_cast<int>(at) : -1;
}

std::vector<const IdList*> FolderListing::rowsOfIdentity(const QByteArray& identity) const
{
    ensureIndex();
    std::vector<const IdList*> found;
    const std::size_t hash = qHash(QByteArrayView(identity));
    auto at = std::lower_bound(m_index.begin(), m_index.end(), IndexEntry{hash, nullptr},
                               [](const IndexEntry& a, const IndexEntry& b) { return a.first < b.first; });
    for (; at != m_index.end() && at->first == hash; ++at) {
        if (identityOf(at->second) == identity)
            found.push_back(at->second);
    }
    return found;
}

void FolderListing::ensureIndex() const
{
    if (m_indexed)
        return;
    m_index.clear();
    m_index.reserve(m_rows.size());
    for (const IdListPtr& row : m_rows)
        m_index.emplace_back(identityHash(row.get()), row.get());
    std::sort(m_index.begin(), m_index.end());
    m_indexed = true;
}

void FolderListing::dropIndex()
{
    std::vector<IndexEntry>().swap(m_index);
    m_indexed = false;
}

IdListPtr FolderListing::childItem(const IdList* absolute) const
{
    if (!absolute)
        return nullptr;
    const std::size_t depth = idlist::itemCount(m_absolute.get());
    if (idlist::itemCount(absolute) != depth + 1)
        return nullptr;
    const std::size_t prefixBytes = idlist::size(m_absolute.get()) - 2;
    if (std::memcmp(absolute, m_absolute.get(), prefixBytes) != 0)
        return nullptr;
    return idlist::last(absolute);
}

bool FolderListing::isSelf(const IdList* absolute) const
{
    return absolute && idlist::sameBytes(absolute, m_absolute.get());
}

// ---- Reading -------------------------------------------------------------------

bool FolderListing::read()
{
    beginRead();
    continueRead(-1);
    return !m_failed;
}

bool FolderListing::ensureCurrent()
{
    catchUp();
    if (isCurrent())
        return true;
    if (!m_reading)
        beginRead();
    continueRead(-1);
    return !m_failed;
}

bool FolderListing::readFor(int budgetMs)
{
    catchUp();
    if (isCurrent())
        return true;
    if (!m_reading)
        beginRead();
    return continueRead(budgetMs) && isCurrent();
}

void FolderListing::beginRead()
{
    // Changes are followed before the first object is read: one that
    // happens during the reading is applied on top of what was read.
    startFollowing();
    m_reading = true;
    m_readRows.clear();
    m_enumerator.reset();
    using namespace platform;
    if (FAILED(m_folder->enumObjects(SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN, m_enumerator)))
        m_enumerator.reset();
}

bool FolderListing::continueRead(int budgetMs)
{
    if (!m_reading)
        return true;
    bool failed = !m_enumerator;
    if (m_enumerator) {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            IdListPtr item;
            const platform::HRESULT hr = m_enumerator->next(item);
            if (hr != platform::S_OK) {
                failed = platform::FAILED(hr) && m_readRows.empty();
                break;
            }
            m_readRows.push_back(std::move(item));
            if (budgetMs >= 0 && (m_readRows.size() % 64) == 0 && clock.elapsed() >= budgetMs)
                return false;
        }
    }
    m_failed = failed;
    finishRead();
    return true;
}

void FolderListing::finishRead()
{
    m_reading = false;
    m_enumerator.reset();
    ++m_fullReads;
    std::vector<IdListPtr> rows = std::move(m_readRows);
    m_readRows.clear();
    sortRows(rows);
    m_stale = false;
    if (!m_complete) {
        m_rows = std::move(rows);
        dropIndex();
        m_complete = true;
        Q_EMIT populated();
    } else {
        replaceRows(std::move(rows));
    }
    applyPending();
}

namespace {

std::string_view bytesOf(const IdList* item)
{
    return {reinterpret_cast<const char*>(item), idlist::size(item)};
}

} // namespace

void FolderListing::replaceRows(std::vector<IdListPtr> rows)
{
    // What differs is found by the items' bytes; the new rows are in order.
    std::unordered_set<std::string_view> before;
    before.reserve(m_rows.size());
    for (const IdListPtr& row : m_rows)
        before.insert(bytesOf(row.get()));
    std::unordered_set<std::string_view> after;
    after.reserve(rows.size());
    for (const IdListPtr& row : rows)
        after.insert(bytesOf(row.get()));
    ListingDelta delta;
    for (std::size_t old = 0; old < m_rows.size(); ++old) {
        if (!after.contains(bytesOf(m_rows[old].get()))) {
            delta.removed.append(static_cast<int>(old));
            delta.removedItems.append(idlist::itemBytes(m_rows[old].get()));
        }
    }
    for (std::size_t row = 0; row < rows.size(); ++row) {
        if (!before.contains(bytesOf(rows[row].get())))
            delta.inserted.append(static_cast<int>(row));
    }
    before.clear();
    after.clear();
    m_rows = std::move(rows);
    dropIndex();
    if (!delta.isEmpty())
        Q_EMIT rowsChanged(delta);
}

// ---- Following changes -----------------------------------------------------------

void FolderListing::startFollowing()
{
    if (m_registration || !m_registry)
        return;
    m_registration = m_registry->registerFor(m_absolute.get(), false, kFollowedEvents,
                                             [this](long event, const IdList* a, const IdList* b) {
                                                 changeArrived(event, a, b);
                                             });
}

void FolderListing::stopFollowing()
{
    if (m_registration && m_registry)
        m_registry->deregister(m_registration);
    m_registration = 0;
}

void FolderListing::catchUp()
{
    if (m_registry && m_registration)
        m_registry->catchUp();
    applyPending();
}

void FolderListing::changeArrived(long event, const IdList* item1, const IdList* item2)
{
    if (m_stale && !m_reading)
        return; // read again when next used: what happened is not needed
    if (m_pending.size() >= kPendingLimit) {
        // Nobody has asked for a long while: the next use reads the folder.
        m_pending.clear();
        becomeStale();
        return;
    }
    // The registry's lists are never changed once made: shared, not copied.
    m_pending.push_back({event & ~platform::SHCNE_INTERRUPT, idlist::share(item1), idlist::share(item2)});
    if (!m_applyTimer.isActive())
        m_applyTimer.start();
}

void FolderListing::applyPending()
{
    m_applyTimer.stop();
    m_applyTimer.setInterval(kApplyDelayMs);
    // Before the first reading there is nothing to apply them to; during a
    // reading, or while the rows are held, they wait.
    if (m_pending.empty() || m_reading || m_holds > 0)
        return;
    if (!m_complete) {
        m_pending.clear();
        return;
    }
    std::vector<Pending> changes;
    changes.swap(m_pending);
    ListingDelta delta;
    const bool applied = applyChanges(changes, delta);
    if (!delta.isEmpty())
        Q_EMIT rowsChanged(delta);
    if (!applied)
        becomeStale();
}

void FolderListing::becomeStale()
{
    if (m_stale)
        return;
    m_stale = true;
    Q_EMIT staled();
}

bool FolderListing::applyChanges(std::vector<Pending>& changes, ListingDelta& delta)
{
    using namespace platform;
    // The net effect of the batch on each object, in the order of the
    // changes: present with its item (created, renamed here, updated) or absent.
    struct Effect {
        IdListPtr item; // null: absent
        bool updated = false;
        // Only an update was heard of: it concerns a row that is there,
        // and makes none (an update after a deletion names a ghost).
        bool updateOnly = false;
    };
    std::unordered_map<QByteArray, Effect> effects;
    bool readable = true;
    const auto set = [&](IdListPtr item, bool present) {
        Effect& effect = effects[identityOf(item.get())];
        effect.item = present && !isPartialEntry(item.get()) ? std::move(item) : nullptr;
        effect.updated = false;
        effect.updateOnly = false;
    };
    const auto update = [&](IdListPtr item) {
        const auto [at, made] = effects.try_emplace(identityOf(item.get()));
        Effect& effect = at->second;
        if (made) {
            effect.item = std::move(item);
            effect.updateOnly = true;
        }
        effect.updated = effect.item != nullptr;
    };
    for (Pending& change : changes) {
        const long event = change.event;
        if (isSelf(change.item1.get())) {
            if (event & (SHCNE_DELETE | SHCNE_RMDIR)) {
                // The folder itself went: nothing is in it any more, and
                // its watch went with it. A folder back at its place is
                // read and watched anew.
                m_failed = true;
                replaceRows(std::vector<IdListPtr>());
                effects.clear();
                stopFollowing();
                readable = false;
                continue;
            }
            if (event & (SHCNE_RENAMEFOLDER | SHCNE_RENAMEITEM))
                stopFollowing(); // watched again where it is read next
            // Anything else about the folder itself (its rights changed, it
            // was updated as a whole, renamed): read it again.
            readable = false;
            continue;
        }
        IdListPtr first = childItem(change.item1.get());
        IdListPtr second = childItem(change.item2.get());
        if (event & (SHCNE_CREATE | SHCNE_MKDIR | SHCNE_DRIVEADD | SHCNE_MEDIAINSERTED | SHCNE_NETSHARE | SHCNE_DRIVEADDGUI)) {
            if (first)
                set(std::move(first), true);
            else
                readable = false;
        } else if (event & (SHCNE_DELETE | SHCNE_RMDIR | SHCNE_DRIVEREMOVED | SHCNE_MEDIAREMOVED | SHCNE_NETUNSHARE | SHCNE_SERVERDISCONNECT)) {
            if (first)
                set(std::move(first), false);
            else
                readable = false;
        } else if (event & (SHCNE_RENAMEITEM | SHCNE_RENAMEFOLDER)) {
            // Either place may lie elsewhere: moved in, or moved away.
            if (!first && !second)
                readable = false;
            if (first)
                set(std::move(first), false);
            if (second)
                set(std::move(second), true);
        } else if (event & (SHCNE_UPDATEITEM | SHCNE_ATTRIBUTES)) {
            if (first)
                update(std::move(first));
        } else if (event & SHCNE_UPDATEDIR) {
            readable = false;
        }
    }
    if (effects.empty())
        return readable;

    // What each effect does to the rows of its identity, found through the
    // index: kept as they are, changed, gone, or replaced by a new row.
    std::unordered_set<const IdList*> gone;
    std::unordered_set<const IdList*> changed;
    std::vector<IdListPtr> arrivals;
    for (auto& [identity, effect] : effects) {
        bool kept = false;
        for (const IdList* row : rowsOfIdentity(identity)) {
            if (effect.item && idlist::sameBytes(row, effect.item.get())) {
                kept = true;
                if (effect.updated)
                    changed.insert(row);
            } else if (!effect.updateOnly) {
                gone.insert(row);
            }
        }
        if (effect.item && !kept && !effect.updateOnly)
            arrivals.push_back(std::move(effect.item));
    }
    if (gone.empty() && arrivals.empty() && changed.empty())
        return readable;

    // The rows that went leave in one pass.
    if (!gone.empty()) {
        std::size_t kept = 0;
        for (std::size_t old = 0; old < m_rows.size(); ++old) {
            if (gone.contains(m_rows[old].get())) {
                delta.removed.append(static_cast<int>(old));
                delta.removedItems.append(idlist::itemBytes(m_rows[old].get()));
                m_rows[old].reset();
            } else {
                m_rows[kept++] = std::move(m_rows[old]);
            }
        }
        m_rows.resize(kept);
        if (m_indexed)
            std::erase_if(m_index, [&gone](const IndexEntry& entry) { return gone.contains(entry.second); });
    }

    // The rows that came, in order among themselves, then each placed
    // after the rows before it: the walk over the rows goes one way only.
    if (!arrivals.empty()) {
        sortRows(arrivals);
        std::vector<IdListPtr> merged;
        merged.reserve(m_rows.size() + arrivals.size());
        std::vector<IndexEntry> added;
        added.reserve(arrivals.size());
        std::size_t from = 0;
        for (IdListPtr& arrival : arrivals) {
            const std::size_t at = lowerBound(from, arrival.get(), keyOf(arrival.get()));
            for (; from < at; ++from)
                merged.push_back(std::move(m_rows[from]));
            delta.inserted.append(static_cast<int>(merged.size()));
            if (m_indexed)
                added.emplace_back(identityHash(arrival.get()), arrival.get());
            merged.push_back(std::move(arrival));
        }
        for (; from < m_rows.size(); ++from)
            merged.push_back(std::move(m_rows[from]));
        m_rows = std::move(merged);
        if (m_indexed) {
            std::sort(added.begin(), added.end());
            std::vector<IndexEntry> index;
            index.reserve(m_index.size() + added.size());
            std::merge(m_index.begin(), m_index.end(), added.begin(), added.end(), std::back_inserter(index));
            m_index = std::move(index);
        }
    }
    if (!changed.empty()) {
        if (changed.size() * 32 < m_rows.size()) {
            // A few rows (files written in a big folder): each found by its place.
            for (const IdList* item : changed) {
                const std::size_t row = lowerBound(0, item, keyOf(item));
                if (row < m_rows.size() && m_rows[row].get() == item)
                    delta.changed.append(static_cast<int>(row));
            }
            std::sort(delta.changed.begin(), delta.changed.end());
        } else {
            for (std::size_t row = 0; row < m_rows.size(); ++row) {
                if (changed.contains(m_rows[row].get()))
                    delta.changed.append(static_cast<int>(row));
            }
        }
    }
    return readable;
}
} // namespace model
