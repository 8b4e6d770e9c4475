#include "model/FolderListing.h"

#include "platform/changes/ChangeRegistry.h"
#include "platform/changes/ShellChangeEvents.h"
#include "platform/namespace/ItemData.h"
#include "platform/namespace/ShellTypes.h"

#include <QMetaObject>
#include <QPointer>

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace model {

namespace {

using platform::IdList;
namespace idlist = platform::idlist;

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
}

FolderListing::~FolderListing()
{
    stopFollowing();
}

// ---- Order -------------------------------------------------------------------

bool FolderListing::keyOf(const IdList* item, QByteArray& key) const
{
    key.clear();
    return item && m_folder->appendSortKey(item, key, false);
}

int FolderListing::compare(const Row& a, const Row& b) const
{
    if (m_keyed) {
        if (const int byKey = QByteArrayView(a.key).compare(QByteArrayView(b.key)))
            return byKey;
    }
    const platform::HRESULT hr = m_folder->compareIds(0, a.item.get(), b.item.get());
    if (platform::SUCCEEDED(hr)) {
        if (const int order = platform::compareOrder(hr))
            return order;
    }
    // Equal to the folder (one name as a file and as a folder, say): the
    // bytes decide, so that every two rows have one order.
    const std::size_t sizeA = idlist::size(a.item.get());
    const std::size_t sizeB = idlist::size(b.item.get());
    const int bytes = std::memcmp(a.item.get(), b.item.get(), std::min(sizeA, sizeB));
    return bytes != 0 ? bytes : (sizeA < sizeB ? -1 : (sizeA > sizeB ? 1 : 0));
}

bool FolderListing::before(const Row& a, const Row& b) const
{
    return compare(a, b) < 0;
}

void FolderListing::sortRows(std::vector<Row>& rows) const
{
    std::sort(rows.begin(), rows.end(), [this](const Row& a, const Row& b) { return before(a, b); });
}

int FolderListing::find(const IdList* item) const
{
    if (!item)
        return -1;
    Row probe;
    probe.item = idlist::copy(item);
    if (m_keyed && !keyOf(item, probe.key))
        return -1;
    const auto at = std::lower_bound(m_rows.begin(), m_rows.end(), probe,
                                     [this](const Row& a, const Row& b) { return before(a, b); });
    if (at == m_rows.end() || !idlist::sameBytes(at->item.get(), item))
        return -1;
    return static_cast<int>(at - m_rows.begin());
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
            Row row;
            row.item = std::move(item);
            m_readRows.push_back(std::move(row));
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
    std::vector<Row> rows = std::move(m_readRows);
    m_readRows.clear();
    // Keys are made once per object read; a folder without keys for every
    // object is ordered by compareIds alone.
    bool keyed = true;
    for (Row& row : rows) {
        if (!keyOf(row.item.get(), row.key)) {
            keyed = false;
            break;
        }
    }
    if (!keyed) {
        for (Row& row : rows)
            row.key = QByteArray();
    }
    const bool first = !m_complete;
    if (first || keyed != m_keyed) {
        m_keyed = keyed;
        sortRows(rows);
        m_rows = std::move(rows);
        m_complete = true;
        m_stale = false;
        if (first) {
            Q_EMIT populated();
        } else {
            ListingDelta delta;
            for (int i = 0; i < count(); ++i)
                delta.inserted.append(i);
            Q_EMIT rowsChanged(delta);
        }
    } else {
        sortRows(rows);
        m_stale = false;
        replaceRows(std::move(rows));
    }
    applyPending();
}

void FolderListing::replaceRows(std::vector<Row> rows)
{
    ListingDelta delta;
    std::vector<Row> merged;
    merged.reserve(rows.size());
    std::size_t oldAt = 0;
    std::size_t newAt = 0;
    while (oldAt < m_rows.size() || newAt < rows.size()) {
        int order;
        if (oldAt == m_rows.size())
            order = 1;
        else if (newAt == rows.size())
            order = -1;
        else
            order = compare(m_rows[oldAt], rows[newAt]);
        if (order < 0) {
            delta.removedItems.append(idlist::itemBytes(m_rows[oldAt].item.get()));
            delta.removed.append(static_cast<int>(oldAt++));
        } else if (order > 0) {
            delta.inserted.append(static_cast<int>(merged.size()));
            merged.push_back(std::move(rows[newAt++]));
        } else {
            merged.push_back(std::move(m_rows[oldAt++]));
            ++newAt;
        }
    }
    m_rows = std::move(merged);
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
    m_pending.push_back({event & ~platform::SHCNE_INTERRUPT, idlist::copy(item1), idlist::copy(item2)});
    // Applied together once the registry's slice has returned to the event loop.
    if (!m_applyQueued) {
        m_applyQueued = true;
        QMetaObject::invokeMethod(this, &FolderListing::applyPending, Qt::QueuedConnection);
    }
}

void FolderListing::applyPending()
{
    m_applyQueued = false;
    // Before the first reading there is nothing to apply them to; during a
    // reading they wait for its end.
    if (m_pending.empty() || m_reading)
        return;
    if (!m_complete) {
        m_pending.clear();
        return;
    }
    std::vector<Pending> changes;
    changes.swap(m_pending);
    ListingDelta delta;
    if (!applyChanges(changes, delta))
        m_stale = true;
    if (!delta.isEmpty())
        Q_EMIT rowsChanged(delta);
}

bool FolderListing::applyChanges(std::vector<Pending>& changes, ListingDelta& delta)
{
    using namespace platform;
    // The net effect of the batch on each object, in the order of the
    // changes: present with its item (created, renamed here, updated) or absent.
    struct Effect {
        IdListPtr item; // null: absent
        bool updated = false;
        std::size_t order = 0;
    };
    std::unordered_map<QByteArray, Effect> effects;
    bool readable = true;
    std::size_t order = 0;
    const auto set = [&](IdListPtr item, bool present, bool updated) {
        Effect& effect = effects[identityOf(item.get())];
        effect.order = order++;
        effect.updated = effect.updated || updated;
        if (present)
            effect.item = std::move(item);
        else
            effect.item.reset();
        if (!present)
            effect.updated = false;
    };
    // An absent effect still needs the item's key to be found: kept aside.
    std::unordered_map<QByteArray, IdListPtr> absentItems;
    for (Pending& change : changes) {
        const long event = change.event;
        if (isSelf(change.item1.get())) {
            if (event & (SHCNE_DELETE | SHCNE_RMDIR)) {
                // The folder itself went: nothing is in it any more, and
                // its watch went with it. A folder back at its place is
                // read and watched anew.
                m_failed = true;
                std::vector<Row> none;
                replaceRows(std::move(none));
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
                set(std::move(first), true, false);
            else
                readable = false;
        } else if (event & (SHCNE_DELETE | SHCNE_RMDIR | SHCNE_DRIVEREMOVED | SHCNE_MEDIAREMOVED | SHCNE_NETUNSHARE | SHCNE_SERVERDISCONNECT)) {
            if (first) {
                absentItems[identityOf(first.get())] = idlist::copy(first.get());
                set(std::move(first), false, false);
            } else {
                readable = false;
            }
        } else if (event & (SHCNE_RENAMEITEM | SHCNE_RENAMEFOLDER)) {
            // Either place may lie elsewhere: moved in, or moved away.
            if (!first && !second && !change.item1 && !change.item2)
                readable = false;
            if (first) {
                absentItems[identityOf(first.get())] = idlist::copy(first.get());
                set(std::move(first), false, false);
            }
            if (second)
                set(std::move(second), true, false);
        } else if (event & (SHCNE_UPDATEITEM | SHCNE_ATTRIBUTES)) {
            if (first)
                set(std::move(first), true, true);
        } else if (event & SHCNE_UPDATEDIR) {
            readable = false;
        }
    }
    if (effects.empty())
        return readable;

    // The rows each effect concerns: found by key, then by identity among
    // the rows of an equal key.
    std::vector<char> removeRow(m_rows.size(), 0);
    std::vector<int> changedOld;
    std::vector<Row> arrivals;
    const auto rowsOfIdentity = [&](const QByteArray& identity, const IdList* probeItem) {
        std::vector<std::size_t> found;
        Row probe;
        if (m_keyed && !keyOf(probeItem, probe.key))
            return found;
        if (!m_keyed) {
            for (std::size_t i = 0; i < m_rows.size(); ++i) {
                if (identityOf(m_rows[i].item.get()) == identity)
                    found.push_back(i);
            }
            return found;
        }
        auto at = std::lower_bound(m_rows.begin(), m_rows.end(), probe.key,
                                   [](const Row& row, const QByteArray& key) {
                                       return QByteArrayView(row.key).compare(QByteArrayView(key)) < 0;
                                   });
        for (; at != m_rows.end() && at->key == probe.key; ++at) {
            if (identityOf(at->item.get()) == identity)
                found.push_back(static_cast<std::size_t>(at - m_rows.begin()));
        }
        return found;
    };
    for (auto& [identity, effect] : effects) {
        const IdList* probeItem = effect.item ? effect.item.get() : nullptr;
        if (!probeItem) {
            const auto absent = absentItems.find(identity);
            probeItem = absent != absentItems.end() ? absent->second.get() : nullptr;
        }
        if (!probeItem)
            continue;
        const std::vector<std::size_t> existing = rowsOfIdentity(identity, probeItem);
        bool kept = false;
        for (const std::size_t row : existing) {
            if (effect.item && idlist::sameBytes(m_rows[row].item.get(), effect.item.get())) {
                kept = true; // already there as it is
                if (effect.updated)
                    changedOld.push_back(static_cast<int>(row));
            } else {
                removeRow[row] = 1;
            }
        }
        if (effect.item && !kept) {
            Row row;
            row.item = std::move(effect.item);
            if (m_keyed && !keyOf(row.item.get(), row.key)) {
                readable = false; // a row without a key cannot take its place
                continue;
            }
            arrivals.push_back(std::move(row));
        }
    }
    sortRows(arrivals);

    // One merge of the rows that stay with the rows that came.
    std::vector<Row> merged;
    merged.reserve(m_rows.size() + arrivals.size());
    std::vector<int> newIndexOfOld(m_rows.size(), -1);
    std::size_t arrival = 0;
    for (std::size_t old = 0; old <= m_rows.size(); ++old) {
        const bool stays = old < m_rows.size() && !removeRow[old];
        while (arrival < arrivals.size() && (old == m_rows.size() || (stays && before(arrivals[arrival], m_rows[old])))) {
            delta.inserted.append(static_cast<int>(merged.size()));
            merged.push_back(std::move(arrivals[arrival++]));
        }
        if (old == m_rows.size())
            break;
        if (!stays) {
            delta.removedItems.append(idlist::itemBytes(m_rows[old].item.get()));
            delta.removed.append(static_cast<int>(old));
            continue;
        }
        newIndexOfOld[old] = static_cast<int>(merged.size());
        merged.push_back(std::move(m_rows[old]));
    }
    m_rows = std::move(merged);
    std::sort(changedOld.begin(), changedOld.end());
    for (const int old : changedOld) {
        if (newIndexOfOld[static_cast<std::size_t>(old)] >= 0)
            delta.changed.append(newIndexOfOld[static_cast<std::size_t>(old)]);
    }
    return readable;
}

} // namespace model
