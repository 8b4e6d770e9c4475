#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>

// What one item of our identifier lists holds, after its 16-bit length:
//   byte 0   kind (ItemKind)
//   byte 1   flags (EntryFlag bits for entries, 0 otherwise)
//   byte 2…  payload, raw bytes:
//            Entry         the file name exactly as the directory holds it
//            Volume        the volume's absolute mount point
//            NetworkMount  the mount point of a network file system
//            TrashEntry    the item's path in the trash's files/ folder, a
//                          NUL, then its original absolute path
//            Computer, Home, Network, Trash: nothing
// Items carry raw bytes so that names which are not valid UTF-8 survive.
namespace platform {
struct IdList;
}

namespace platform::item {

enum class ItemKind : std::uint8_t {
    Computer = 0x10,
    Home = 0x11,
    Network = 0x12,
    Trash = 0x13,
    Volume = 0x20,
    NetworkMount = 0x21,
    Entry = 0x30,
    TrashEntry = 0x40,
};

enum EntryFlag : std::uint8_t {
    Directory = 0x01,   // a real directory (never set for a symbolic link)
    SymbolicLink = 0x02,
};

// A decoded view of one item; valid while the list it points into lives.
struct ItemView {
    ItemKind kind{};
    std::uint8_t flags = 0;
    QByteArrayView payload;

    bool isEntry() const { return kind == ItemKind::Entry; }
    bool isDirectory() const { return (flags & Directory) != 0; }
    bool isLink() const { return (flags & SymbolicLink) != 0; }
    // TrashEntry parts.
    QByteArrayView trashFilePath() const;
    QByteArrayView trashOriginalPath() const;
};

// Decodes the item at `item` (a pointer to its length field). False for a
// malformed item: unknown kind, short, or a payload its kind does not allow
// (an entry name that is empty, ".", "..", or holds '/' or NUL; a mount
// point that is not absolute).
bool decode(const std::uint8_t* item, ItemView& out);

// The data of an item (without its length field), ready for IdListBuilder.
QByteArray encode(ItemKind kind, std::uint8_t flags = 0, QByteArrayView payload = {});
QByteArray encodeTrashEntry(QByteArrayView filePath, QByteArrayView originalPath);

// Whether `name` may be a file name inside a folder.
bool isValidEntryName(QByteArrayView name);

// The name an entry shows in every folder (getDisplayNameOf without
// SHGDN_FORPARSING): its file name, decoded.
QString entryDisplayName(QByteArrayView fileName);
// Whether the last item of `list` is a well-formed entry: then its name is
// entryDisplayName of its payload wherever it is listed, and a view that
// keeps the list makes the name from it when shown instead of keeping a copy.
bool endsInEntry(const IdList* list);
// The shown name of the last item of `list` when it is an entry; null otherwise.
QString lastEntryDisplayName(const IdList* list);
// Whether `a` and `b` both end in entries of different names: then they
// name different objects, whatever roads lead to them (a path's last
// component is its last entry's name), and no folder calls them equal.
bool endInDifferentEntries(const IdList* a, const IdList* b);

} // namespace platform::item
