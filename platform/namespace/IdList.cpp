/*
 * Builds, reads, shares and frees identifier lists. Readers walk from length field to length field
 * until they meet a zero, with no buffer size to stop them, so the bytes of a list must be well
 * formed. New lists come zero-filled from IdListAllocator, which lets the builders copy items and
 * leave the terminator as it is. The count ahead of the first byte ties sharing to freeing: share
 * adds an owner, and the deleter of each IdListPtr takes one away. IdListBuilder gathers
 * length-prefixed items and turns them into a list through fromBytes.
 */
#include "platform/namespace/IdList.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <cstring>

namespace platform {

namespace {

// The owners' count sits in the four bytes before a list (lists are read
// byte by byte, so they need no alignment of their own).
using OwnerCount = std::atomic<std::uint32_t>;
constexpr std::size_t kHeader = sizeof(OwnerCount);
static_assert(kHeader == 4 && alignof(OwnerCount) <= 4, "the owners' count is four bytes before the list");

OwnerCount& ownersOf(IdList* list)
{
    // Holds only for a pointer that allocate returned; before any other address there is no count
    // to reach.
    return *reinterpret_cast<OwnerCount*>(reinterpret_cast<char*>(list) - kHeader);
}

} // namespace

IdList* IdListAllocator::allocate(std::size_t size)
{
    if (size == 0)
        return nullptr;
    // A list of 2 bytes takes a block of 6. The zero fill is part of the contract: empty and
    // fromBytes write no terminator themselves.
    void* block = std::calloc(1, size + kHeader);
    if (!block)
        return nullptr;
    // The count starts at 1 for the caller, so a single release frees a list that was never
    // shared.
    new (block) OwnerCount(1);
    return reinterpret_cast<IdList*>(static_cast<char*>(block) + kHeader);
}

void IdListAllocator::retain(IdList* list)
{
    // Relaxed order is enough, because the caller's own share keeps the list alive and the
    // increment publishes no other data.
    if (list)
        ownersOf(list).fetch_add(1, std::memory_order_relaxed);
}

void IdListAllocator::release(IdList* list)
{
    if (!list)
        return;
    OwnerCount& owners = ownersOf(list);
    // fetch_sub gives the count before the subtraction, so 1 means this was the last owner. The
    // acquire-release order makes the other owners' use of the list happen before the memory is
    // freed.
    if (owners.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    owners.~OwnerCount();
    // The block starts at the count, not at the list, and free needs the address calloc gave.
    std::free(reinterpret_cast<char*>(list) - kHeader);
}

namespace idlist {

std::size_t size(const IdList* list)
{
    if (!list)
        return 0;
    const std::uint8_t* p = bytes(list);
    std::size_t total = 0;
    // Items of 5 and 4 bytes bring the total to 9, and the terminator makes the size 11.
    while (const std::uint16_t cb = itemSize(p + total))
        total += cb;
    return total + 2;
}

std::size_t itemCount(const IdList* list)
{
    if (!list)
        return 0;
    const std::uint8_t* p = bytes(list);
    std::size_t count = 0;
    while (const std::uint16_t cb = itemSize(p)) {
        p += cb;
        ++count;
    }
    return count;
}

const std::uint8_t* itemAt(const IdList* list, std::size_t index)
{
    if (!list)
        return nullptr;
    const std::uint8_t* p = bytes(list);
    for (std::size_t i = 0; i < index; ++i) {
        const std::uint16_t cb = itemSize(p);
        if (cb == 0)
            return nullptr;
        p += cb;
    }
    // An index equal to the count lands on the terminator, which is not an item and so gives
    // nullptr.
    return itemSize(p) == 0 ? nullptr : p;
}

IdListPtr empty()
{
    return IdListPtr(IdListAllocator::allocate(2));
}

IdListPtr copy(const IdList* list)
{
    if (!list)
        return nullptr;
    const std::size_t n = size(list);
    IdListPtr result(IdListAllocator::allocate(n));
    if (result)
        std::memcpy(bytes(result.get()), bytes(list), n);
    return result;
}

IdListPtr share(const IdList* list)
{
    if (!list)
        return nullptr;
    // Lists are never changed once built: another owner may read the same bytes.
    IdList* shared = const_cast<IdList*>(list);
    // Casting away const is harmless to the list's bytes: only the count in front of them changes.
    IdListAllocator::retain(shared);
    return IdListPtr(shared);
}

IdListPtr concat(const IdList* first, const IdList* second)
{
    if (!first)
        return copy(second);
    if (!second)
        return copy(first);
    // The first list gives up its terminator so that the second's items follow directly; the
    // second's terminator ends both. Sizes 11 and 7 give 9 + 7 = 16 bytes.
    const std::size_t n1 = size(first) - 2;
    const std::size_t n2 = size(second);
    IdListPtr result(IdListAllocator::allocate(n1 + n2));
    if (result) {
        std::memcpy(bytes(result.get()), bytes(first), n1);
        std::memcpy(bytes(result.get()) + n1, bytes(second), n2);
    }
    return result;
}

IdListPtr fromBytes(const QByteArray& itemBytes)
{
    const std::size_t n = static_cast<std::size_t>(itemBytes.size());
    // The two extra bytes stay zero and end the list. The items are copied unchecked, so their
    // lengths must add up to n.
    IdListPtr result(IdListAllocator::allocate(n + 2));
    if (result && n > 0)
        std::memcpy(bytes(result.get()), itemBytes.constData(), n);
    return result;
}

IdListPtr prefix(const IdList* list, std::size_t count)
{
    if (!list)
        return nullptr;
    const std::uint8_t* begin = bytes(list);
    const std::uint8_t* p = begin;
    // A count past the end stops at the terminator and gives a copy of the whole list.
    for (std::size_t i = 0; i < count && itemSize(p) != 0; ++i)
        p += itemSize(p);
    return fromBytes(QByteArray(reinterpret_cast<const char*>(begin), p - begin));
}

IdListPtr single(const IdList* list, std::size_t index)
{
    if (!list)
        return nullptr;
    const std::size_t count = itemCount(list);
    // The position just after the last item gives the empty list, so index 0 of an empty list is
    // valid too.
    if (index == count)
        return empty();
    if (index > count)
        return nullptr;
    const std::uint8_t* item = itemAt(list, index);
    return fromBytes(QByteArray(reinterpret_cast<const char*>(item), itemSize(item)));
}

IdListPtr last(const IdList* list)
{
    const std::size_t count = itemCount(list);
    return count == 0 ? (list ? empty() : nullptr) : single(list, count - 1);
}

QByteArray itemBytes(const IdList* list)
{
    if (!list)
        return {};
    return QByteArray(reinterpret_cast<const char*>(bytes(list)), static_cast<qsizetype>(size(list) - 2));
}

bool sameBytes(const IdList* a, const IdList* b)
{
    if (!a || !b)
        return a == b;
    // Sizes come first, so memcmp cannot read past the shorter list.
    const std::size_t n = size(a);
    return n == size(b) && std::memcmp(bytes(a), bytes(b), n) == 0;
}

QByteArray toHex(const IdList* list)
{
    QByteArray out;
    for (std::size_t i = 0; const std::uint8_t* item = itemAt(list, i); ++i) {
        if (i > 0)
            out += ' ';
        // The length bytes are included: the data 30 00 61 appears as 0500300061.
        out += QByteArray(reinterpret_cast<const char*>(item), itemSize(item)).toHex();
    }
    return out;
}

} // namespace idlist

bool IdListBuilder::append(const QByteArray& data)
{
    // The length counts its own two bytes in 16 bits, so 65533 bytes of data give 65535, the
    // largest value that fits. A refused item leaves the builder as it was.
    if (data.size() > 0xFFFF - 2)
        return false;
    const std::uint16_t cb = static_cast<std::uint16_t>(data.size() + 2);
    // Low byte first: 300 bytes of data give 302, or 0x012E, stored as 2E 01.
    m_items += static_cast<char>(cb & 0xFF);
    m_items += static_cast<char>(cb >> 8);
    m_items += data;
    return true;
}

void IdListBuilder::appendItems(const IdList* list)
{
    m_items += idlist::itemBytes(list);
}

} // namespace platform
