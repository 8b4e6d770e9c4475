#pragma once

#include "platform/namespace/IdList.h"
#include "platform/namespace/ShellTypes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <span>

namespace platform {

// Delivers the items of one folder, one relative identifier list at a time.
// Owned by one caller; not shared between threads.
class IdEnumerator {
public:
    virtual ~IdEnumerator() = default;
    // S_OK with the next item in `item`; S_FALSE (and no item) at the end;
    // a failure when reading the folder broke off.
    virtual HRESULT next(IdListPtr& item) = 0;
};

// One cell or caption of the details: its text, alignment (LVCFMT_*) and,
// for a caption, the column's width in characters.
struct ShellDetails {
    QString text;
    int fmt = LVCFMT_LEFT;
    int cxChar = 0;
};

// What the file system holds about one object (the find data): its file
// name, FILE_ATTRIBUTE_* bits, size in bytes and last-write time.
struct FindData {
    QByteArray fileName; // raw bytes; empty while not filled
    std::uint32_t attributes = 0;
    std::uint64_t size = 0;
    FILETIME lastWriteTime;
};

// What getFileInfo answers: the icon as freedesktop theme names, best
// first (SHGFI_ICON, SHGFI_OPENICON), and the type name (SHGFI_TYPENAME).
struct ItemFileInfo {
    QStringList iconNames;
    QString typeName;
};

// The details columns of a folder's items. A folder that offers none has
// no such interface (ShellFolder::columns() gives null).
class ShellColumns {
public:
    virtual ~ShellColumns() = default;
    // With `item` null the caption of `column`; else the item's text in it.
    // E_FAIL for a column past the last.
    virtual HRESULT getDetailsOf(const IdList* item, int column, ShellDetails& out) const = 0;
    virtual HRESULT getDefaultColumnState(int column, SHCOLSTATEF& state) const = 0;
};

// A folder of the namespace. Shared between its users (std::shared_ptr);
// every operation is safe to call from several threads at once.
class ShellFolder {
public:
    virtual ~ShellFolder() = default;

    // The folder's own canonical absolute identifier list.
    virtual const IdList* absoluteIdList() const = 0;
    // The folder's file-system path (raw bytes), empty for a virtual folder.
    virtual QByteArray fileSystemPath() const = 0;

    // Turns a name into an identifier list relative to this folder (the
    // desktop takes absolute paths and the virtual folders' parsing names).
    virtual HRESULT parseDisplayName(const QString& name, IdListPtr& out) const = 0;
    // Starts an enumeration of the items that `flags` (SHCONTF_*) ask for.
    virtual HRESULT enumObjects(SHCONTF flags, std::unique_ptr<IdEnumerator>& out) const = 0;
    // Binds to the folder that `relative` names below this one.
    virtual HRESULT bindToObject(const IdList* relative, std::shared_ptr<ShellFolder>& out) const = 0;
    // Orders two relative lists by a column: the low 16 bits of a successful
    // result hold the signed order (compareOrder()).
    virtual HRESULT compareIds(int column, const IdList* a, const IdList* b) const = 0;
    // Appends to `key` a key of one item of this folder that orders as
    // compareIds(0) does: for two items, comparing their keys byte by byte
    // gives compareIds' sign. Sorting many items by keys works each name
    // out once instead of twice per comparison. Without `tieBreak` the key
    // leaves off the item's own bytes, which only decide between items
    // whose names are equal in natural order: such items then get equal
    // keys (and compareIds orders them), for a key half as long. False
    // (nothing appended) when the folder has no such key for the item;
    // then only compareIds orders it.
    virtual bool appendSortKey(const IdList* item, QByteArray& key, bool tieBreak = true) const { return false; }
    // Attributes (SFGAO_*) of one or several items: `inOut` holds the bits
    // asked for and comes back with those that all items have.
    virtual HRESULT getAttributesOf(std::span<const IdList* const> items, SFGAOF& inOut) const = 0;
    // An item's name for display (SHGDN_NORMAL / SHGDN_INFOLDER), for
    // editing, or for parsing (SHGDN_FORPARSING).
    virtual HRESULT getDisplayNameOf(const IdList* item, SHGDNF flags, QString& name) const = 0;
    // Renames an item inside this folder; `newItem` (may be null) receives its new item.
    // `name` is the item's shown name as the user edited it: where it is
    // unchanged the file name keeps its bytes (names::editedName).
    virtual HRESULT setNameOf(const IdList* item, const QString& name, SHGDNF flags, IdListPtr* newItem) const = 0;
    // The file name (raw bytes) of an item that stands for a file or folder;
    // false for virtual items and volumes.
    virtual bool fileNameOf(const IdList* item, QByteArray& name) const = 0;
    // The file that holds an item's data (a file, a folder, the trashed
    // copy of a trashed item, a volume's mount point); false for virtual items.
    virtual bool contentPathOf(const IdList* item, QByteArray& path) const = 0;
    // The find data of an item that is a file or folder; fails for virtual
    // items and for objects that are gone.
    virtual HRESULT getFindData(const IdList* item, FindData& out) const = 0;
    // Icon names and type name of an item (`flags`: SHGFI_ICON,
    // SHGFI_OPENICON, SHGFI_TYPENAME); an empty `item` asks about this
    // folder itself.
    virtual HRESULT getFileInfo(const IdList* item, SHGFIF flags, ItemFileInfo& out) const = 0;
    // The folder's details, or null when it offers none. Lives as long as the folder.
    virtual const ShellColumns* columns() const = 0;
};

} // namespace platform
