#include "platform/changes/ChangeRegistry.h"

#include "platform/changes/InotifyWatcher.h"
#include "platform/changes/MountWatcher.h"
#include "platform/changes/ShellChangeEvents.h"
#include "platform/namespace/ItemData.h"
#include "platform/namespace/ShellNamespace.h"
#include "platform/paths/BytePath.h"
#include "platform/volumes/MountTable.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QMetaObject>
#include <QScopeGuard>

#include <algorithm>
#include <cstring>

namespace platform {
namespace {

// The list of an entry `name` of the folder `folderList`, made without
// asking the file system (the entry may be gone already).
IdListPtr entryListIn(const IdList* folderList, const QByteArray& name, bool isFolder)
{
    IdListBuilder builder;
    builder.appendItems(folderList);
    builder.append(item::encode(item::ItemKind::Entry, isFolder ? item::Directory : 0, name));
    return builder.take();
}

using bytepath::isSameOrInside;
using bytepath::withoutTrailingSlash;

// The folder of an absolute path; empty for "/" and for a relative name.
QByteArray parentOf(const QByteArray& path)
{
    return path == "/" || !path.startsWith('/') ? QByteArray() : bytepath::parentPath(path);
}

// Whether the first `count` items of `list` are the items of `prefix`, byte for byte
// (every object has one canonical list, so equal objects have equal bytes).
bool startsWithItems(const IdList* list, const IdList* prefix)
{
    const std::size_t prefixItems = idlist::itemCount(prefix);
    if (idlist::itemCount(list) < prefixItems)
        return false;
    const std::size_t prefixBytes = idlist::size(prefix) - 2;
    // As many items can still be fewer bytes: never read past the list.
    if (idlist::size(list) - 2 < prefixBytes)
        return false;
    return prefixBytes == 0 || std::memcmp(list, prefix, prefixBytes) == 0;
}

bool isFolderEvent(long event)
{
    return event == SHCNE_MKDIR || event == SHCNE_RMDIR || event == SHCNE_RENAMEFOLDER || event == SHCNE_UPDATEDIR;
}

bool isVolumeEvent(long event)
{
    return event == SHCNE_DRIVEADD || event == SHCNE_DRIVEREMOVED || event == SHCNE_MEDIAINSERTED
        || event == SHCNE_MEDIAREMOVED;
}

} // namespace

ChangeRegistry::ChangeRegistry(std::shared_ptr<const ShellNamespace> ns, std::size_t enumeratedWatchLimit,
                               QObject* parent)
    : QObject(parent)
    , m_ns(std::move(ns))
    , m_enumeratedWatchLimit(enumeratedWatchLimit)
{
    m_inotify = std::make_unique<InotifyWatcher>([this](const std::vector<PathChange>& c) { enqueuePaths(c); });
    m_mounts = std::make_unique<MountWatcher>([this](const std::vector<PathChange>& c) { enqueuePaths(c); });
    IdListBuilder trash;
    trash.append(item::encode(item::ItemKind::Trash));
    m_trashIdList = trash.take();
    if (m_ns)
        m_ns->setEnumerationObserver([this](const QByteArray& path) { folderEnumerated(path); });
}

ChangeRegistry::~ChangeRegistry()
{
    if (m_ns)
        m_ns->setEnumerationObserver({});
}

unsigned long ChangeRegistry::registerFor(const IdList* absolute, bool recursive, long eventMask, Listener listener)
{
    if (!absolute || !listener || eventMask == 0)
        return 0;
    Registration r{m_nextId++, idlist::copy(absolute), {}, recursive, eventMask, std::move(listener), false};
    if (!r.idList)
        return 0;
    QByteArray path;
    if (m_ns && m_ns->pathFromIdList(absolute, path))
        r.path = withoutTrailingSlash(path);
    // A folder that cannot be watched (gone, unreadable, out of watches)
    // cannot be registered: the caller learns it has no live updates.
    if (!r.path.isEmpty() && !m_inotify->watch(r.path))
        return 0;
    // The desktop's own entries live in the desktop folder.
    if (idlist::itemCount(absolute) == 0 && m_ns && !m_ns->places().desktopDir.isEmpty())
        m_inotify->watch(withoutTrailingSlash(m_ns->places().desktopDir));
    r.coversTrash = startsWithItems(m_trashIdList.get(), absolute);
    const unsigned long id = r.id;
    m_registrations.push_back(std::move(r));
    updateTrashWatches();
    return id;
}

bool ChangeRegistry::deregister(unsigned long id)
{
    const auto it = std::find_if(m_registrations.begin(), m_registrations.end(),
                                 [&](const Registration& r) { return r.id == id; });
    if (it == m_registrations.end())
        return false;
    if (!it->path.isEmpty())
        m_inotify->unwatch(it->path);
    if (idlist::itemCount(it->idList.get()) == 0 && m_ns && !m_ns->places().desktopDir.isEmpty())
        m_inotify->unwatch(withoutTrailingSlash(m_ns->places().desktopDir));
    m_registrations.erase(it);

    // Enumerated folders no recursive registration covers any more are let go.
    for (auto recent = m_recent.begin(); recent != m_recent.end();) {
        if (coveredByRecursive(*recent)) {
            ++recent;
            continue;
        }
        m_inotify->unwatch(*recent);
        m_recentIndex.erase(*recent);
        recent = m_recent.erase(recent);
    }
    updateTrashWatches();
    return true;
}

bool ChangeRegistry::isWatching(const QByteArray& folder) const
{
    return m_inotify->isWatching(withoutTrailingSlash(folder));
}

void ChangeRegistry::updateTrashWatches()
{
    const bool wanted = std::any_of(m_registrations.begin(), m_registrations.end(),
                                    [](const Registration& r) { return r.coversTrash; });
    std::vector<QByteArray> folders;
    if (wanted && m_ns && m_ns->places().trashDirectories) {
        for (const TrashDirectory& dir : m_ns->places().trashDirectories())
            folders.push_back(dir.filesDir());
    }
    for (const QByteArray& old : m_trashWatches) {
        if (std::find(folders.begin(), folders.end(), old) == folders.end())
            m_inotify->unwatch(old);
    }
    for (const QByteArray& now : folders) {
        if (std::find(m_trashWatches.begin(), m_trashWatches.end(), now) == m_trashWatches.end())
            m_inotify->watch(now);
    }
    m_trashWatches = std::move(folders);
}

bool ChangeRegistry::isTrashPath(const QByteArray& path) const
{
    return std::any_of(m_trashWatches.begin(), m_trashWatches.end(),
                       [&](const QByteArray& files) { return isSameOrInside(path, files); });
}

bool ChangeRegistry::coveredByRecursive(const QByteArray& path) const
{
    return std::any_of(m_registrations.begin(), m_registrations.end(), [&](const Registration& r) {
        if (!r.recursive)
            return false;
        if (idlist::itemCount(r.idList.get()) == 0)
            return true; // the whole namespace
        return !r.path.isEmpty() && isSameOrInside(path, r.path);
    });
}

void ChangeRegistry::folderEnumerated(const QByteArray& path)
{
    const QByteArray folder = withoutTrailingSlash(path);
    QMetaObject::invokeMethod(this, [this, folder] { touchEnumerated(folder); }, Qt::QueuedConnection);
}

void ChangeRegistry::touchEnumerated(const QByteArray& folder)
{
    if (folder.isEmpty() || !coveredByRecursive(folder))
        return;
    if (const auto known = m_recentIndex.find(folder); known != m_recentIndex.end()) {
        m_recent.splice(m_recent.begin(), m_recent, known->second);
        // The watch went with the folder once it was deleted or moved away:
        // the folder now at that path is watched afresh.
        if (!m_inotify->isWatching(folder) && !m_inotify->watch(folder)) {
            m_recent.erase(known->second);
            m_recentIndex.erase(known);
        }
        return;
    }
    if (!m_inotify->watch(folder))
        return;
    m_recent.push_front(folder);
    m_recentIndex.emplace(folder, m_recent.begin());
    if (m_recent.size() > m_enumeratedWatchLimit) {
        const QByteArray oldest = m_recent.back();
        m_inotify->unwatch(oldest);
        m_recentIndex.erase(oldest);
        m_recent.pop_back();
    }
}

IdListPtr ChangeRegistry::idListForPath(const QByteArray& path, bool isFolder) const
{
    if (!m_ns || path.isEmpty())
        return {};
    IdListPtr list;
    if (SUCCEEDED(m_ns->parsePath(path, list)) && list)
        return list;
    const QByteArray parent = parentOf(path);
    const QByteArray name = path.mid(path.lastIndexOf('/') + 1);
    IdListPtr parentList;
    if (parent.isEmpty() || !item::isValidEntryName(name) || FAILED(m_ns->parsePath(parent, parentList)))
        return {};
    return entryListIn(parentList.get(), name, isFolder);
}

IdListPtr ChangeRegistry::listOfChangedPath(const QByteArray& path, bool isFolder)
{
    const QByteArray folder = parentOf(path);
    const QByteArray name = path.mid(path.lastIndexOf('/') + 1);
    if (!m_ns || folder.isEmpty() || name.isEmpty())
        return idListForPath(path, isFolder);
    auto known = m_sliceFolders.find(folder);
    if (known == m_sliceFolders.end()) {
        IdListPtr list;
        m_ns->parsePath(folder, list);
        known = m_sliceFolders
                    .emplace(folder, list ? std::make_unique<ShellNamespace::EntryBatch>(*m_ns, std::move(list), folder)
                                          : nullptr)
                    .first;
    }
    if (!known->second)
        return idListForPath(path, isFolder);
    const ShellNamespace::EntryBatch& entries = *known->second;
    IdListPtr list;
    const HRESULT hr = entries.parse(name, list);
    if (SUCCEEDED(hr))
        return list;
    if (hr == E_NOTIMPL || !item::isValidEntryName(name))
        return idListForPath(path, isFolder);
    // Gone already: its folder's list with an item for the vanished name.
    return entryListIn(entries.folderList(), name, isFolder);
}

ChangeRegistry::Change ChangeRegistry::changeFromPaths(const PathChange& c)
{
    Change change{c.event, {}, {}, c.path1, c.path2};
    if (isVolumeEvent(c.event)) {
        change.item1 = idListForPath(c.path1, true);
        if (!change.item1) {
            // A volume that is gone: Computer's item for its mount point.
            IdListBuilder builder;
            builder.append(item::encode(item::ItemKind::Computer));
            builder.append(item::encode(item::ItemKind::Volume, 0, c.path1));
            change.item1 = builder.take();
        }
        return change;
    }
    change.item1 = listOfChangedPath(c.path1, isFolderEvent(c.event));
    if (!c.path2.isEmpty())
        change.item2 = listOfChangedPath(c.path2, isFolderEvent(c.event));
    return change;
}

void ChangeRegistry::enqueuePaths(const std::vector<PathChange>& changes)
{
    bool trashChanged = false;
    for (const PathChange& c : changes) {
        if (isTrashPath(c.path1))
            trashChanged = true;
        else
            m_pending.emplace_back(c);
    }
    if (trashChanged)
        m_pending.emplace_back(Change{SHCNE_UPDATEDIR, idlist::copy(m_trashIdList.get()), {}, {}, {}});
    // Delivered in a pass of its own: reading thousands of changes and
    // handing them out are two steps for the window, not one; and what
    // comes in pieces meanwhile goes with it.
    if (m_gathering || m_deliveryScheduled)
        return;
    m_gathering = true;
    QTimer::singleShot(kGatherMs, this, [this] {
        m_gathering = false;
        scheduleDelivery();
    });
}

void ChangeRegistry::post(long event, const IdList* item1, const IdList* item2)
{
    // Copies now: the caller's lists may be gone when the change is delivered.
    auto copy1 = std::make_shared<IdListPtr>(idlist::copy(item1));
    auto copy2 = std::make_shared<IdListPtr>(idlist::copy(item2));
    QMetaObject::invokeMethod(
        this,
        [this, event, copy1, copy2] {
            QByteArray path1;
            QByteArray path2;
            if (m_ns) {
                m_ns->pathFromIdList(copy1->get(), path1);
                m_ns->pathFromIdList(copy2->get(), path2);
            }
            m_pending.emplace_back(Change{event, std::move(*copy1), std::move(*copy2), withoutTrailingSlash(path1),
                                          withoutTrailingSlash(path2)});
            deliverPending();
        },
        Qt::QueuedConnection);
}

void ChangeRegistry::postPaths(long event, const QByteArray& path1, const QByteArray& path2)
{
    const PathChange change{event, withoutTrailingSlash(path1), withoutTrailingSlash(path2)};
    QMetaObject::invokeMethod(this, [this, change] { enqueuePaths({change}); }, Qt::QueuedConnection);
}

void ChangeRegistry::scheduleDelivery()
{
    if (m_deliveryScheduled)
        return;
    m_deliveryScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_deliveryScheduled = false;
            deliverPending();
        },
        Qt::QueuedConnection);
}

void ChangeRegistry::deliverPending()
{
    // Inside a listener that runs the event loop the outer delivery goes
    // on once the listener returns, so the order stays the order of events.
    if (m_delivering)
        return;
    QElapsedTimer slice;
    slice.start();
    deliverWhile([&slice] { return slice.elapsed() < kDeliverySliceMs; });
    if (!m_pending.empty())
        scheduleDelivery(); // the rest after the window has had its turn
}

void ChangeRegistry::catchUp()
{
    if (m_delivering)
        return;
    if (m_inotify)
        m_inotify->readEvents();
    deliverWhile([] { return true; });
}

template <class GoOn>
void ChangeRegistry::deliverWhile(const GoOn& goOn)
{
    m_delivering = true;
    // Folders may come and go between deliveries: their lists are parsed anew.
    const auto delivered = qScopeGuard([this] {
        m_delivering = false;
        m_sliceFolders.clear();
    });
    while (!m_pending.empty() && goOn()) {
        Pending next = std::move(m_pending.front());
        m_pending.pop_front();
        if (const PathChange* paths = std::get_if<PathChange>(&next))
            deliver(changeFromPaths(*paths));
        else
            deliver(std::get<Change>(next));
    }
}

bool ChangeRegistry::matches(const Registration& r, const Change& change) const
{
    const std::size_t depth = idlist::itemCount(r.idList.get());
    auto byList = [&](const IdList* item) {
        if (!item || !startsWithItems(item, r.idList.get()))
            return false;
        const std::size_t itemDepth = idlist::itemCount(item);
        return r.recursive || itemDepth == depth || itemDepth == depth + 1;
    };
    auto byPath = [&](const QByteArray& path) {
        if (r.path.isEmpty() || path.isEmpty())
            return false;
        if (r.recursive)
            return isSameOrInside(path, r.path);
        return path == r.path || parentOf(path) == r.path;
    };
    return byList(change.item1.get()) || byList(change.item2.get()) || byPath(change.path1) || byPath(change.path2);
}

void ChangeRegistry::deliver(const Change& change)
{
    // Registration numbers first: a listener may register or deregister.
    std::vector<unsigned long> ids;
    for (const Registration& r : m_registrations) {
        if ((change.event & r.mask) && matches(r, change))
            ids.push_back(r.id);
    }
    for (const unsigned long id : ids) {
        const auto it = std::find_if(m_registrations.begin(), m_registrations.end(),
                                     [&](const Registration& r) { return r.id == id; });
        if (it == m_registrations.end())
            continue;
        const Listener listener = it->listener; // survives a deregistration inside the call
        listener(change.event, change.item1.get(), change.item2.get());
    }
}

} // namespace platform
