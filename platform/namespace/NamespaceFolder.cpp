/*
 * Answers shell folder requests (parse, enumerate, compare, name, describe, rename) for file
 * system directories and for the virtual desktop, computer, network and trash folders. One class
 * serves them by branching on m_kind, and entryParent tells which directory, if there is one,
 * supplies the entries. Objects travel as id lists: parsing and enumeration build them, the other
 * methods decode them. For names and attributes a list of several items is handed to the folder
 * holding its last item, reached through bindToObject. Enumerators read lazily and share ownership
 * of the folder, whose hidden list is loaded once, on first need.
 */
#include "platform/namespace/NamespaceFolder.h"
#include "platform/paths/BytePath.h"
#include "platform/paths/PartialNames.h"
#include "platform/paths/UniqueFd.h"

#include "platform/namespace/FileNames.h"
#include "platform/namespace/ShellNamespace.h"
#include "platform/volumes/MountTable.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::detail {

using item::ItemKind;
using item::ItemView;

namespace {

// Closing the stream also closes the descriptor that fdopendir took over. unique_ptr skips the
// deleter for a null pointer, so an empty DirPtr needs no check.
struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirPtr = std::unique_ptr<DIR, DirCloser>;

// The view need not end in a zero byte, so its bytes are copied by length before decoding.
QString decodeName(QByteArrayView bytes)
{
    return QFile::decodeName(QByteArray(bytes.data(), bytes.size()));
}

// access follows links and checks with the real user and group ids. Each failure, a missing path
// included, counts as not writable.
bool isWritable(const QByteArray& path)
{
    return ::access(path.constData(), W_OK) == 0;
}

// The folder at `path` opened for reading its entries (beneath the root
// when it lies below it); null with errno set when it cannot be.
DirPtr openListing(const ShellNamespace& ns, const QByteArray& path)
{
    const int fd = ns.openFolder(path, O_RDONLY);
    if (fd < 0)
        return nullptr;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        // close may overwrite errno, and callers turn the value left by fdopendir into their
        // result. The descriptor still belongs to this function here, because fdopendir takes it
        // over only on success.
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return DirPtr(dir);
}

// Whether the directory holds at least one real sub-directory.
bool hasSubDirectory(const ShellNamespace& ns, const QByteArray& path)
{
    DirPtr dir(openListing(ns, path));
    if (!dir)
        return false;
    // The scan stops at the first directory found, so its cost depends on how early one turns up.
    // Directories with hidden names count too, and a folder that cannot be opened is reported as
    // having none.
    while (const dirent* e = ::readdir(dir.get())) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        if (e->d_type == DT_DIR)
            return true;
        // Some file systems do not fill in d_type, and the entry must then be looked up. Not
        // following links keeps a link to a directory from counting, just as DT_LNK does above.
        if (e->d_type == DT_UNKNOWN) {
            struct stat st {};
            if (::fstatat(::dirfd(dir.get()), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
                return true;
        }
    }
    return false;
}

// Expects a mode taken without following links; otherwise a link would carry the type of its
// target and the SymbolicLink flag would not be set. Other file types, such as sockets, get 0 like
// plain files.
std::uint8_t entryFlags(mode_t mode)
{
    if (S_ISLNK(mode))
        return item::SymbolicLink;
    return S_ISDIR(mode) ? item::Directory : 0;
}

// Folds several errno values into one result: a missing name and a path that runs through a
// non-directory both read as not found, and a read-only file system as access denied. Callers must
// pass errno before another call can change it.
HRESULT errnoResult(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR: return E_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS: return E_ACCESS_DENIED;
    case EEXIST:
    case ENOTEMPTY: return E_ALREADY_EXISTS;
    case ENAMETOOLONG: return E_NAME_TOO_LONG;
    case EINVAL: return E_INVALID_NAME;
    default: return E_FAIL;
    }
}

// A one-item list made straight from the item's parts (the hot path of enumeration).
IdListPtr makeItem(ItemKind kind, std::uint8_t flags, const char* payload, std::size_t length)
{
    // The size counts its own two bytes, the kind, the flags and the payload, and must fit 16
    // bits. A 255-byte name gives cb = 259 = 0x0103, stored low byte first as 03 01, and 261 bytes
    // are allocated. The two bytes past the item are not written here, so they hold whatever
    // allocate put there.
    const std::size_t cb = 4 + length;
    if (cb > 0xFFFF)
        return nullptr;
    IdListPtr list(IdListAllocator::allocate(cb + 2));
    if (!list)
        return nullptr;
    std::uint8_t* p = idlist::bytes(list.get());
    p[0] = static_cast<std::uint8_t>(cb & 0xFF);
    p[1] = static_cast<std::uint8_t>(cb >> 8);
    p[2] = static_cast<std::uint8_t>(kind);
    p[3] = flags;
    std::memcpy(p + 4, payload, length);
    return list;
}

// Hiding is tested first, so a hidden folder stays out even when folders are asked for. With
// neither SHCONTF_FOLDERS nor SHCONTF_NONFOLDERS set, nothing passes.
bool passesFlags(SHCONTF flags, bool folder, bool hidden)
{
    if (hidden && !(flags & SHCONTF_INCLUDEHIDDEN))
        return false;
    return folder ? (flags & SHCONTF_FOLDERS) != 0 : (flags & SHCONTF_NONFOLDERS) != 0;
}

// Items already known, handed out in order.
class ListEnumerator final : public IdEnumerator {
public:
    // Takes items already encoded, one per object; next wraps each in a list of its own.
    explicit ListEnumerator(std::vector<QByteArray> items) : m_items(std::move(items)) {}

    HRESULT next(IdListPtr& item) override
    {
        // The end is S_FALSE, which is not a failure code, and `item` is left as it was. Callers
        // must compare with S_OK rather than test for failure.
        if (m_next >= m_items.size())
            return S_FALSE;
        IdListBuilder builder;
        builder.append(m_items[m_next++]);
        item = builder.take();
        return item ? S_OK : E_OUTOFMEMORY;
    }

private:
    std::vector<QByteArray> m_items;
    // Index of the next item to hand out. It only grows, so an enumerator serves one pass.
    std::size_t m_next = 0;
};

// The entries of a directory, read as they are asked for; `leading` items
// (the desktop's virtual objects) come first.
class DirectoryEnumerator final : public IdEnumerator {
public:
    DirectoryEnumerator(std::shared_ptr<const NamespaceFolder> folder, DirPtr dir, SHCONTF flags,
                        std::vector<QByteArray> leading)
        : m_folder(std::move(folder)), m_dir(std::move(dir)), m_flags(flags), m_leading(std::move(leading))
    {
    }

    HRESULT next(IdListPtr& item) override
    {
        // Once the leading items are used up this returns S_FALSE on each call, and control moves
        // on to the directory. A null directory is allowed: the desktop then ends after its
        // virtual objects.
        if (m_leading.next(item) == S_OK)
            return S_OK;
        if (!m_dir)
            return S_FALSE;
        for (;;) {
            // readdir returns null both at the end and on an error, and leaves errno alone at the
            // end. Clearing it before each read is what tells the two apart.
            errno = 0;
            const dirent* e = ::readdir(m_dir.get());
            if (!e)
                return errno == 0 ? S_FALSE : errnoResult(errno);
            const char* name = e->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            // The cheap test for a leading dot comes first, so isPartial runs only for dot names.
            if (name[0] == '.' && partialname::isPartial(QByteArrayView(name)))
                continue; // a copy still being made: not an object yet
            std::uint8_t flags = 0;
            switch (e->d_type) {
            case DT_DIR: flags = item::Directory; break;
            case DT_LNK: flags = item::SymbolicLink; break;
            case DT_UNKNOWN: {
                struct stat st {};
                // Inside the switch, continue moves the outer loop to the next entry, so one that
                // cannot be examined is skipped and the listing goes on.
                if (::fstatat(::dirfd(m_dir.get()), name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                    continue; // vanished meanwhile
                flags = entryFlags(st.st_mode);
                break;
            }
            default: break;
            }
            const std::size_t length = std::strlen(name);
            // With hidden objects included the name is not checked at all, which also avoids
            // loading the folder's hidden list.
            const bool hidden = !(m_flags & SHCONTF_INCLUDEHIDDEN)
                && m_folder->isHiddenName(QByteArrayView(name, static_cast<qsizetype>(length)));
            if (!passesFlags(m_flags, flags & item::Directory, hidden))
                continue;
            // The name lives in readdir's buffer, which the next read may overwrite; makeItem
            // copies it into the list first.
            item = makeItem(ItemKind::Entry, flags, name, length);
            return item ? S_OK : E_OUTOFMEMORY;
        }
    }

private:
    std::shared_ptr<const NamespaceFolder> m_folder; // keeps the hidden list alive
    DirPtr m_dir;
    SHCONTF m_flags;
    ListEnumerator m_leading;
};

} // namespace

// Each step extends `base` and looks at the result on disk. With base "/home/u" and components
// "docs", "a.txt", it first requires "/home/u/docs" to be a real directory, then accepts
// "/home/u/docs/a.txt" whatever its type. On failure the items appended so far stay in the
// builder, so the caller must drop it.
HRESULT appendEntries(IdListBuilder& builder, QByteArray base, const QList<QByteArray>& components)
{
    for (qsizetype i = 0; i < components.size(); ++i) {
        const QByteArray& name = components[i];
        if (!item::isValidEntryName(name))
            return E_INVALID_NAME;
        base = names::join(base, name);
        struct stat st {};
        // lstat sees the link itself, so a link to a directory fails the S_ISDIR test below when
        // it is not the last component, and is encoded as a link when it is.
        if (::lstat(base.constData(), &st) != 0)
            return errnoResult(errno);
        const bool last = i + 1 == components.size();
        if (!last && !S_ISDIR(st.st_mode))
            return E_FILE_NOT_FOUND; // a file or a shortcut is never walked through
        if (!builder.append(item::encode(ItemKind::Entry, entryFlags(st.st_mode), name)))
            return E_INVALID_NAME;
    }
    return S_OK;
}

// The one-name counterpart of appendEntries, for a caller that already holds the folder open. The
// lookup is relative to the descriptor, so it stays in that folder even if its path is renamed
// meanwhile.
HRESULT appendEntryAt(IdListBuilder& builder, int folderFd, const QByteArray& name)
{
    if (!item::isValidEntryName(name))
        return E_INVALID_NAME;
    struct stat st {};
    if (::fstatat(folderFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errnoResult(errno);
    return builder.append(item::encode(ItemKind::Entry, entryFlags(st.st_mode), name)) ? S_OK : E_INVALID_NAME;
}

NamespaceFolder::NamespaceFolder(std::shared_ptr<const ShellNamespace> ns, FolderKind kind, IdListPtr absolute,
                                 QByteArray path)
    : m_ns(std::move(ns)), m_kind(kind), m_absolute(std::move(absolute)), m_path(std::move(path))
{
}

// Empty means that the folder has no directory behind it: computer, network and trash, and a
// desktop whose directory is unset or is the home folder itself. In that last case the desktop
// shows only its virtual objects. Callers must test for empty before they treat the result as a
// folder.
QByteArray NamespaceFolder::entryParent() const
{
    if (m_kind == FolderKind::FileSystem)
        return m_path;
    if (m_kind == FolderKind::Desktop) {
        const NamespacePlaces& places = m_ns->places();
        if (!places.desktopDir.isEmpty() && places.desktopDir != places.home)
            return places.desktopDir;
    }
    return {};
}

bool NamespaceFolder::isHiddenName(QByteArrayView name) const
{
    if (name.startsWith('.'))
        return true;
    // call_once lets several threads ask at the same time while the list is read a single time. A
    // change to the list on disk is therefore not seen by this folder object afterwards. Dot names
    // return earlier and never cause the read.
    std::call_once(m_hiddenOnce, [this] {
        const QByteArray parent = entryParent();
        if (!parent.isEmpty())
            m_hidden = names::readHiddenList(parent);
    });
    return !m_hidden.isEmpty() && m_hidden.contains(QByteArray(name.data(), name.size()));
}

// `out` is cleared first, so a failure found here leaves it null. The accepted text depends on the
// kind: the desktop knows three fixed addresses, absolute paths and names in its directory,
// computer and network accept only mount points they list, and a file system folder accepts only
// relative paths.
HRESULT NamespaceFolder::parseDisplayName(const QString& name, IdListPtr& out) const
{
    out.reset();
    if (name.isEmpty())
        return E_INVALIDARG;
    const QByteArray bytes = QFile::encodeName(name);
    IdListBuilder builder;
    switch (m_kind) {
    case FolderKind::Desktop: {
        if (name == u"computer:///")
            builder.append(item::encode(ItemKind::Computer));
        else if (name == u"network:///")
            builder.append(item::encode(ItemKind::Network));
        else if (name == u"trash:///")
            builder.append(item::encode(ItemKind::Trash));
        else if (bytes.startsWith('/'))
            return m_ns->parsePath(bytes, out);
        else {
            // Unlike the file system case, empty parts are not dropped here: "a//b" reaches
            // appendEntries as three components, the middle one empty.
            const QByteArray parent = entryParent();
            if (parent.isEmpty())
                return E_FILE_NOT_FOUND;
            if (const HRESULT hr = appendEntries(builder, parent, bytes.split('/')); FAILED(hr))
                return hr;
        }
        break;
    }
    case FolderKind::Computer:
    case FolderKind::Network: {
        // The text is normalized and then compared whole with the listed mount points, so a path
        // inside a volume is not found here.
        const QByteArray wanted = names::normalize(bytes);
        const VolumeLists volumes = m_ns->places().volumes();
        const auto& list = m_kind == FolderKind::Computer ? volumes.userVolumes : volumes.networkMounts;
        if (wanted.isEmpty() || std::find(list.begin(), list.end(), wanted) == list.end())
            return E_FILE_NOT_FOUND;
        builder.append(item::encode(m_kind == FolderKind::Computer ? ItemKind::Volume : ItemKind::NetworkMount, 0, wanted));
        break;
    }
    case FolderKind::Trash:
        return E_FILE_NOT_FOUND; // trashed items are found by enumeration
    case FolderKind::FileSystem: {
        if (bytes.startsWith('/'))
            return E_INVALIDARG;
        // Empty and "." parts are dropped, so "./docs//a" becomes "docs", "a". Text such as "."
        // leaves no parts and is refused, since an empty list would name no object.
        QList<QByteArray> parts;
        for (const QByteArray& part : bytes.split('/')) {
            if (part.isEmpty() || part == ".")
                continue;
            parts += part;
        }
        if (parts.isEmpty())
            return E_INVALIDARG;
        if (const HRESULT hr = appendEntries(builder, m_path, parts); FAILED(hr))
            return hr;
        break;
    }
    }
    out = builder.take();
    return out ? S_OK : E_OUTOFMEMORY;
}

// The enumerators hold shared_from_this, so the folder must already be owned by a shared_ptr. When
// the flags exclude what a virtual folder contains, the result is an empty enumerator with S_OK,
// not an error.
HRESULT NamespaceFolder::enumObjects(SHCONTF flags, std::unique_ptr<IdEnumerator>& out) const
{
    out.reset();
    std::vector<QByteArray> items;
    switch (m_kind) {
    case FolderKind::Desktop: {
        // The four virtual objects are folders, so they are added only when folders are asked for.
        // Entries of the desktop directory are filtered later, one by one.
        if (flags & SHCONTF_FOLDERS) {
            items.push_back(item::encode(ItemKind::Computer));
            items.push_back(item::encode(ItemKind::Home));
            items.push_back(item::encode(ItemKind::Network));
            items.push_back(item::encode(ItemKind::Trash));
        }
        const QByteArray parent = entryParent();
        // A desktop directory that is unset or cannot be opened is not an error: the null stream
        // still lets the virtual objects be listed.
        DirPtr dir(parent.isEmpty() ? nullptr : openListing(*m_ns, parent));
        out = std::make_unique<DirectoryEnumerator>(shared_from_this(), std::move(dir), flags, std::move(items));
        return S_OK;
    }
    case FolderKind::Computer:
    case FolderKind::Network: {
        if (!(flags & SHCONTF_FOLDERS))
            break;
        const VolumeLists volumes = m_ns->places().volumes();
        const bool computer = m_kind == FolderKind::Computer;
        for (const QByteArray& mount : computer ? volumes.userVolumes : volumes.networkMounts)
            items.push_back(item::encode(computer ? ItemKind::Volume : ItemKind::NetworkMount, 0, mount));
        break;
    }
    case FolderKind::Trash: {
        // Trashed objects all count as non-folders here, trashed directories included.
        if (!(flags & SHCONTF_NONFOLDERS))
            break;
        for (const TrashEntry& entry : listTrash(m_ns->places().trashDirectories()))
            items.push_back(item::encodeTrashEntry(entry.filePath(), entry.originalPath));
        break;
    }
    case FolderKind::FileSystem: {
        // Here the directory is the whole content, so failing to open it fails the call. errno
        // must be read before anything else runs, which openListing prepares for by restoring it.
        DirPtr dir(openListing(*m_ns, m_path));
        if (!dir)
            return errnoResult(errno);
        m_ns->folderEnumerated(m_path);
        out = std::make_unique<DirectoryEnumerator>(shared_from_this(), std::move(dir), flags, std::vector<QByteArray>());
        return S_OK;
    }
    }
    out = std::make_unique<ListEnumerator>(std::move(items));
    return S_OK;
}

// The namespace binds from its root, so the relative list is first joined to this folder's own
// absolute list.
HRESULT NamespaceFolder::bindToObject(const IdList* relative, std::shared_ptr<ShellFolder>& out) const
{
    out.reset();
    if (!relative)
        return E_INVALIDARG;
    const IdListPtr absolute = idlist::concat(m_absolute.get(), relative);
    return absolute ? m_ns->bind(absolute.get(), out) : E_OUTOFMEMORY;
}

// The primary sort order, applied before column and name. The root volume gets 4 and thus precedes
// the other volumes, and folders (6) precede files (7). A link that is not flagged as a directory
// ranks with the files. appendSortKey stores the rank in one byte, so values must stay below 256.
int NamespaceFolder::itemRank(const ItemView& v) const
{
    switch (v.kind) {
    case ItemKind::Computer: return 0;
    case ItemKind::Home: return 1;
    case ItemKind::Network: return 2;
    case ItemKind::Trash: return 3;
    case ItemKind::Volume: return v.payload == "/" ? 4 : 5;
    case ItemKind::NetworkMount: return 5;
    case ItemKind::Entry: return v.isDirectory() ? 6 : 7;
    case ItemKind::TrashEntry: return isFolderItem(v) ? 6 : 7; // trashed folders before trashed files
    }
    return 8;
}

int NamespaceFolder::compareItems(const std::uint8_t* a, const std::uint8_t* b, int column) const
{
    ItemView va, vb;
    const bool okA = item::decode(a, va);
    const bool okB = item::decode(b, vb);
    // Items that cannot be decoded sort after those that can and are equal among themselves, which
    // keeps the order consistent when a list holds such items.
    if (!okA || !okB)
        return okA == okB ? 0 : (okA ? -1 : 1);
    if (const int ra = itemRank(va), rb = itemRank(vb); ra != rb)
        return ra < rb ? -1 : 1;
    // Column 0 is the name, compared below in either case; another column decides only when it
    // differs.
    if (column > 0) {
        if (const int c = compareColumn(va, vb, column))
            return c;
    }
    if (const int c = names::naturalCompare(itemDisplayName(va, SHGDN_INFOLDER), itemDisplayName(vb, SHGDN_INFOLDER)))
        return c;
    // Stable tie-break: the raw item bytes.
    const QByteArrayView ba(reinterpret_cast<const char*>(a), idlist::itemSize(a));
    const QByteArrayView bb(reinterpret_cast<const char*>(b), idlist::itemSize(b));
    const int c = ba.compare(bb);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

HRESULT NamespaceFolder::compareIds(int column, const IdList* a, const IdList* b) const
{
    if (!a || !b)
        return E_INVALIDARG;
    // Identical lists are settled here without decoding items or resolving paths.
    if (idlist::sameBytes(a, b))
        return compareResult(0);
    if (m_kind == FolderKind::Desktop) {
        // A folder reached on another road (the home folder through its
        // volume, say) is still the same folder.
        QByteArray pathA, pathB;
        if (m_ns->pathFromIdList(a, pathA) && m_ns->pathFromIdList(b, pathB)
            && names::normalize(pathA) == names::normalize(pathB))
            return compareResult(0);
    }
    // Folders first, then the column, then the name. A column other than
    // the name orders only the items of this folder (one-item lists);
    // deeper lists are ordered by name, item by item.
    const int byColumn = idlist::itemCount(a) == 1 && idlist::itemCount(b) == 1 ? column : 0;
    // The first differing item decides. If one list runs out first, it is the smaller: for [A] and
    // [A, B] the items at 0 are equal, at 1 the first list has none, and the result is -1, so a
    // parent precedes what it contains.
    for (std::size_t i = 0;; ++i) {
        const std::uint8_t* ia = idlist::itemAt(a, i);
        const std::uint8_t* ib = idlist::itemAt(b, i);
        if (!ia || !ib)
            return compareResult(ia ? 1 : (ib ? -1 : 0));
        if (const int c = compareItems(ia, ib, byColumn))
            return compareResult(c);
    }
}

// False means that no key exists and `key` is untouched; the caller must then use compareIds. On
// success the bytes are appended to what `key` already holds. A change to the order in
// compareItems or itemRank must be matched here, or sorting by key and by comparison would
// disagree. Without tieBreak, items of equal rank and name get equal keys.
bool NamespaceFolder::appendSortKey(const IdList* item, QByteArray& key, bool tieBreak) const
{
    // The desktop calls two roads to one folder equal, which no key can
    // say; a list of several items is ordered item by item.
    ItemView v;
    if (!item || m_kind == FolderKind::Desktop || idlist::itemCount(item) != 1
        || !item::decode(idlist::itemAt(item, 0), v))
        return false;
    // compareItems for column 0, as bytes: the rank, the name's natural
    // key, then the raw item bytes that break ties.
    const std::uint8_t* bytes = idlist::itemAt(item, 0);
    key.append(static_cast<char>(itemRank(v)));
    names::appendNaturalKey(key, itemDisplayName(v, SHGDN_INFOLDER));
    if (tieBreak)
        key.append(reinterpret_cast<const char*>(bytes), idlist::itemSize(bytes));
    return true;
}

// `mask` only decides which checks that touch the disk are made; the other bits are returned
// whether asked for or not. The caller must therefore intersect the result with its request, as
// getAttributesOf does.
SFGAOF NamespaceFolder::itemAttributes(const ItemView& v, SFGAOF mask) const
{
    constexpr SFGAOF kWriteBits = SFGAO_DROPTARGET | SFGAO_READONLY;
    switch (v.kind) {
    case ItemKind::Computer:
        return SFGAO_FOLDER | SFGAO_HASSUBFOLDER | SFGAO_FILESYSANCESTOR;
    case ItemKind::Network:
        return SFGAO_FOLDER | SFGAO_HASSUBFOLDER;
    case ItemKind::Trash:
        return SFGAO_FOLDER | SFGAO_DROPTARGET;
    case ItemKind::Home:
    case ItemKind::Volume:
    case ItemKind::NetworkMount: {
        SFGAOF a = SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR | SFGAO_HASSUBFOLDER | SFGAO_CANCOPY
            | SFGAO_CANLINK | SFGAO_HASPROPSHEET;
        const QByteArray path = v.kind == ItemKind::Home ? m_ns->places().home : QByteArray(v.payload.data(), v.payload.size());
        if (v.kind == ItemKind::Volume
            && (bytepath::isSameOrInside(path, "/media") || bytepath::isSameOrInside(path, "/run/media")))
            a |= SFGAO_REMOVABLE;
        if (v.kind == ItemKind::NetworkMount)
            a |= SFGAO_ISSLOW;
        if (mask & kWriteBits)
            a |= isWritable(path) ? SFGAO_DROPTARGET : SFGAO_READONLY;
        return a;
    }
    case ItemKind::Entry: {
        SFGAOF a = SFGAO_FILESYSTEM | SFGAO_CANCOPY | SFGAO_CANLINK | SFGAO_HASPROPSHEET;
        const QByteArray parent = entryParent();
        // The link test comes first, so a link never gets the folder bits.
        if (v.isLink())
            a |= SFGAO_LINK;
        else if (v.isDirectory())
            a |= SFGAO_FOLDER | SFGAO_FILESYSANCESTOR | SFGAO_STORAGE;
        else
            a |= SFGAO_STREAM;
        if (isHiddenName(v.payload))
            a |= SFGAO_HIDDEN | SFGAO_GHOSTED;
        // Renaming, deleting and moving change the directory that holds the entry, so the parent's
        // write permission counts, not that of the entry.
        if ((mask & (SFGAO_CANRENAME | SFGAO_CANDELETE | SFGAO_CANMOVE)) && isWritable(parent))
            a |= SFGAO_CANRENAME | SFGAO_CANDELETE | SFGAO_CANMOVE;
        if (mask & (kWriteBits | SFGAO_HASSUBFOLDER)) {
            const QByteArray path = names::join(parent, v.payload);
            if (mask & kWriteBits) {
                // For a link this tests the target, since access follows it; a link whose target
                // is gone is thus reported as read-only.
                const bool writable = isWritable(path);
                if (!writable)
                    a |= SFGAO_READONLY;
                else if (v.isDirectory() && !v.isLink())
                    a |= SFGAO_DROPTARGET; // a shortcut offers no drop target
            }
            // The costliest check, as it opens and reads the directory, so it comes last and only
            // for real directories when the bit was asked for.
            if ((mask & SFGAO_HASSUBFOLDER) && v.isDirectory() && !v.isLink() && hasSubDirectory(*m_ns, path))
                a |= SFGAO_HASSUBFOLDER;
        }
        return a;
    }
    case ItemKind::TrashEntry:
        return SFGAO_CANDELETE | SFGAO_HASPROPSHEET;
    }
    return 0;
}

// Leaves in `inOut` the requested bits that hold for all items. Asking SFGAO_FOLDER |
// SFGAO_CANCOPY for a directory and a plain file yields only SFGAO_CANCOPY. On failure `inOut`
// keeps the request unchanged, because the result is gathered in a local.
HRESULT NamespaceFolder::getAttributesOf(std::span<const IdList* const> items, SFGAOF& inOut) const
{
    if (items.empty())
        return E_INVALIDARG;
    SFGAOF result = inOut;
    for (const IdList* list : items) {
        ItemView v;
        // Attributes belong to the last item of a relative list.
        const std::size_t count = idlist::itemCount(list);
        if (count == 0 || !item::decode(idlist::itemAt(list, count - 1), v))
            return E_INVALIDARG;
        if (count > 1) {
            // Several levels: ask the folder that holds the object.
            std::shared_ptr<ShellFolder> holder;
            const IdListPtr parent = idlist::prefix(list, count - 1);
            const IdListPtr lastItem = idlist::last(list);
            if (const HRESULT hr = bindToObject(parent.get(), holder); FAILED(hr))
                return hr;
            // The holder gets a one-item list, so it answers directly and the recursion ends after
            // one step. `lastItem` must outlive the call, since the array holds only a raw
            // pointer.
            const IdList* one[] = {lastItem.get()};
            SFGAOF bits = result;
            if (const HRESULT hr = holder->getAttributesOf(one, bits); FAILED(hr))
                return hr;
            result &= bits;
            continue;
        }
        result &= itemAttributes(v, inOut);
    }
    inOut = result;
    return S_OK;
}

// SHGDN_FORPARSING asks for text that identifies the object, other flags for a label. For an
// entry, adding SHGDN_INFOLDER gives the label again instead of the full path. compareItems and
// appendSortKey sort by the SHGDN_INFOLDER form, so changing that text also changes the order.
QString NamespaceFolder::itemDisplayName(const ItemView& v, SHGDNF flags) const
{
    const bool parsing = flags & SHGDN_FORPARSING;
    const bool inFolder = flags & SHGDN_INFOLDER;
    switch (v.kind) {
    case ItemKind::Computer: return parsing ? QStringLiteral("computer:///") : ShellNamespace::computerName();
    case ItemKind::Network: return parsing ? QStringLiteral("network:///") : ShellNamespace::networkName();
    case ItemKind::Trash: return parsing ? QStringLiteral("trash:///") : ShellNamespace::trashName();
    case ItemKind::Home: return parsing ? QFile::decodeName(m_ns->places().home) : ShellNamespace::homeName();
    case ItemKind::Volume:
    case ItemKind::NetworkMount:
        if (parsing)
            return decodeName(v.payload);
        if (v.payload == "/")
            return QStringLiteral("Файловая система");
        return decodeName(names::lastComponent(v.payload));
    case ItemKind::Entry:
        if (parsing && !inFolder)
            return QFile::decodeName(names::join(entryParent(), v.payload));
        return item::entryDisplayName(v.payload);
    case ItemKind::TrashEntry:
        // A trashed item has two names: parsing uses the file in the trash, the label uses the
        // original path. If "/home/u/a" is kept as "/t/files/a.2", parsing gives that full path,
        // or "a.2" with SHGDN_INFOLDER, and the label is "a".
        if (parsing)
            return decodeName(inFolder ? names::lastComponent(v.trashFilePath()) : v.trashFilePath());
        return decodeName(names::lastComponent(v.trashOriginalPath()));
    }
    return {};
}

HRESULT NamespaceFolder::getDisplayNameOf(const IdList* list, SHGDNF flags, QString& name) const
{
    name.clear();
    const std::size_t count = idlist::itemCount(list);
    // An empty list names the folder itself and is accepted only on the desktop; for other kinds
    // it falls through to E_INVALIDARG.
    if (list && count == 0 && m_kind == FolderKind::Desktop) {
        name = (flags & SHGDN_FORPARSING) ? QFile::decodeName(entryParent()) : ShellNamespace::desktopName();
        return S_OK; // the desktop itself
    }
    ItemView v;
    if (count == 0 || !item::decode(idlist::itemAt(list, count - 1), v))
        return E_INVALIDARG;
    if (count > 1) {
        std::shared_ptr<ShellFolder> holder;
        const IdListPtr parent = idlist::prefix(list, count - 1);
        if (const HRESULT hr = bindToObject(parent.get(), holder); FAILED(hr))
            return hr;
        // The temporary list made by last lives until the call returns, so the raw pointer stays
        // valid throughout.
        return holder->getDisplayNameOf(idlist::last(list).get(), flags, name);
    }
    name = itemDisplayName(v, flags);
    // Decoding reserves a unit per byte; a name that views keep for each
    // of 100,000 items is kept without the spare room (Cyrillic: half).
    // A fresh copy of the exact size, rather than shrinking in place: the
    // decoding buffer freed here is reused by the next name, where shrunk
    // buffers would leave a small free piece beside each kept name.
    if (name.capacity() > name.size())
        name = QString(name.constData(), name.size());
    return S_OK;
}

// Only a single entry in a folder with a directory behind it can be renamed; the flags argument is
// ignored. `newItem` is optional and is cleared first, so it stays null on failure. An unchanged
// name skips the disk entirely but still yields an item.
HRESULT NamespaceFolder::setNameOf(const IdList* list, const QString& name, SHGDNF, IdListPtr* newItem) const
{
    if (newItem)
        newItem->reset();
    ItemView v;
    if (idlist::itemCount(list) != 1 || !item::decode(idlist::itemAt(list, 0), v))
        return E_INVALIDARG;
    const QByteArray parent = entryParent();
    if (!v.isEntry() || parent.isEmpty())
        return E_ACCESS_DENIED; // virtual objects, volumes and trashed items keep their names
    // The bytes of the name where the text was left as it was: a name that
    // is not UTF-8 keeps them, and the unchanged name renames nothing (its
    // text would encode to other bytes). A name that is there already is
    // never refused.
    const QByteArray newName = names::editedName(v.payload, name);
    if (v.payload != QByteArrayView(newName)) {
        if (const HRESULT hr = names::checkNewName(newName, parent); FAILED(hr))
            return hr;
        // The folder is opened once (beneath the root when it lies below
        // it) and both names are taken inside it: a folder swapped for a
        // link meanwhile renames nothing where the link leads.
        const int folderFd = m_ns->openFolder(parent, O_PATH);
        // O_PATH above asks for a handle that only locates the folder: enough for the calls
        // relative to it, and it needs no read permission on the folder.
        if (folderFd < 0)
            return errnoResult(errno);
        const UniqueFd folder(folderFd);
        // The payload is a view into the item, while renameat2 needs a string that ends in a zero
        // byte.
        const QByteArray from(v.payload.data(), v.payload.size());
        // Never replace an existing object: that would lose it.
        if (::renameat2(folderFd, from.constData(), folderFd, newName.constData(), RENAME_NOREPLACE) != 0) {
            // EINVAL is what renameat2 gives when the file system does not support
            // RENAME_NOREPLACE. Only then is the new name looked up and plain renameat used, which
            // would replace an existing file. Other errors, such as EEXIST, are returned as they
            // are.
            if (errno != EINVAL)
                return errnoResult(errno);
            struct stat st {};
            if (::fstatat(folderFd, newName.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
                return E_ALREADY_EXISTS;
            if (::renameat(folderFd, from.constData(), folderFd, newName.constData()) != 0)
                return errnoResult(errno);
        }
    }
    if (newItem) {
        IdListBuilder builder;
        // A rename does not change the object's type, so the old flags are reused without another
        // look at the disk.
        builder.append(item::encode(ItemKind::Entry, v.flags, newName));
        *newItem = builder.take();
    }
    return S_OK;
}

// Gives the name as raw bytes, taken from the last item alone without binding to its folder. Home
// yields the last component of its path, not its label, and a trashed item the name of its file in
// the trash. For other kinds the result is false and `name` stays empty.
bool NamespaceFolder::fileNameOf(const IdList* list, QByteArray& name) const
{
    name.clear();
    const std::size_t count = idlist::itemCount(list);
    ItemView v;
    if (count == 0 || !item::decode(idlist::itemAt(list, count - 1), v))
        return false;
    switch (v.kind) {
    case ItemKind::Entry: name = QByteArray(v.payload.data(), v.payload.size()); return true;
    case ItemKind::Home: name = names::lastComponent(m_ns->places().home).toByteArray(); return true;
    case ItemKind::TrashEntry: name = names::lastComponent(v.trashFilePath()).toByteArray(); return true;
    default: return false;
    }
}

} // namespace platform::detail
