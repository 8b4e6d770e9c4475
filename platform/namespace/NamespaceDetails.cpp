// The details, find data, icons and type names of the namespace's items.
#include "platform/namespace/FileNames.h"
#include "platform/paths/BytePath.h"
#include "platform/namespace/ItemInfo.h"
#include "platform/namespace/NamespaceFolder.h"
#include "platform/namespace/ShellNamespace.h"
#include "platform/volumes/MountTable.h"

#include <QFile>

#include <sys/stat.h>
#include <sys/statvfs.h>

namespace platform::detail {

using item::ItemKind;
using item::ItemView;

namespace {

// The fixed properties of one column. fmt goes out with the header and with every cell, caption
// and cxChar with the header alone, and state through getDefaultColumnState.
struct ColumnDefinition {
    const char16_t* caption;
    int fmt;
    int cxChar;
    SHCOLSTATEF state;
};

constexpr SHCOLSTATEF kText = SHCOLSTATE_TYPE_STR | SHCOLSTATE_ONBYDEFAULT;
constexpr SHCOLSTATEF kNumber = SHCOLSTATE_TYPE_INT | SHCOLSTATE_ONBYDEFAULT;
constexpr SHCOLSTATEF kDate = SHCOLSTATE_TYPE_DATE | SHCOLSTATE_ONBYDEFAULT;

// Column numbers of each table, as the texts and the ordering use them.
enum FileColumn { FileName, FileSize, FileType, FileModified };
// Each enumerator is an index into its folder's own table, so one number has several meanings:
// column 1 is the size in a file folder, the origin in the trash and the type in the computer
// folder.
enum TrashColumn { TrashName, TrashOrigin, TrashDeleted, TrashSize };
enum ComputerColumn { VolumeName, VolumeType, VolumeTotal, VolumeFree };

// Rows stand in the order of FileColumn. Moving a row without its enumerator would put one
// column's values under another's caption.
constexpr ColumnDefinition kFileColumns[] = {
    {u"Имя", LVCFMT_LEFT, 30, kText},
    {u"Размер", LVCFMT_RIGHT, 12, kNumber},
    {u"Тип", LVCFMT_LEFT, 24, kText},
    {u"Изменён", LVCFMT_LEFT, 18, kDate},
};
constexpr ColumnDefinition kTrashColumns[] = {
    {u"Имя", LVCFMT_LEFT, 30, kText},
    {u"Исходное расположение", LVCFMT_LEFT, 40, kText},
    {u"Дата удаления", LVCFMT_LEFT, 18, kDate},
    {u"Размер", LVCFMT_RIGHT, 12, kNumber},
};
constexpr ColumnDefinition kComputerColumns[] = {
    {u"Имя", LVCFMT_LEFT, 30, kText},
    {u"Тип", LVCFMT_LEFT, 20, kText},
    {u"Полный размер", LVCFMT_RIGHT, 14, kNumber},
    {u"Свободно", LVCFMT_RIGHT, 14, kNumber},
};

// The single place that ties a folder kind to its columns. An empty span means no columns:
// columns() then gives nullptr, and every column number is out of range.
std::span<const ColumnDefinition> columnTable(FolderKind kind)
{
    switch (kind) {
    case FolderKind::Desktop:
    case FolderKind::FileSystem: return kFileColumns;
    case FolderKind::Trash: return kTrashColumns;
    case FolderKind::Computer: return kComputerColumns;
    case FolderKind::Network: return {}; // mounted network places: no details of their own
    }
    return {};
}

QString decodeName(QByteArrayView bytes)
{
    return QFile::decodeName(QByteArray(bytes.data(), bytes.size()));
}

bool isRemovable(QByteArrayView mountPoint)
{
    const QByteArray path(mountPoint.data(), mountPoint.size());
    // Judged by where the volume is mounted; the device itself is not asked.
    return bytepath::isSameOrInside(path, "/media") || bytepath::isSameOrInside(path, "/run/media");
}

// `known` tells a failed query from a volume that really has 0 bytes free.
struct VolumeSpace {
    bool known = false;
    std::uint64_t total = 0;
    std::uint64_t free = 0;
};

VolumeSpace spaceOf(QByteArrayView mountPoint)
{
    VolumeSpace space;
    struct statvfs st {};
    // The view need not end in a NUL, which statvfs requires, so the path is copied first.
    if (::statvfs(QByteArray(mountPoint.data(), mountPoint.size()).constData(), &st) != 0)
        return space;
    space.known = true;
    // Blocks are counted in units of f_frsize: 1000 blocks of 4096 bytes make 4096000. The cast
    // comes before the product so that it is worked out in 64 bits.
    space.total = static_cast<std::uint64_t>(st.f_blocks) * st.f_frsize;
    space.free = static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize; // what the user may still write
    return space;
}

QString volumeTypeName(const ItemView& v)
{
    // The kind is asked before the place, so a network mount under /media is still a network disk.
    if (v.kind == ItemKind::NetworkMount)
        return QStringLiteral("Сетевой диск");
    return isRemovable(v.payload) ? QStringLiteral("Съёмный диск") : QStringLiteral("Локальный диск");
}

// A type's icon names with the plain document icon as the last resort.
QStringList withDocumentFallback(QStringList names)
{
    // The check keeps the name from appearing twice when the type already supplied it.
    if (!names.contains(QStringLiteral("text-x-generic")))
        names << QStringLiteral("text-x-generic");
    return names;
}

// Icon names of a file-system object; `path` may be a shortcut.
QStringList pathIconNames(const QByteArray& path, const info::FileStatus& status, bool open)
{
    if (status.directory)
        return open ? QStringList{QStringLiteral("folder-open"), QStringLiteral("folder")} : QStringList{QStringLiteral("folder")};
    if (status.link) {
        // A shortcut looks like what it leads to; the overlay marks it.
        const QByteArray target = QFile::encodeName(QFile::symLinkTarget(QFile::decodeName(path)));
        struct stat st {};
        // stat follows the link, so it fails when the target is gone; such a shortcut gets the
        // plain link icon below.
        if (!target.isEmpty() && ::stat(path.constData(), &st) == 0) {
            // `link` stays false here, so mimeTypeOf works out the target's type instead of
            // answering inode/symlink again.
            info::FileStatus resolved;
            resolved.exists = true;
            resolved.directory = S_ISDIR(st.st_mode);
            // `open` plays no part: a shortcut to a folder has the closed icon either way.
            if (resolved.directory)
                return {QStringLiteral("folder")};
            return withDocumentFallback(info::iconNames(info::mimeTypeOf(target, resolved)));
        }
        return {QStringLiteral("inode-symlink"), QStringLiteral("text-x-generic")};
    }
    // An object that no longer exists still gets an icon, from its name alone.
    return withDocumentFallback(
        info::iconNames(status.exists ? info::mimeTypeOf(path, status) : info::mimeTypeForName(path)));
}

// One value by which a column orders: a number or a text.
struct SortKey {
    // A default key is an empty text and stands for "no value". In a column of numbers it
    // therefore differs in `numeric` from the keys that have one.
    bool numeric = false;
    std::int64_t number = 0;
    QString text;
};

int compareKeys(const SortKey& a, const SortKey& b)
{
    if (a.numeric != b.numeric)
        return a.numeric ? 1 : -1; // items without a value first
    // Compared rather than subtracted, since the difference of two 64-bit numbers can overflow.
    if (a.numeric)
        return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
    return names::naturalCompare(a.text, b.text);
}

SortKey numberKey(std::int64_t n) { return SortKey{true, n, {}}; }
SortKey textKey(QString t) { return SortKey{false, 0, std::move(t)}; }
// An invalid date becomes a key without a value and so comes before all real dates.
SortKey timeKey(const QDateTime& t) { return t.isValid() ? numberKey(t.toMSecsSinceEpoch()) : SortKey{}; }

} // namespace

// Calls `ask` with the folder that directly holds the list's last item and that item's decoded
// view, since an item's path and texts depend on its holder. For a list A, B, C it binds to A, B
// and asks that folder about C. The view, and a folder bound here, last only for the call, so
// `ask` must copy what it wants to keep.
template <typename Ask>
HRESULT NamespaceFolder::askHolder(const IdList* list, Ask&& ask) const
{
    const std::size_t count = idlist::itemCount(list);
    ItemView v;
    // The count is tested before count - 1 is used. Checking the last item here also refuses a
    // malformed one before any folder is bound.
    if (count == 0 || !item::decode(idlist::itemAt(list, count - 1), v))
        return E_INVALIDARG;
    // An item of this very folder needs no binding.
    if (count == 1)
        return ask(*this, v);
    std::shared_ptr<ShellFolder> holder;
    if (const HRESULT hr = bindToObject(idlist::prefix(list, count - 1).get(), holder); FAILED(hr))
        return hr;
    // Binding may give a ShellFolder of another class, which has none of the members that `ask`
    // calls.
    const auto* folder = dynamic_cast<const NamespaceFolder*>(holder.get());
    if (!folder)
        return E_FAIL;
    // lastView points into this list, so it must stay alive until `ask` returns. If the allocation
    // failed, itemAt gives nullptr and decode refuses it.
    const IdListPtr last = idlist::last(list);
    ItemView lastView;
    if (!item::decode(idlist::itemAt(last.get(), 0), lastView))
        return E_INVALIDARG;
    return ask(*folder, lastView);
}

QByteArray NamespaceFolder::itemPath(const ItemView& v) const
{
    switch (v.kind) {
    case ItemKind::Entry: {
        // An empty parent is passed on as an empty path; joined with the name, it would point into
        // the root folder.
        const QByteArray parent = entryParent();
        return parent.isEmpty() ? QByteArray() : names::join(parent, v.payload);
    }
    case ItemKind::Home: return m_ns->places().home;
    case ItemKind::Volume:
    case ItemKind::NetworkMount: return QByteArray(v.payload.data(), v.payload.size());
    case ItemKind::TrashEntry: return v.trashFilePath().toByteArray();
    // Computer, Network and Trash have no single directory behind them. Callers read the empty
    // path as "no file-system object".
    default: return {};
    }
}

bool NamespaceFolder::isFolderItem(const ItemView& v) const
{
    // The flags stored in the item answer for an entry without touching the disk, and a link to a
    // folder is not a folder. Trash items are encoded with flags 0, so their files must be asked.
    if (v.kind == ItemKind::Entry)
        return v.isDirectory();
    if (v.kind == ItemKind::TrashEntry)
        return info::statusOf(v.trashFilePath().toByteArray()).directory;
    return true; // places and volumes
}

bool NamespaceFolder::contentPathOf(const IdList* list, QByteArray& path) const
{
    // Cleared first, so that a failure before the callback runs does not leave the caller's old
    // path in place.
    path.clear();
    const HRESULT hr = askHolder(list, [&path](const NamespaceFolder& folder, const ItemView& v) {
        path = folder.itemPath(v);
        return path.isEmpty() ? E_FAIL : S_OK;
    });
    return SUCCEEDED(hr);
}

HRESULT NamespaceFolder::getFindData(const IdList* list, FindData& out) const
{
    out = FindData();
    return askHolder(list, [&out](const NamespaceFolder& folder, const ItemView& v) {
        const QByteArray path = folder.itemPath(v);
        // Places such as Computer have no path and therefore no find data.
        if (path.isEmpty())
            return E_FAIL;
        QByteArray name;
        // Size, time and attributes come from the object at `path`, but the name may not. A file
        // trashed from "/home/u/a.txt" and stored as "a.2.txt" is reported as "a.txt". Volumes go
        // by their whole mount point instead of its last component.
        switch (v.kind) {
        case ItemKind::TrashEntry: name = names::lastComponent(v.trashOriginalPath()).toByteArray(); break;
        case ItemKind::Volume:
        case ItemKind::NetworkMount: name = QByteArray(v.payload.data(), v.payload.size()); break;
        default: name = names::lastComponent(path).toByteArray(); break;
        }
        return info::findDataOf(path, name, out) ? S_OK : E_FILE_NOT_FOUND;
    });
}

QStringList NamespaceFolder::ownIconNames() const
{
    switch (m_kind) {
    case FolderKind::Desktop: return {QStringLiteral("user-desktop"), QStringLiteral("folder")};
    case FolderKind::Computer: return {QStringLiteral("computer")};
    case FolderKind::Network: return {QStringLiteral("network-workgroup")};
    case FolderKind::Trash: {
        // The trash is listed again on every call, so the icon follows its contents at the cost of
        // reading the trash folders.
        const bool full = !listTrash(m_ns->places().trashDirectories()).empty();
        return {full ? QStringLiteral("user-trash-full") : QStringLiteral("user-trash"), QStringLiteral("user-trash")};
    }
    case FolderKind::FileSystem: {
        const NamespacePlaces& places = m_ns->places();
        // Both sides are normalized, so "/home/u/" and "/home/u" match. Home is tested first and
        // wins when the desktop is the same directory.
        const QByteArray path = names::normalize(m_path);
        if (path == names::normalize(places.home))
            return {QStringLiteral("user-home"), QStringLiteral("folder")};
        // normalize gives an empty result for a path that is not absolute, so without this check
        // an unset desktop folder could match such a path.
        if (!places.desktopDir.isEmpty() && path == names::normalize(places.desktopDir))
            return {QStringLiteral("user-desktop"), QStringLiteral("folder")};
        return {QStringLiteral("folder")};
    }
    }
    return {};
}

QStringList NamespaceFolder::itemIconNames(const ItemView& v, bool open) const
{
    // Names run from the most fitting to the most general, so a theme without the first can use a
    // later one.
    switch (v.kind) {
    case ItemKind::Computer: return {QStringLiteral("computer")};
    case ItemKind::Home: return {QStringLiteral("user-home"), QStringLiteral("folder")};
    case ItemKind::Network: return {QStringLiteral("network-workgroup")};
    case ItemKind::Trash: {
        const bool full = !listTrash(m_ns->places().trashDirectories()).empty();
        return {full ? QStringLiteral("user-trash-full") : QStringLiteral("user-trash"), QStringLiteral("user-trash")};
    }
    case ItemKind::Volume:
        if (isRemovable(v.payload))
            return {QStringLiteral("drive-removable-media"), QStringLiteral("drive-harddisk")};
        return {QStringLiteral("drive-harddisk")};
    case ItemKind::NetworkMount: return {QStringLiteral("folder-remote"), QStringLiteral("network-workgroup")};
    case ItemKind::Entry: {
        const QByteArray path = itemPath(v);
        // The flag in the item settles that this is a folder, so no status is read.
        if (v.isDirectory()) {
            const NamespacePlaces& places = m_ns->places();
            const QByteArray normal = names::normalize(path);
            if (normal == names::normalize(places.home))
                return {QStringLiteral("user-home"), QStringLiteral("folder")};
            if (!places.desktopDir.isEmpty() && normal == names::normalize(places.desktopDir))
                return {QStringLiteral("user-desktop"), QStringLiteral("folder")};
            info::FileStatus status;
            // Made by hand: pathIconNames looks at nothing but `directory` when it is set.
            status.exists = status.directory = true;
            return pathIconNames(path, status, open);
        }
        // The item's flags do not say whether the object still exists, so its status is read now.
        return pathIconNames(path, info::statusOf(path), open);
    }
    case ItemKind::TrashEntry: {
        const QByteArray path = v.trashFilePath().toByteArray();
        const info::FileStatus status = info::statusOf(path);
        // A folder keeps the folder icon, whatever extension its name seems to have.
        if (status.directory)
            return pathIconNames(path, status, open);
        // A trashed file keeps the type of its original name.
        return withDocumentFallback(
            info::iconNames(info::mimeTypeForName(names::lastComponent(v.trashOriginalPath()).toByteArray())));
    }
    }
    return {};
}

QString NamespaceFolder::itemTypeName(const ItemView& v) const
{
    switch (v.kind) {
    case ItemKind::Computer:
    case ItemKind::Network:
    case ItemKind::Trash: return QStringLiteral("Системная папка");
    // The two values set `exists` and `directory`, and mimeTypeOf answers for a directory without
    // needing a path.
    case ItemKind::Home: return info::typeName(info::mimeTypeOf({}, info::FileStatus{true, true}));
    case ItemKind::Volume:
    case ItemKind::NetworkMount: return volumeTypeName(v);
    case ItemKind::Entry: {
        const QByteArray path = itemPath(v);
        const info::FileStatus status = info::statusOf(path);
        // An entry that has gone since it was listed gets an empty type rather than a guess from
        // its name.
        return status.exists ? info::typeName(info::mimeTypeOf(path, status)) : QString();
    }
    case ItemKind::TrashEntry: {
        const info::FileStatus status = info::statusOf(v.trashFilePath().toByteArray());
        if (!status.exists)
            return {};
        // Folders and links get their type from the status alone, so the path may be empty. For
        // other files the original name decides, as the name in the trash may differ.
        if (status.directory || status.link)
            return info::typeName(info::mimeTypeOf({}, status));
        return info::typeName(info::mimeTypeForName(names::lastComponent(v.trashOriginalPath()).toByteArray()));
    }
    }
    return {};
}

HRESULT NamespaceFolder::getFileInfo(const IdList* list, SHGFIF flags, ItemFileInfo& out) const
{
    out = ItemFileInfo();
    const bool open = flags & SHGFI_OPENICON;
    // An empty list asks about this folder itself, which has no item to pass to askHolder. Fields
    // whose flags are not set stay empty.
    if (idlist::itemCount(list) == 0) {
        // Only file-system folders have an open form, and it takes precedence over the special
        // icons of the home and desktop folders. Other kinds look the same open or closed.
        if (flags & (SHGFI_ICON | SHGFI_SYSICONINDEX))
            out.iconNames = m_kind == FolderKind::FileSystem && open
                ? QStringList{QStringLiteral("folder-open"), QStringLiteral("folder")}
                : ownIconNames();
        if (flags & SHGFI_TYPENAME)
            out.typeName = m_kind == FolderKind::FileSystem ? info::typeName(info::mimeTypeOf({}, info::FileStatus{true, true}))
                                                            : QStringLiteral("Системная папка");
        return S_OK;
    }
    return askHolder(list, [&out, flags, open](const NamespaceFolder& folder, const ItemView& v) {
        if (flags & (SHGFI_ICON | SHGFI_SYSICONINDEX))
            out.iconNames = folder.itemIconNames(v, open);
        if (flags & SHGFI_TYPENAME)
            out.typeName = folder.itemTypeName(v);
        return S_OK;
    });
}

const ShellColumns* NamespaceFolder::columns() const
{
    // The folder serves as its own column interface. nullptr tells the caller that this kind has
    // no details at all.
    return columnTable(m_kind).empty() ? nullptr : this;
}

HRESULT NamespaceFolder::getDefaultColumnState(int column, SHCOLSTATEF& state) const
{
    state = 0;
    const auto table = columnTable(m_kind);
    // A file folder accepts columns 0 to 3. For a folder without columns every number is refused.
    if (column < 0 || static_cast<std::size_t>(column) >= table.size())
        return E_INVALIDARG;
    state = table[column].state;
    return S_OK;
}

QString NamespaceFolder::itemDetailsText(const ItemView& v, int column) const
{
    // Column 0 is the name in every table, so it is answered before the folder's kind matters.
    if (column == 0)
        return itemDisplayName(v, SHGDN_INFOLDER);
    switch (m_kind) {
    case FolderKind::Desktop:
    case FolderKind::FileSystem: {
        // The desktop also holds places that are not files; of these only Home goes on to have its
        // date read, and the others show just a type.
        if (v.kind != ItemKind::Entry && v.kind != ItemKind::Home)
            return column == FileType ? itemTypeName(v) : QString();
        const QByteArray path = itemPath(v);
        const info::FileStatus status = info::statusOf(path);
        if (!status.exists)
            return {}; // gone since it was listed
        switch (column) {
        // A link's size is the length of its target's path, which would mislead as a file size, so
        // it stays blank like a folder's.
        case FileSize: return status.directory || status.link ? QString() : info::sizeText(status.size);
        case FileType: return info::typeName(info::mimeTypeOf(path, status));
        case FileModified: return info::dateText(status.modified());
        }
        return {};
    }
    case FolderKind::Trash: {
        if (v.kind != ItemKind::TrashEntry)
            return {};
        const QByteArray path = v.trashFilePath().toByteArray();
        switch (column) {
        case TrashOrigin: {
            const QByteArrayView original = v.trashOriginalPath();
            const qsizetype slash = original.lastIndexOf('/');
            // For "/a.txt" the slash is at 0, and cutting there would leave nothing, so the root
            // is named instead. "/home/u/a.txt" gives "/home/u".
            return decodeName(slash <= 0 ? QByteArrayView("/") : original.first(slash));
        }
        case TrashDeleted: return info::dateText(info::trashDeletionDate(path));
        case TrashSize: {
            const info::FileStatus status = info::statusOf(path);
            return !status.exists || status.directory || status.link ? QString() : info::sizeText(status.size);
        }
        }
        return {};
    }
    case FolderKind::Computer: {
        if (v.kind != ItemKind::Volume && v.kind != ItemKind::NetworkMount)
            return {};
        // Answered before the space is asked for, so the type shows even when statvfs fails.
        if (column == VolumeType)
            return volumeTypeName(v);
        const VolumeSpace space = spaceOf(v.payload);
        // A blank cell rather than a zero, which would read as a full or empty disk.
        if (!space.known)
            return {};
        if (column == VolumeTotal)
            return info::sizeText(space.total);
        if (column == VolumeFree)
            return info::sizeText(space.free);
        return {};
    }
    case FolderKind::Network: return {};
    }
    return {};
}

HRESULT NamespaceFolder::getDetailsOf(const IdList* list, int column, ShellDetails& out) const
{
    out = ShellDetails();
    const auto table = columnTable(m_kind);
    if (column < 0 || static_cast<std::size_t>(column) >= table.size())
        return E_FAIL;
    out.fmt = table[column].fmt;
    // A null list asks for the column's header. An empty list is not the same thing and is refused
    // below.
    if (!list) {
        out.text = QString::fromUtf16(table[column].caption);
        out.cxChar = table[column].cxChar;
        return S_OK;
    }
    ItemView v;
    // Just one item is accepted, and it is taken as this folder's own; longer lists are not passed
    // on to the folder that holds their last item.
    if (idlist::itemCount(list) != 1 || !item::decode(idlist::itemAt(list, 0), v))
        return E_INVALIDARG;
    out.text = itemDetailsText(v, column);
    return S_OK;
}

// Orders two items by the value behind a column rather than by its shown text, so 900 bytes come
// before 1.5 KB. Both keys are worked out anew on every call, often from the file system, which
// counts when a long list is sorted. Column 0 gets keys without a value and so compares as equal
// here.
int NamespaceFolder::compareColumn(const ItemView& a, const ItemView& b, int column) const
{
    const auto key = [this, column](const ItemView& v) -> SortKey {
        switch (m_kind) {
        case FolderKind::Desktop:
        case FolderKind::FileSystem: {
            // Items other than entries have a type but no size or date key, so in those columns
            // they come before the files that have one.
            if (v.kind != ItemKind::Entry)
                return column == FileType ? textKey(itemTypeName(v)) : SortKey{};
            const QByteArray path = itemPath(v);
            const info::FileStatus status = info::statusOf(path);
            // An entry that has gone is ordered as one without a value.
            if (!status.exists)
                return {};
            switch (column) {
            // Folders and links have no size here and stand together ahead of the sized files.
            case FileSize: return status.directory || status.link ? SortKey{} : numberKey(static_cast<std::int64_t>(status.size));
            case FileType: return textKey(info::typeName(info::mimeTypeOf(path, status)));
            // Nanoseconds keep apart files changed within the same shown minute: 1 s and 5 ns give
            // 1000000005. A signed 64-bit count of them reaches into the year 2262.
            case FileModified: return numberKey(status.modifiedSeconds * 1000000000LL + status.modifiedNanoseconds);
            }
            return {};
        }
        case FolderKind::Trash: {
            if (v.kind != ItemKind::TrashEntry)
                return {};
            const QByteArray path = v.trashFilePath().toByteArray();
            switch (column) {
            // Uses the same text as the cell, so items from one folder compare as equal.
            case TrashOrigin: return textKey(itemDetailsText(v, TrashOrigin));
            case TrashDeleted: return timeKey(info::trashDeletionDate(path));
            case TrashSize: {
                const info::FileStatus status = info::statusOf(path);
                return !status.exists || status.directory ? SortKey{} : numberKey(static_cast<std::int64_t>(status.size));
            }
            }
            return {};
        }
        case FolderKind::Computer: {
            if (v.kind != ItemKind::Volume && v.kind != ItemKind::NetworkMount)
                return {};
            if (column == VolumeType)
                return textKey(volumeTypeName(v));
            const VolumeSpace space = spaceOf(v.payload);
            // A volume that cannot be queried gets no value and comes before those that can,
            // instead of passing for one of size 0.
            if (!space.known || (column != VolumeTotal && column != VolumeFree))
                return {};
            return numberKey(static_cast<std::int64_t>(column == VolumeTotal ? space.total : space.free));
        }
        case FolderKind::Network: return {};
        }
        return {};
    };
    // The sign is for ascending order: negative when `a` comes first, and 0 when the column cannot
    // tell the two apart.
    return compareKeys(key(a), key(b));
}

} // namespace platform::detail
