/*
 * Turns the data of one list item into bytes and back. decode fills a view that points into the
 * list and then checks the payload against its kind; encode makes the bytes that follow the length
 * field. The helpers on the end of a list find the last item, decode it and accept nothing but a
 * valid entry, so malformed items and other kinds get the same answer.
 */
#include "platform/namespace/ItemData.h"

#include "platform/namespace/IdList.h"


namespace platform::item {

QByteArrayView ItemView::trashFilePath() const
{
    const qsizetype nul = payload.indexOf('\0');
    // Without a NUL the whole payload counts as the file path, while trashOriginalPath gives an
    // empty view; decode then refuses the item.
    return nul < 0 ? payload : payload.first(nul);
}

QByteArrayView ItemView::trashOriginalPath() const
{
    const qsizetype nul = payload.indexOf('\0');
    return nul < 0 ? QByteArrayView() : payload.sliced(nul + 1);
}

bool isValidEntryName(QByteArrayView name)
{
    // A '/' would reach into another folder, and "." or ".." would name the folder itself or its
    // parent. Bytes that are not UTF-8 pass.
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') && !name.contains('\0');
}

namespace {
bool isAbsolutePath(QByteArrayView path)
{
    return path.startsWith('/') && !path.contains('\0');
}
} // namespace

bool decode(const std::uint8_t* item, ItemView& out)
{
    if (!item)
        return false;
    const std::uint16_t cb = idlist::itemSize(item);
    // Length, kind and flags take four bytes, the smallest item there is. This also turns away the
    // terminator, whose length is 0.
    if (cb < 4)
        return false;
    // The view is filled before the payload is checked, so its contents mean nothing when the
    // result is false.
    out.kind = static_cast<ItemKind>(item[2]);
    out.flags = item[3];
    out.payload = QByteArrayView(reinterpret_cast<const char*>(item + 4), cb - 4);
    switch (out.kind) {
    case ItemKind::Computer:
    case ItemKind::Home:
    case ItemKind::Network:
    case ItemKind::Trash:
        return out.payload.isEmpty();
    case ItemKind::Volume:
    case ItemKind::NetworkMount:
        return isAbsolutePath(out.payload);
    case ItemKind::Entry:
        return isValidEntryName(out.payload);
    case ItemKind::TrashEntry:
        // The original path is everything after the first NUL, so a second NUL makes it invalid.
        return isAbsolutePath(out.trashFilePath()) && isAbsolutePath(out.trashOriginalPath());
    }
    return false;
}

QByteArray encode(ItemKind kind, std::uint8_t flags, QByteArrayView payload)
{
    QByteArray data;
    data.reserve(2 + payload.size());
    data += static_cast<char>(kind);
    data += static_cast<char>(flags);
    data += payload;
    return data;
}

QByteArray encodeTrashEntry(QByteArrayView filePath, QByteArrayView originalPath)
{
    QByteArray payload(filePath.data(), filePath.size());
    // A path cannot contain a NUL, so the first one marks where the original path begins.
    payload += '\0';
    payload += originalPath;
    return encode(ItemKind::TrashEntry, 0, payload);
}

QString entryDisplayName(QByteArrayView fileName)
{
    // QFile::decodeName's decoding, without a copy of the bytes first.
    return QString::fromLocal8Bit(fileName);
}

namespace {
// The last item of `list` when it is a well-formed entry.
bool lastEntry(const IdList* list, ItemView& entry)
{
    const std::size_t count = idlist::itemCount(list);
    // The count is tested first because count - 1 would wrap around for an empty or null list.
    return count > 0 && decode(idlist::itemAt(list, count - 1), entry) && entry.isEntry();
}
} // namespace

bool endsInEntry(const IdList* list)
{
    ItemView entry;
    return lastEntry(list, entry);
}

QString lastEntryDisplayName(const IdList* list)
{
    ItemView entry;
    return lastEntry(list, entry) ? entryDisplayName(entry.payload) : QString();
}

bool endInDifferentEntries(const IdList* a, const IdList* b)
{
    ItemView entryA;
    ItemView entryB;
    // False does not mean the same object: it is also the answer when either list does not end in
    // an entry.
    return lastEntry(a, entryA) && lastEntry(b, entryB) && entryA.payload != entryB.payload;
}

} // namespace platform::item
