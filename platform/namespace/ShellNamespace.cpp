/*
 * Translates between raw byte paths and identifier lists, and creates the folder objects that
 * stand for places in the namespace. From path to list, parsePath() picks the deepest place
 * holding the path and appends one entry item per remaining component. In the other direction,
 * pathFromIdList() turns the leading one or two items into a base path and joins the entry names
 * onto it, which bind() uses to give a file-system folder its path. The places are gathered and
 * normalized before construction, while mounts are asked for through a callback so that later
 * changes show up. The enumeration observer and the root handle can be replaced while the
 * namespace is in use, each under its own mutex.
 */
#include "platform/namespace/ShellNamespace.h"
#include "platform/paths/BytePath.h"
#include "platform/paths/RootHandle.h"

#include "platform/namespace/FileNames.h"
#include "platform/namespace/ItemData.h"
#include "platform/namespace/NamespaceFolder.h"
#include "platform/volumes/MountTable.h"
#include "platform/volumes/MountTableCache.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <mutex>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

using detail::FolderKind;
using detail::NamespaceFolder;
using item::ItemKind;
using item::ItemView;

namespace {

// Follows symbolic links, so a link to a directory counts. Any stat failure, be it a missing path
// or a denied one, gives false.
bool isDirectory(const QByteArray& path)
{
    struct stat st {};
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

QByteArray homeFromSystem()
{
    QByteArray home = qgetenv("HOME");
    if (!home.startsWith('/')) {
        // Asked only when HOME is unset or not absolute. The passwd record lives in static
        // storage, so its directory is copied into the byte array at once.
        if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
            home = pw->pw_dir;
    }
    return names::normalize(home);
}

QByteArray standardPath(QStandardPaths::StandardLocation location)
{
    return names::normalize(QFile::encodeName(QStandardPaths::writableLocation(location)));
}

QByteArray xdgBase(const char* variable, const QByteArray& home, const char* fallback)
{
    const QByteArray value = qgetenv(variable);
    // A relative or unset variable is ignored in favour of the default. `fallback` brings its own
    // leading slash: home /home/u with "/.config" gives /home/u/.config.
    return value.startsWith('/') ? names::normalize(value) : home + fallback;
}

// A folder of the user's XDG user-dirs.dirs ("$HOME/…" or absolute), else the default.
QByteArray userDir(const QByteArray& config, const QByteArray& home, const QByteArray& key, const char* fallback)
{
    QFile file(QFile::decodeName(config + "/user-dirs.dirs"));
    if (file.open(QIODevice::ReadOnly)) {
        for (QByteArray line : file.readAll().split('\n')) {
            line = line.trimmed();
            if (!line.startsWith(key + "=\"") || !line.endsWith('"'))
                continue;
            // Cuts out what stands between the quotes: the key, '=' and the opening quote go in
            // front, the closing quote at the end. XDG_TEMPLATES_DIR="$HOME/T" has 27 characters
            // and a key of 17, so 7 characters are taken from position 19: $HOME/T.
            QByteArray value = line.mid(key.size() + 2, line.size() - key.size() - 3);
            if (value.startsWith("$HOME"))
                value = home + value.mid(5);
            // The first matching line with an absolute value wins; one whose value is still
            // relative is passed over and the search goes on.
            if (value.startsWith('/'))
                return names::normalize(value);
        }
    }
    return home + fallback;
}

// One place that holds a part of the file system: the list that names its
// top and the top's path.
struct Anchor {
    // Normalized, since it is compared with normalized paths by length and prefix. An empty path
    // holds nothing and is skipped.
    QByteArray path;
    // Empty for the desktop directory, whose entries hang directly below the desktop and its empty
    // list.
    QByteArray items; // item bytes of the top's list
    bool below = false; // only paths strictly below `path` (desktop entries)
};

// Computer's and Network's mount points, worked out again only when the
// mount table has changed: every parsed path asks for them.
class SystemVolumes {
public:
    VolumeLists lists()
    {
        const std::shared_ptr<const MountTable> table = m_table.current();
        const std::lock_guard lock(m_mutex);
        // Compares the snapshot's identity, not its contents. Keeping a reference in m_listedFrom
        // also means that a newer table cannot turn up at the old address and pass for the same
        // one.
        if (table != m_listedFrom) {
            m_lists = VolumeLists();
            for (const MountEntry& e : table->userVolumes())
                m_lists.userVolumes.push_back(e.mountPoint);
            for (const MountEntry& e : table->networkMounts())
                m_lists.networkMounts.push_back(e.mountPoint);
            m_listedFrom = table;
        }
        // The copy is made while the lock is still held, so callers work on their own lists while
        // another thread may rebuild these.
        return m_lists;
    }

private:
    MountTableCache m_table;
    std::mutex m_mutex;
    std::shared_ptr<const MountTable> m_listedFrom;
    VolumeLists m_lists;
};

} // namespace

NamespacePlaces NamespacePlaces::fromSystem()
{
    NamespacePlaces places;
    places.home = homeFromSystem();
    const QByteArray& home = places.home;
    const QByteArray desktop = standardPath(QStandardPaths::DesktopLocation);
    // A desktop directory equal to home is recorded as empty, meaning there is none. Otherwise
    // each item in home would count as a desktop entry too.
    places.desktopDir = desktop != home ? desktop : QByteArray();
    // SystemVolumes holds a mutex and cannot be copied, so the callback owns it through a shared
    // pointer. Copies of the callback therefore share one cached set of lists.
    places.volumes = [volumes = std::make_shared<SystemVolumes>()] { return volumes->lists(); };
    places.trashDirectories = [] { return TrashLocations::forCurrentUser().existing(); };

    const QByteArray config = xdgBase("XDG_CONFIG_HOME", home, "/.config");
    const QByteArray data = xdgBase("XDG_DATA_HOME", home, "/.local/share");
    const QByteArray cache = xdgBase("XDG_CACHE_HOME", home, "/.cache");
    const QByteArray documents = standardPath(QStandardPaths::DocumentsLocation);
    auto& folders = places.specialFolders;
    // Documents falls back to home when it is missing at this moment. The other folders are stored
    // unchecked, and specialFolderLocation() tests them when asked.
    folders[CSIDL_PERSONAL] = documents != home && isDirectory(documents) ? documents : home;
    folders[CSIDL_DESKTOPDIRECTORY] = places.desktopDir;
    folders[CSIDL_MYPICTURES] = standardPath(QStandardPaths::PicturesLocation);
    folders[CSIDL_TEMPLATES] = userDir(config, home, "XDG_TEMPLATES_DIR", "/Templates");
    folders[CSIDL_APPDATA] = config;
    folders[CSIDL_LOCAL_APPDATA] = data;
    folders[CSIDL_INTERNET_CACHE] = cache;
    folders[CSIDL_FONTS] = data + "/fonts";
    folders[CSIDL_PROGRAMS] = data + "/applications";
    folders[CSIDL_STARTUP] = config + "/autostart";
    folders[CSIDL_COMMON_PROGRAMS] = "/usr/share/applications";
    folders[CSIDL_COMMON_STARTUP] = "/etc/xdg/autostart";
    folders[CSIDL_COMMON_APPDATA] = "/etc/xdg";
    folders[CSIDL_PROFILE] = home;
    return places;
}

// Gives null when no usable home is left after normalizing. Missing callbacks are replaced here,
// so the other methods call them without testing. The result has to be owned by a shared pointer
// because desktop() and bind() use shared_from_this().
std::shared_ptr<ShellNamespace> ShellNamespace::create(NamespacePlaces places)
{
    places.home = names::normalize(places.home);
    if (places.home.isEmpty())
        return nullptr;
    places.desktopDir = names::normalize(places.desktopDir);
    // A lone mount at "/" still gives parsePath() a place that holds any absolute path.
    if (!places.volumes)
        places.volumes = [] { return VolumeLists{{"/"}, {}}; };
    if (!places.trashDirectories)
        places.trashDirectories = [] { return std::vector<TrashDirectory>(); };
    return std::shared_ptr<ShellNamespace>(new ShellNamespace(std::move(places)));
}

ShellNamespace::ShellNamespace(NamespacePlaces places)
    : m_places(std::move(places))
{
}

QString ShellNamespace::desktopName() { return QStringLiteral("Рабочий стол"); }
QString ShellNamespace::computerName() { return QStringLiteral("Компьютер"); }
QString ShellNamespace::homeName() { return QStringLiteral("Домашняя папка"); }
QString ShellNamespace::networkName() { return QStringLiteral("Сеть"); }
QString ShellNamespace::trashName() { return QStringLiteral("Корзина"); }

// Each call makes a new folder object, which keeps the namespace alive through its shared pointer.
std::shared_ptr<ShellFolder> ShellNamespace::desktop() const
{
    return std::make_shared<NamespaceFolder>(shared_from_this(), FolderKind::Desktop, idlist::empty(), QByteArray());
}

// Does not check that the resulting path exists. On failure `path` is left empty. With home
// /home/u, the list Home, a, b gives /home/u/a/b.
bool ShellNamespace::pathFromIdList(const IdList* absolute, QByteArray& path) const
{
    path.clear();
    ItemView first;
    if (!item::decode(idlist::itemAt(absolute, 0), first))
        return false;
    std::size_t next = 1;
    QByteArray result;
    switch (first.kind) {
    case ItemKind::Home:
        result = m_places.home;
        break;
    case ItemKind::Entry:
        // An entry in first position belongs to the desktop directory, so without a separate one
        // there is no base to join it to.
        if (m_places.desktopDir.isEmpty() || m_places.desktopDir == m_places.home)
            return false;
        result = names::join(m_places.desktopDir, first.payload);
        break;
    case ItemKind::Computer:
    case ItemKind::Network:
    case ItemKind::Trash: {
        ItemView second;
        if (!item::decode(idlist::itemAt(absolute, 1), second))
            return false;
        // The second item has to suit the first: a volume below Network, for instance, is refused.
        // A trash entry resolves to the trashed file itself, the other two to their mount point.
        const ItemKind expected = first.kind == ItemKind::Computer ? ItemKind::Volume
            : first.kind == ItemKind::Network ? ItemKind::NetworkMount : ItemKind::TrashEntry;
        if (second.kind != expected)
            return false;
        result = (expected == ItemKind::TrashEntry ? second.trashFilePath() : second.payload).toByteArray();
        next = 2;
        break;
    }
    default:
        return false;
    }
    // Applies when nothing follows the volume or mount item: /mnt/d becomes /mnt/d/, and "/" stays
    // as it is. With an entry x behind it, the loop below gives /mnt/d/x instead.
    if (!idlist::itemAt(absolute, next) && (first.kind == ItemKind::Computer || first.kind == ItemKind::Network)) {
        path = result.endsWith('/') ? result : result + '/'; // a volume root keeps its '/'
        return true;
    }
    // Past the base, only entry items may follow. Any other kind makes the whole list invalid
    // rather than giving a partial path.
    for (std::size_t i = next; const std::uint8_t* raw = idlist::itemAt(absolute, i); ++i) {
        ItemView v;
        if (!item::decode(raw, v) || !v.isEntry())
            return false;
        result = names::join(result, v.payload);
    }
    path = result;
    return true;
}

HRESULT ShellNamespace::bind(const IdList* absolute, std::shared_ptr<ShellFolder>& out) const
{
    out.reset();
    if (!absolute)
        return E_INVALIDARG;
    const std::size_t count = idlist::itemCount(absolute);
    if (count == 0) {
        out = desktop();
        return S_OK;
    }
    ItemView first;
    if (!item::decode(idlist::itemAt(absolute, 0), first))
        return E_INVALIDARG;
    // The virtual folders have no path, so they must be answered before the path is worked out
    // below. A single Home or desktop entry item falls through to the file-system case.
    if (count == 1) {
        const auto virtualKind = first.kind == ItemKind::Computer ? FolderKind::Computer
            : first.kind == ItemKind::Network                     ? FolderKind::Network
            : first.kind == ItemKind::Trash                       ? FolderKind::Trash
                                                                  : FolderKind::FileSystem;
        if (virtualKind != FolderKind::FileSystem) {
            out = std::make_shared<NamespaceFolder>(shared_from_this(), virtualKind, idlist::copy(absolute), QByteArray());
            return S_OK;
        }
    }
    // A file-system folder: every entry on the way is a real directory, never a shortcut.
    for (std::size_t i = 0; const std::uint8_t* raw = idlist::itemAt(absolute, i); ++i) {
        ItemView v;
        // pathFromIdList() would resolve a trash entry, so a trashed folder has to be turned away
        // here to keep it from being opened as a normal one.
        if (!item::decode(raw, v) || v.kind == ItemKind::TrashEntry || (v.isEntry() && v.isLink()))
            return E_INVALIDARG;
    }
    QByteArray path;
    if (!pathFromIdList(absolute, path))
        return E_INVALIDARG;
    // Drops the slash that pathFromIdList() leaves on a volume root, so the folder holds its path
    // in the normalized form.
    path = names::normalize(path);
    if (!isDirectory(path))
        return E_FILE_NOT_FOUND;
    out = std::make_shared<NamespaceFolder>(shared_from_this(), FolderKind::FileSystem, idlist::copy(absolute), path);
    return S_OK;
}

// With home /home/u and a user volume at /home/u/usb, both hold /home/u/usb/a/b. The volume's 11
// characters beat home's 7, so the list becomes Computer, Volume, a, b. `out` stays empty unless
// every step succeeds.
HRESULT ShellNamespace::parsePath(const QByteArray& absolutePath, IdListPtr& out) const
{
    out.reset();
    const QByteArray path = names::normalize(absolutePath);
    if (path.isEmpty())
        return E_INVALIDARG;

    // The deepest place that holds the path gives its canonical list; on a
    // tie the earlier kind below wins.
    std::vector<Anchor> anchors;
    // Marked `below` because the directory itself is not a desktop entry: /home/u/Desktop/a
    // becomes the single entry a, while /home/u/Desktop goes to the next place that holds it, such
    // as home.
    if (!m_places.desktopDir.isEmpty() && m_places.desktopDir != m_places.home)
        anchors.push_back({m_places.desktopDir, {}, true});
    const VolumeLists volumes = m_places.volumes();
    // The order of insertion carries the tie rule: network mounts, then home, then user volumes.
    // Moving these blocks would change the lists of paths that two places share.
    for (const QByteArray& mount : volumes.networkMounts) {
        IdListBuilder b;
        b.append(item::encode(ItemKind::Network));
        b.append(item::encode(ItemKind::NetworkMount, 0, mount));
        // The item keeps the mount point as it was reported; only the path used for comparison is
        // normalized.
        anchors.push_back({names::normalize(mount), idlist::itemBytes(b.take().get())});
    }
    {
        IdListBuilder b;
        b.append(item::encode(ItemKind::Home));
        anchors.push_back({m_places.home, idlist::itemBytes(b.take().get())});
    }
    for (const QByteArray& mount : volumes.userVolumes) {
        IdListBuilder b;
        b.append(item::encode(ItemKind::Computer));
        b.append(item::encode(ItemKind::Volume, 0, mount));
        anchors.push_back({names::normalize(mount), idlist::itemBytes(b.take().get())});
    }
    const Anchor* best = nullptr;
    for (const Anchor& a : anchors) {
        if (a.path.isEmpty() || !bytepath::isSameOrInside(path, a.path) || (a.below && path == a.path))
            continue;
        // Strictly longer, so that of two places with the same path the one added first stays.
        if (!best || a.path.size() > best->path.size())
            best = &a;
    }
    if (!best)
        return E_FILE_NOT_FOUND;
    if (!isDirectory(best->path))
        return E_FILE_NOT_FOUND;

    // For "/" the place's path is itself the separator, so one character is skipped: /etc/x leaves
    // etc/x. For /mnt/d, 7 characters are skipped, its 6 and the slash. A path equal to the place
    // leaves nothing, which is tested separately because splitting an empty array would yield one
    // empty component.
    const QByteArray rest = best->path == "/" ? path.mid(1) : path.mid(best->path.size() + 1);
    const QList<QByteArray> components = rest.isEmpty() ? QList<QByteArray>() : rest.split('/');
    IdListBuilder builder;
    builder.appendItems(idlist::fromBytes(best->items).get());
    if (const HRESULT hr = detail::appendEntries(builder, best->path, components); FAILED(hr))
        return hr;
    out = builder.take();
    return out ? S_OK : E_OUTOFMEMORY;
}

namespace {

// Paths from the file system's own reports are normalized already.
QByteArray normalizedFolder(const QByteArray& folderPath)
{
    // A cheap scan that spares normalizing again: /a/b passes as it is, while /a/b/, /a//b and
    // /a/../b are normalized. The size test lets "/" through despite its trailing slash.
    const bool clean = folderPath.startsWith('/') && !folderPath.contains("//") && !folderPath.contains("/./")
        && !folderPath.contains("/../") && !folderPath.endsWith("/.") && !folderPath.endsWith("/..")
        && (folderPath.size() == 1 || !folderPath.endsWith('/'));
    return clean ? folderPath : names::normalize(folderPath);
}

// Whether `path` is `name` in `folder` (both normalized), without joining them.
bool isEntryOf(QByteArrayView path, QByteArrayView folder, QByteArrayView name)
{
    // Index of the slash before the name. For /mnt/d in /mnt it is 4 and the expected size 4 + 1 +
    // 1 = 6; for /mnt in "/" it is 0, the folder's own slash, and the size 4. Testing the size
    // first keeps the index in range.
    const qsizetype separator = folder == "/" ? 0 : folder.size();
    return path.size() == separator + 1 + name.size() && path.startsWith(folder) && path[separator] == '/'
        && path.endsWith(name);
}

} // namespace

// The form for a single name: it fetches the mount lists on each call and passes no folder
// descriptor, so the name is looked up by path. EntryBatch does this preparation once for many
// names.
HRESULT ShellNamespace::parseEntry(const IdList* folderList, const QByteArray& folderPath, const QByteArray& name,
                                  IdListPtr& out) const
{
    out.reset();
    return parseEntryIn(folderList, normalizedFolder(folderPath), name, m_places.volumes(), -1, out);
}

HRESULT ShellNamespace::parseEntryIn(const IdList* folderList, const QByteArray& folder, const QByteArray& name,
                                    const VolumeLists& volumes, int folderFd, IdListPtr& out) const
{
    out.reset();
    if (!folderList || folder.isEmpty())
        return E_INVALIDARG;
    if (!item::isValidEntryName(name))
        return E_INVALID_NAME;
    // E_NOTIMPL says that the canonical list is not simply `folderList` plus the name: the desktop
    // directory's entries sit directly on the desktop, and home has an item of its own. `folder`
    // is not empty here, so an unset desktop directory cannot match.
    if (folder == m_places.desktopDir || isEntryOf(m_places.home, folder, name))
        return E_NOTIMPL;
    for (const auto* mounts : {&volumes.userVolumes, &volumes.networkMounts}) {
        for (const QByteArray& mount : *mounts) {
            // Normalizes only mounts reported with a trailing slash, such as /mnt/d/, which the
            // plain comparison misses. Doing it for each mount would repeat the work for every
            // name of a folder.
            if (isEntryOf(mount, folder, name) || (mount.endsWith('/') && isEntryOf(names::normalize(mount), folder, name)))
                return E_NOTIMPL; // a place of its own
        }
    }
    IdListBuilder builder;
    builder.appendItems(folderList);
    // With a descriptor the name is looked up directly in the open folder, without walking its
    // path again.
    const HRESULT hr = folderFd >= 0 ? detail::appendEntryAt(builder, folderFd, name)
                                     : detail::appendEntries(builder, folder, {name});
    if (FAILED(hr))
        return hr;
    out = builder.take();
    return out ? S_OK : E_OUTOFMEMORY;
}

// Prepares for parsing many names of one folder. The mount lists are a snapshot, so a mount made
// later goes unnoticed by this batch. It refers to the namespace without owning it, so the
// namespace must outlive it.
ShellNamespace::EntryBatch::EntryBatch(const ShellNamespace& ns, IdListPtr folderList, const QByteArray& folderPath)
    : m_ns(ns)
    , m_folderList(std::move(folderList))
    , m_folder(normalizedFolder(folderPath))
    , m_volumes(ns.m_places.volumes())
{
    // O_PATH is enough for lookups and needs no read permission on the folder. If opening fails,
    // parse() falls back to looking names up by path.
    if (!m_folder.isEmpty())
        m_folderFd = ns.openFolder(m_folder, O_PATH);
}

ShellNamespace::EntryBatch::~EntryBatch()
{
    if (m_folderFd >= 0)
        ::close(m_folderFd);
}

HRESULT ShellNamespace::EntryBatch::parse(const QByteArray& name, IdListPtr& out) const
{
    return m_ns.parseEntryIn(m_folderList.get(), m_folder, name, m_volumes, m_folderFd, out);
}

HRESULT ShellNamespace::specialFolderLocation(int csidl, IdListPtr& out) const
{
    out.reset();
    IdListBuilder builder;
    switch (csidl) {
    case CSIDL_DESKTOP: out = idlist::empty(); return S_OK;
    case CSIDL_DRIVES: builder.append(item::encode(ItemKind::Computer)); break;
    case CSIDL_NETWORK: builder.append(item::encode(ItemKind::Network)); break;
    case CSIDL_BITBUCKET: builder.append(item::encode(ItemKind::Trash)); break;
    default: {
        const auto it = m_places.specialFolders.find(csidl);
        // An unknown id, a place left empty and a directory that does not exist now all give
        // E_FAIL.
        if (it == m_places.specialFolders.end() || it->second.isEmpty() || !isDirectory(it->second))
            return E_FAIL;
        // Going through parsePath() keeps the list canonical: a desktop directory /home/u/Desktop
        // comes out as Home, Desktop and not as the desktop's empty list.
        return parsePath(it->second, out);
    }
    }
    out = builder.take();
    return out ? S_OK : E_OUTOFMEMORY;
}

bool ShellNamespace::isVolumeRoot(const QByteArray& path) const
{
    const QByteArray wanted = names::normalize(path);
    if (wanted.isEmpty())
        return false;
    const VolumeLists volumes = m_places.volumes();
    for (const auto* list : {&volumes.userVolumes, &volumes.networkMounts}) {
        for (const QByteArray& mount : *list) {
            // Both sides are normalized, so /mnt/d/ and /mnt/d match whichever side has the slash.
            if (names::normalize(mount) == wanted)
                return true;
        }
    }
    return false;
}

void ShellNamespace::setEnumerationObserver(EnumerationObserver observer) const
{
    const std::lock_guard lock(m_observerMutex);
    m_enumerationObserver = std::move(observer);
}

void ShellNamespace::setRootHandle(std::shared_ptr<const RootHandle> root) const
{
    const std::lock_guard lock(m_rootMutex);
    m_root = std::move(root);
}

std::shared_ptr<const RootHandle> ShellNamespace::rootHandle() const
{
    const std::lock_guard lock(m_rootMutex);
    // Returns a shared copy, so a handle in use stays alive even if setRootHandle() replaces it
    // meanwhile.
    return m_root;
}

// Opens a directory, beneath the root handle when that covers the path and directly otherwise. The
// caller owns the descriptor and must close it. Both ways report a failure through errno.
int ShellNamespace::openFolder(const QByteArray& path, int flags) const
{
    flags |= O_DIRECTORY | O_CLOEXEC;
    const std::shared_ptr<const RootHandle> root = rootHandle();
    if (!root || !root->contains(path))
        return ::open(path.constData(), flags);
    int error = 0;
    UniqueFd fd = root->openBeneath(path, flags, error);
    // kLeadsOutsideRoot is a marker of its own, so it is translated to EACCES for callers that
    // read errno.
    if (!fd)
        errno = error == kLeadsOutsideRoot ? EACCES : error;
    return fd.release();
}

void ShellNamespace::folderEnumerated(const QByteArray& folderPath) const
{
    EnumerationObserver observer;
    {
        // The observer is copied under the lock and called after its release, so it may itself
        // call setEnumerationObserver() without a deadlock. An observer just replaced can
        // therefore still receive a call already under way.
        const std::lock_guard lock(m_observerMutex);
        observer = m_enumerationObserver;
    }
    if (observer)
        observer(folderPath);
}

} // namespace platform
