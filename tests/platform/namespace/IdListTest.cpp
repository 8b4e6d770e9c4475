// The memory form of identifier lists and the item data.
#include "platform/namespace/IdList.h"
#include "platform/namespace/ItemData.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace platform;

namespace {
// Appends the byte arrays in the order given, so an item's index in the list is its position in
// the braces.
IdListPtr listOf(std::initializer_list<QByteArray> items)
{
    IdListBuilder b;
    for (const QByteArray& data : items)
        b.append(data);
    return b.take();
}
} // namespace

TEST(IdListForm, SizesCountsAndItemsFollowTheLengthFields)
{
    const IdListPtr empty = idlist::empty();
    EXPECT_EQ(idlist::size(empty.get()), 2u);
    EXPECT_EQ(idlist::size(nullptr), 0u);
    EXPECT_EQ(idlist::itemCount(empty.get()), 0u);

    const IdListPtr two = listOf({"ab", "cde"});
    // Each item costs a two-byte length plus its data: 2 + 2 for "ab" and 2 + 3 for "cde". The
    // closing terminator adds 2 more, 11 in all.
    EXPECT_EQ(idlist::size(two.get()), 4u + 5u + 2u);
    EXPECT_EQ(idlist::itemCount(two.get()), 2u);
    // The length is stored low byte first and counts itself, so "ab" reads 0400 and "cde" 0500.
    // The text has a space between items and leaves the terminator out.
    EXPECT_EQ(idlist::toHex(two.get()), QByteArray("04006162 0500636465"));

    EXPECT_EQ(idlist::toHex(idlist::single(two.get(), 1).get()), QByteArray("0500636465"));
    EXPECT_EQ(idlist::size(idlist::single(two.get(), 2).get()), 2u); // at the count: the empty list
    EXPECT_EQ(idlist::single(two.get(), 3), nullptr);
    EXPECT_EQ(idlist::toHex(idlist::prefix(two.get(), 1).get()), QByteArray("04006162"));
    EXPECT_EQ(idlist::toHex(idlist::last(two.get()).get()), QByteArray("0500636465"));
}

TEST(IdListForm, ConcatenationKeepsOneTerminator)
{
    const IdListPtr empty = idlist::empty();
    const IdListPtr one = listOf({"x"});
    const IdListPtr joined = idlist::concat(empty.get(), one.get());
    // An empty list adds nothing to the result; the terminator of the left part must go, or the
    // list would end before "x".
    EXPECT_TRUE(idlist::sameBytes(joined.get(), one.get()));
    EXPECT_EQ(idlist::size(joined.get()), idlist::size(one.get()));
    EXPECT_TRUE(idlist::sameBytes(idlist::concat(nullptr, one.get()).get(), one.get()));
    EXPECT_TRUE(idlist::sameBytes(idlist::concat(one.get(), nullptr).get(), one.get()));
    EXPECT_EQ(idlist::concat(nullptr, nullptr), nullptr);
    EXPECT_EQ(idlist::itemCount(idlist::concat(one.get(), one.get()).get()), 2u);
}

TEST(IdListForm, ASharedListLivesUntilItsLastOwnerLetsGo)
{
    // The nine characters of the name plus the length field make 11, the 0b00 that begins the hex
    // text below.
    IdListPtr first = listOf({"photo.jpg"});
    const IdList* bytes = first.get();
    // share() gets only the raw pointer, not the IdListPtr, yet the new owner must keep the list
    // alive on its own once the first is reset.
    IdListPtr second = idlist::share(bytes);
    EXPECT_EQ(second.get(), bytes); // the same list, no copy
    IdListPtr third = idlist::share(second.get());
    first.reset();
    second.reset();
    // Still there for its last owner (ASan would report a read of freed memory).
    EXPECT_EQ(idlist::toHex(third.get()), QByteArray("0b0070686f746f2e6a7067"));
    EXPECT_EQ(idlist::share(nullptr), nullptr);
    // Owners on several threads at once.
    std::vector<std::thread> threads;
    // The outer owner stays throughout, so however the 4000 short-lived owners interleave, the
    // list must not be freed. A lost update of the count could free it too early.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&third] {
            for (int i = 0; i < 1000; ++i)
                IdListPtr owner = idlist::share(third.get());
        });
    }
    // The threads hold a reference to the local owner, so they must finish before it is read below
    // and destroyed.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(idlist::itemCount(third.get()), 1u);
}

TEST(ItemData, MalformedItemsAreRefused)
{
    using item::ItemKind;
    struct Case { QByteArray data; bool valid; };
    const Case cases[] = {
        {item::encode(ItemKind::Entry, 0, "name"), true},
        {item::encode(ItemKind::Entry, 0, "\xff\xfe"), true}, // not UTF-8, still a name
        {item::encode(ItemKind::Entry, 0, ".."), false},
        {item::encode(ItemKind::Entry, 0, "."), false},
        {item::encode(ItemKind::Entry, 0, "a/b"), false},
        {item::encode(ItemKind::Entry, 0, ""), false},
        {item::encode(ItemKind::Entry, 0, QByteArray("a\0b", 3)), false},
        {item::encode(ItemKind::Volume, 0, "/media/x"), true},
        {item::encode(ItemKind::Volume, 0, "media/x"), false},
        {item::encode(ItemKind::Computer, 0, "junk"), false},
        {QByteArray("\x77\x00", 2), false},
        {QByteArray("\x30", 1), false},
    };
    for (const Case& c : cases) {
        // An item is decoded from its place in a list, so each case is wrapped as item 0 of a list
        // of one.
        const IdListPtr list = listOf({c.data});
        item::ItemView view;
        EXPECT_EQ(item::decode(idlist::itemAt(list.get(), 0), view), c.valid) << c.data.toHex().constData();
    }
}
