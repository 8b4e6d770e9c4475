#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <memory>

// Item identifier lists in their memory form: items of a 16-bit
// little-endian length `cb` (counting its own two bytes) followed by
// `cb` - 2 bytes of data, ended by a 16-bit zero. The empty list (just the
// terminator) names the desktop. Every list is allocated and freed through
// IdListAllocator, so lists cross the namespace and its callers freely.
namespace platform {

// Opaque: a list is only ever reached through a pointer to its first byte.
struct IdList;

// The allocator of every identifier list (thread-safe). A list carries a
// count of its owners just before its first byte: a list is never changed
// once it has been built, so owners may share one (idlist::share) — a
// folder's listing and the views that show its objects keep one copy of
// each object's list, not three.
class IdListAllocator {
public:
    // `size` bytes, zero-filled, with one owner; nullptr when memory is
    // exhausted or size is 0.
    static IdList* allocate(std::size_t size);
    // One owner more.
    static void retain(IdList* list);
    // One owner less; the last one frees the list. nullptr is ignored.
    static void release(IdList* list);
};

struct IdListDeleter {
    void operator()(IdList* list) const { IdListAllocator::release(list); }
};
// The owner of one identifier list.
using IdListPtr = std::unique_ptr<IdList, IdListDeleter>;

namespace idlist {

inline const std::uint8_t* bytes(const IdList* list) { return reinterpret_cast<const std::uint8_t*>(list); }
inline std::uint8_t* bytes(IdList* list) { return reinterpret_cast<std::uint8_t*>(list); }

// Length field of the item starting at `item` (0 at the terminator).
inline std::uint16_t itemSize(const std::uint8_t* item) { return static_cast<std::uint16_t>(item[0] | (item[1] << 8)); }

// Size in bytes including the terminator; 0 for nullptr.
std::size_t size(const IdList* list);
// Number of items; 0 for nullptr.
std::size_t itemCount(const IdList* list);
// The item at `index` (pointer into `list`), or nullptr past the end.
const std::uint8_t* itemAt(const IdList* list, std::size_t index);

// New lists, owned by the caller; null when allocation fails.
IdListPtr empty();
IdListPtr copy(const IdList* list);                      // nullptr gives nullptr
// Another owner of the very same list (no bytes copied); the list must
// have been made by IdListAllocator, as every IdListPtr's is, and must not
// be changed afterwards. nullptr gives nullptr.
IdListPtr share(const IdList* list);
IdListPtr concat(const IdList* first, const IdList* second); // either may be nullptr
IdListPtr fromBytes(const QByteArray& itemBytes);        // items without their terminator
IdListPtr prefix(const IdList* list, std::size_t count); // the first `count` items
IdListPtr single(const IdList* list, std::size_t index); // one item; empty list at the count; null beyond
IdListPtr last(const IdList* list);                      // the last item (empty list for the desktop)

// The items of `list` without the terminator.
QByteArray itemBytes(const IdList* list);
// Whether the two lists hold the same bytes.
bool sameBytes(const IdList* a, const IdList* b);
// The items as hex, one item per space-separated group ("" for the desktop).
QByteArray toHex(const IdList* list);

} // namespace idlist

// Builds an identifier list item by item.
class IdListBuilder {
public:
    // Appends one item holding `data` (at most 65533 bytes); false when too long.
    bool append(const QByteArray& data);
    void appendItems(const IdList* list);
    IdListPtr take() const { return idlist::fromBytes(m_items); }

private:
    QByteArray m_items;
};

} // namespace platform
